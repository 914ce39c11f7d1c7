// The game's service worker: after one visit the game starts with no network. Each build is cached
// whole under its own name (the page, the code, the shared package and the tier packages the player
// uses) and every file is checked against the build's SHA-256 list as it is fetched, so a cache never
// holds a mix of two builds. A new build installs beside the old one and waits; the page hands over
// to it before the game starts (boot.js), and the old build's cache is deleted then.
// scripts/web_site.sh fills in the __QM_*__ marks for each build.
'use strict';

const BUILD = __QM_BUILD__;
const FILES = __QM_FILES__;  // file -> SHA-256 of this build
const CORE = __QM_CORE__;    // what every player needs
const TIERS = __QM_TIERS__;  // tier -> its package
const PREFIX = 'quillmoor-';
const CACHE = PREFIX + BUILD;
const BASE = new URL(self.registration.scope).pathname;
const INSTALLED = '.installed-at';

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function fetchBody(name, cacheMode) {
  const res = await fetch(new Request(BASE + name, { cache: cacheMode }));
  if (!res.ok) throw new Error(name + ': HTTP ' + res.status);
  const body = await res.arrayBuffer();
  return { res, body, hash: hex(await crypto.subtle.digest('SHA-256', body)) };
}

// The file from the network, only if it is this build's: a server half way through an update
// cannot slip a newer or older file into the cache. The browser's HTTP cache is tried first (on a
// first visit the page has just downloaded everything); a stale copy there is fetched again.
async function fetchChecked(name) {
  let got = await fetchBody(name, 'default');
  if (got.hash !== FILES[name]) got = await fetchBody(name, 'no-store');
  if (got.hash !== FILES[name]) throw new Error(name + ' is not the file of build ' + BUILD);
  const { res, body } = got;
  const headers = new Headers({ 'Content-Type': res.headers.get('Content-Type') || 'application/octet-stream' });
  headers.set('X-Quillmoor-Build', BUILD);
  return new Response(body, { status: 200, headers });
}

// Fetches and checks everything first, then stores it: a failure stores nothing.
async function store(names) {
  const responses = await Promise.all(names.map(fetchChecked));
  const cache = await caches.open(CACHE);
  await Promise.all(names.map((name, i) => cache.put(BASE + name, responses[i])));
}

async function cachedTiers(cacheName) {
  const cache = await caches.open(cacheName);
  const found = [];
  for (const tier of Object.keys(TIERS)) {
    const hits = await Promise.all(TIERS[tier].map((n) => cache.match(BASE + n)));
    if (hits.every(Boolean)) found.push(tier);
  }
  return found;
}

async function tiersOfOtherBuilds() {
  const tiers = new Set();
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && name !== CACHE) (await cachedTiers(name)).forEach((t) => tiers.add(t));
  }
  return Array.from(tiers);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // The tiers this player already keeps offline come along, so the new build plays offline too.
    const tiers = await tiersOfOtherBuilds();
    try {
      await store(CORE.concat(...tiers.map((t) => TIERS[t])));
      // When it finished: a page that began before then keeps the build it started with.
      const cache = await caches.open(CACHE);
      await cache.put(BASE + INSTALLED, new Response(String(Date.now())));
    } catch (err) {
      await caches.delete(CACHE);
      throw err;
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  const msg = event.data || {};
  const reply = (answer) => { if (event.ports[0]) event.ports[0].postMessage(answer); };
  if (msg.type === 'activate-now') {
    event.waitUntil(self.skipWaiting());
  } else if (msg.type === 'keep-tier' && TIERS[msg.tier]) {
    // The page tells which tier it plays; that package joins the build's cache.
    event.waitUntil((async () => {
      try {
        if (!(await cachedTiers(CACHE)).includes(msg.tier)) await store(TIERS[msg.tier]);
        reply({ ok: true, build: BUILD });
      } catch (err) {
        reply({ ok: false, build: BUILD, error: String(err) });
      }
    })());
  } else if (msg.type === 'build') {
    event.waitUntil((async () => {
      const at = await (await caches.open(CACHE)).match(BASE + INSTALLED);
      reply({ build: BUILD, installedAt: at ? Number(await at.text()) : 0 });
    })());
  }
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== self.location.origin || !url.pathname.startsWith(BASE)) return;
  let name = url.pathname.slice(BASE.length);
  if (name === '') name = 'index.html';
  if (!(name in FILES)) return;  // icons and the like: the network as usual
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(BASE + name);
    if (hit) return hit;
    // Not kept yet (another tier): this build's file or nothing, never another build's.
    try {
      const res = await fetchChecked(name);
      await cache.put(BASE + name, res.clone());
      return res;
    } catch (err) {
      console.warn('WARNING: WEB: ' + err);
      return Response.error();
    }
  })());
});
