// The game's service worker: after one visit the game starts with no network. Each build is cached
// whole under its own name (the page, the code, the shared package and the tier packages the player
// uses) and every file is checked against the build's SHA-256 list as it is fetched, so a cache never
// holds a mix of two builds.
// A page is pinned to one build: it is served from the newest build kept whole, and it asks for every
// other file with its build's name (?b=<build>), which the worker answers from that build's cache
// only. So a new build that has finished installing starts with the next page load, even while the
// old worker is still in charge (the browser replaces a worker only once its pages are gone, and not
// always promptly then), and a page that began on the old build stays whole on it. The build's file
// list is kept in its cache, so any version of the worker can check that build's files.
// scripts/web_site.sh fills in the __QM_*__ marks for each build.
'use strict';

const BUILD = __QM_BUILD__;
const FILES = __QM_FILES__;  // file -> SHA-256 of this build
const CORE = __QM_CORE__;    // what every player needs
const TIERS = __QM_TIERS__;  // tier -> its package
const PREFIX = 'quillmoor-';
const CACHE = PREFIX + BUILD;
const BASE = new URL(self.registration.scope).pathname;
const INSTALLED = '.installed-at';  // written last: the build is kept whole
const LIST = '.files';              // the build's FILES

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// The URL the page itself asks for, so a file the page has just downloaded on a first visit comes
// from the browser's HTTP cache.
function urlOf(name, build) {
  return BASE + name + '?b=' + build;
}

async function fetchBody(name, build, cacheMode) {
  const res = await fetch(new Request(urlOf(name, build), { cache: cacheMode }));
  if (!res.ok) throw new Error(name + ': HTTP ' + res.status);
  const body = await res.arrayBuffer();
  return { res, body, hash: hex(await crypto.subtle.digest('SHA-256', body)) };
}

// The file from the network, only if it is the build's: a server half way through an update cannot
// slip a newer or older file into the cache. The browser's HTTP cache is tried first (on a first
// visit the page has just downloaded everything); a stale copy there is fetched again.
async function fetchChecked(name, build, files) {
  let got = await fetchBody(name, build, 'default');
  if (got.hash !== files[name]) got = await fetchBody(name, build, 'no-store');
  if (got.hash !== files[name]) throw new Error(name + ' is not the file of build ' + build);
  const { res, body } = got;
  const headers = new Headers({ 'Content-Type': res.headers.get('Content-Type') || 'application/octet-stream' });
  headers.set('X-Quillmoor-Build', build);
  return new Response(body, { status: 200, headers });
}

// Fetches and checks everything first, then stores it: a failure stores nothing.
async function store(cache, names, build, files) {
  const responses = await Promise.all(names.map((name) => fetchChecked(name, build, files)));
  await Promise.all(names.map((name, i) => cache.put(BASE + name, responses[i])));
}

async function holdsAll(cache, names) {
  const hits = await Promise.all(names.map((n) => cache.match(BASE + n)));
  return hits.every(Boolean);
}

async function cachedTiers(cache) {
  const found = [];
  for (const tier of Object.keys(TIERS)) {
    if (await holdsAll(cache, TIERS[tier])) found.push(tier);
  }
  return found;
}

async function tiersOfOtherBuilds() {
  const tiers = new Set();
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && name !== CACHE) (await cachedTiers(await caches.open(name))).forEach((t) => tiers.add(t));
  }
  return Array.from(tiers);
}

// The builds kept whole, newest first (by when each finished installing).
async function wholeBuilds() {
  const found = [];
  for (const name of await caches.keys()) {
    if (!name.startsWith(PREFIX)) continue;
    const at = await (await caches.open(name)).match(BASE + INSTALLED);
    if (at) found.push({ build: name.slice(PREFIX.length), at: Number(await at.text()) });
  }
  return found.sort((a, b) => b.at - a.at);
}

// A build's cache and file list, or null once it is no longer kept (caches.open would make an empty
// one, so it is looked for first).
async function keptBuild(build) {
  const name = PREFIX + build;
  if (!(await caches.has(name))) return null;
  const cache = await caches.open(name);
  if (build === BUILD) return { cache, files: FILES };
  const list = await cache.match(BASE + LIST);
  return list ? { cache, files: await list.json() } : null;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // The tiers this player already keeps offline come along, so the new build plays offline too.
    const names = CORE.concat(...(await tiersOfOtherBuilds()).map((t) => TIERS[t]));
    const cache = await caches.open(CACHE);
    try {
      await store(cache, names, BUILD, FILES);
      await cache.put(BASE + LIST, new Response(JSON.stringify(FILES)));
      // Another worker's clean-up may have removed the cache under this one's feet.
      if (!(await holdsAll(await caches.open(CACHE), names.concat(LIST)))) throw new Error('the cache of build ' + BUILD + ' went away while it was filled');
      // Written last: from now on new pages start on this build.
      await cache.put(BASE + INSTALLED, new Response(String(Date.now())));
    } catch (err) {
      await caches.delete(CACHE);
      throw err;
    }
  })());
});

// Once in charge, the other builds go: the browser hands a registration to a new worker only when
// no page is left on the old one.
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
  if (msg.type === 'keep-tier' && TIERS[msg.tier]) {
    // The page tells which tier it plays; that package joins the cache of the page's build.
    const build = typeof msg.build === 'string' && msg.build ? msg.build : BUILD;
    event.waitUntil((async () => {
      try {
        const kept = await keptBuild(build);
        if (!kept) throw new Error('build ' + build + ' is no longer kept');
        if (!(await holdsAll(kept.cache, TIERS[msg.tier]))) await store(kept.cache, TIERS[msg.tier], build, kept.files);
        reply({ ok: true, build });
      } catch (err) {
        reply({ ok: false, build, error: String(err) });
      }
    })());
  }
});

// The page comes from the newest build kept whole; any other file from the build the page names.
async function respond(name, asked) {
  let build = asked || BUILD;
  if (name === 'index.html') {
    const whole = await wholeBuilds();
    build = whole.length ? whole[0].build : BUILD;
  }
  const kept = await keptBuild(build);
  if (!kept) throw new Error('build ' + build + ' is no longer kept, so ' + name + ' cannot be served');
  const hit = await kept.cache.match(BASE + name);
  if (hit) return hit;
  // Not kept yet (another tier): the build's file or nothing, never another build's.
  const res = await fetchChecked(name, build, kept.files);
  await kept.cache.put(BASE + name, res.clone());
  return res;
}

self.addEventListener('fetch', (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== self.location.origin || !url.pathname.startsWith(BASE)) return;
  let name = url.pathname.slice(BASE.length);
  if (name === '') name = 'index.html';
  if (!(name in FILES)) return;  // icons and the like: the network as usual
  event.respondWith(respond(name, url.searchParams.get('b')).catch((err) => {
    console.warn('WARNING: WEB: ' + err);
    return Response.error();
  }));
});
