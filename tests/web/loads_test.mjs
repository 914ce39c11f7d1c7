// How the page gets the game over a phone's connection, in a real headless Chromium against the real
// page served on 127.0.0.1: downloads that break are tried again and resumed where they broke; one
// that never comes says so and offers to try again; and sound starts with the first tap where the
// browser lets only a user activation start it. Each step has a profile of its own (no service
// worker, no cache from another step). Run by scripts/web_test.sh (node --test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveSite } from './static_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const ROOT = path.resolve(here, '../..');
const SITE = process.env.QM_WEB_SITE || path.resolve(here, '../../build-web/site');
const CHROMIUM = process.env.QM_CHROMIUM || '/usr/bin/chromium';
// 800 x 360 CSS pixels at 2 device pixels each: the HD tier.
const PHONE = { width: 800, height: 360 };

let server, baseUrl;
const profiles = [];

async function openPhone() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-loads-'));
  profiles.push(profile);
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    chromiumSandbox: !asRoot,
    viewport: PHONE,
    deviceScaleFactor: 2,
    hasTouch: true,
    isMobile: true,
    serviceWorkers: 'block',
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
  });
  const page = context.pages()[0] || (await context.newPage());
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push('PAGE ERROR: ' + e.message));
  return { context, page, lines };
}

async function waitForMenu(page, lines, timeoutMs = 90000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const scene = await page.evaluate(() => {
      if (!window.Module || !Module.started || !Module._qm_debug_state) return '';
      const s = JSON.parse(Module.UTF8ToString(Module._qm_debug_state()));
      return s.frames > 0 ? s.scene : '';
    });
    if (scene === 'MenuScene') return;
    await page.waitForTimeout(200);
  }
  assert.fail(`the menu never showed; last page lines:\n${lines.slice(-15).join('\n')}`);
}

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'index.html')), `no site built in ${SITE}; run scripts/web_build.sh`);
  server = await serveSite(SITE);
  baseUrl = `http://127.0.0.1:${server.port}/`;
});

after(async () => {
  if (server) await server.close();
  for (const p of profiles) fs.rmSync(p, { recursive: true, force: true });
});

test('each large file broken half-way once is resumed from where it broke, and the game starts', async () => {
  const { context, page, lines } = await openPhone();
  try {
    const large = ['/quillmoor.wasm', '/common.data', '/hd.data'];
    for (const p of large) server.breakNext(p);
    const from = server.asked.length;
    await page.goto(baseUrl);
    await waitForMenu(page, lines);
    const asked = server.asked.slice(from);
    for (const p of large) {
      const tries = asked.filter((a) => a.path === p);
      assert.equal(tries.length, 2, `${p} was asked for ${tries.length} times: ${JSON.stringify(tries)}`);
      assert.equal(tries[0].range, null);
      // The second try asks for the rest only, from a byte past the start.
      const m = /^bytes=(\d+)-$/.exec(tries[1].range || '');
      assert.ok(m && Number(m[1]) > 0, `${p} was not resumed: ${JSON.stringify(tries[1])}`);
    }
    // The page's own list names every file it fetched, with the build's sizes.
    const list = await page.evaluate(() => Module.downloads.map((d) => [d.name, d.size]));
    for (const [name, size] of list) assert.equal(size, fs.statSync(path.join(SITE, name)).size, name);
  } finally {
    await context.close();
  }
});

test('a package that never comes ends in one sentence and a Retry button that, once it comes, starts the game', async () => {
  const { context, page, lines } = await openPhone();
  try {
    await page.route('**/hd.data*', (route) => route.abort('connectionreset'));
    await page.goto(baseUrl);
    const retry = page.locator('#retry');
    // Every try, with its pauses, takes about half a minute.
    await retry.waitFor({ state: 'visible', timeout: 90000 });
    const sentence = await page.locator('#failure p').textContent();
    assert.match(sentence, /could not be downloaded/);
    assert.equal(await page.evaluate(() => Module.started), false);
    const box = await retry.boundingBox();
    assert.ok(box.width >= 44 && box.height >= 44, `the Retry button is ${box.width}x${box.height} CSS px`);
    await page.unroute('**/hd.data*');
    await retry.tap();
    await waitForMenu(page, lines);
    assert.equal(await page.locator('#failure').isVisible(), false);
  } finally {
    await context.close();
  }
});

test('where only a user activation may start sound, the first tap starts it', async () => {
  const { context, page, lines } = await openPhone();
  try {
    // A phone's autoplay rule: a context starts suspended, and resume() is refused until an event
    // that counts as a user activation (a touch's end, a click, a key, a mouse press; not a touch's
    // start) has begun. Headless Chromium's injected touches activate the page at once, so the rule
    // is kept here, by the events' kinds, ahead of every listener of the page.
    await page.addInitScript(() => {
      let activated = false;
      const activates = (e) => e.type === 'touchend' || e.type === 'click' || e.type === 'keydown' ||
        e.type === 'mousedown' || (e.type === 'pointerup' && e.pointerType !== 'mouse') ||
        (e.type === 'pointerdown' && e.pointerType === 'mouse');
      for (const type of ['touchend', 'click', 'keydown', 'mousedown', 'pointerup', 'pointerdown']) {
        window.addEventListener(type, (e) => { if (activates(e)) activated = true; }, true);
      }
      const Real = window.AudioContext || window.webkitAudioContext;
      class Gated extends Real {
        constructor(...args) {
          super(...args);
          Real.prototype.suspend.call(this);
        }
        resume() {
          if (!activated) return Promise.reject(new DOMException('not allowed before a user activation', 'NotAllowedError'));
          return Real.prototype.resume.call(this);
        }
      }
      window.AudioContext = Gated;
      window.webkitAudioContext = Gated;
    });
    await page.goto(baseUrl);
    await waitForMenu(page, lines);
    const stateOf = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
    assert.equal(await stateOf(), 'suspended', 'the emulated gate did not hold the sound back');
    // A tap on the scenery, away from every button.
    await page.touchscreen.tap(20, PHONE.height - 20);
    let state = '';
    for (let i = 0; i < 25 && state !== 'running'; i++) {
      await page.waitForTimeout(100);
      state = await stateOf();
    }
    assert.equal(state, 'running', 'the sound did not start with the first tap');
  } finally {
    await context.close();
  }
});

// The server scripts/web_serve.sh runs, on a free port; resolves with its address once it listens.
function startWebServe() {
  const child = spawn('python3', [path.join(ROOT, 'web/serve.py'), SITE, '--port', '0'], { stdio: ['ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let err = '';
    child.stderr.on('data', (d) => {
      err += d;
      const m = /web_serve: (http:\/\/[^ ]+\/)/.exec(err);
      if (m) resolve({ url: m[1], stop: () => child.kill('SIGTERM') });
    });
    child.on('exit', (code) => reject(new Error(`web/serve.py ended (${code}): ${err}`)));
  });
}

test('the page\'s own server hands a cold HDR visit the brotli copies, ranges from the file, and a build\'s files for a year', async () => {
  const served = await startWebServe();
  // 1280 x 720 CSS px at 2: 1440 pixels high, the HDR tier.
  const { context, page, lines } = await openPhone();
  try {
    await page.setViewportSize({ width: 1280, height: 720 });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    const answers = new Map();
    let bytes = 0;
    cdp.on('Network.responseReceived', (e) => answers.set(e.requestId, e.response));
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    const started = Date.now();
    await page.goto(served.url);
    await waitForMenu(page, lines);
    const toMenu = Date.now() - started;
    const byName = {};
    for (const r of answers.values()) {
      byName[new URL(r.url).pathname.slice(1) || 'index.html'] =
        Object.fromEntries(Object.entries(r.headers).map(([k, v]) => [k.toLowerCase(), v]));
    }
    for (const name of ['quillmoor.wasm', 'quillmoor.js', 'common.data', 'hdr.data']) {
      const h = byName[name];
      assert.ok(h, `${name} was not fetched`);
      assert.equal(h['content-encoding'], 'br', `${name}: ${JSON.stringify(h)}`);
      assert.match(h['cache-control'], /max-age=31536000, immutable/, name);
    }
    assert.match(byName['index.html']['cache-control'], /no-cache/);
    const whole = ['quillmoor.wasm', 'quillmoor.js', 'common.js', 'hdr.js', 'common.data', 'hdr.data', 'index.html',
      'boot.js', 'downloads.js', 'style.css'].reduce((n, f) => n + fs.statSync(path.join(SITE, f)).size, 0);
    console.log(`web: a cold HDR visit through web/serve.py: ${(bytes / 1e6).toFixed(2)} MB on the wire ` +
      `for ${(whole / 1e6).toFixed(2)} MB of files, menu after ${toMenu} ms (unthrottled)`);
    assert.ok(bytes < whole, `${bytes} bytes on the wire for ${whole} bytes of files`);
    // A range is answered from the file itself, whatever the client takes.
    const full = fs.readFileSync(path.join(SITE, 'common.data'));
    const res = await fetch(served.url + 'common.data?b=x', { headers: { Range: 'bytes=1000-', 'Accept-Encoding': 'br, gzip' } });
    assert.equal(res.status, 206);
    assert.equal(res.headers.get('content-encoding'), null);
    assert.equal(res.headers.get('content-range'), `bytes 1000-${full.length - 1}/${full.length}`);
    assert.ok(Buffer.from(await res.arrayBuffer()).equals(full.subarray(1000)));
    // Nothing outside the site.
    assert.equal((await fetch(served.url + '..%2f..%2fREADME.md')).status, 404);
  } finally {
    await context.close();
    served.stop();
  }
});
