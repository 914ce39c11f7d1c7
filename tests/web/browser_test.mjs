// The browser build in a real headless Chromium, against the real page served on 127.0.0.1: the tier
// a phone gets, an installable app, a first run reached with touch events (fullscreen asked, the
// screen kept awake), pixels of the game scene, going to the background and back with sound, the
// buzz of the fall and progress that survives a reload, one tab at a time with the game moved to a
// second tab and back, the portrait prompt, a notched phone whose canvas covers the glass with the UI
// clear of the notch, sharing the result picture, the built-in player's run copied out as a replay
// file (the native service verifies it), an offline start, and a new build taking over whole. The
// steps share one browser profile and run in order. Run by
// scripts/web_test.sh (node --test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';
import { serveSite } from './static_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SITE = process.env.QM_WEB_SITE || path.resolve(here, '../../build-web/site');
const ROOT = path.resolve(here, '../..');
const CHROMIUM = process.env.QM_CHROMIUM || '/usr/bin/chromium';
// A phone held sideways: 800 x 360 CSS pixels at 2 device pixels each, 720 pixels high, so the HD tier.
const PHONE = { width: 800, height: 360 };
const RATIO = 2;

let server, context, page, profile, baseUrl, scratch;
const consoleLines = [];
const requested = [];

async function state() {
  return page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._qm_debug_state())));
}

// Polls the page's state until check passes; fails with the last state seen.
async function waitForState(check, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await state();
    if (check(last)) return last;
    await page.waitForTimeout(100);
  }
  assert.fail(`timed out waiting for ${what}; last state: ${JSON.stringify(last)}\n` +
    `last page lines:\n${consoleLines.slice(-15).join('\n')}`);
}

// Design points (y up) to CSS pixels of the page, through the view's no-border mapping.
function designToCss(s, x, y) {
  const v = s.view;
  const toCss = PHONE.width / v.frameW;
  return { x: (x - v.originX) * v.scale * toCss, y: (v.frameH - (y - v.originY) * v.scale) * toCss };
}

async function tapDesign(x, y) {
  const p = designToCss(await state(), x, y);
  await page.touchscreen.tap(p.x, p.y);
}

// Makes the page look hidden (or shown again) to the game, as a phone's home button would.
async function setHidden(hidden) {
  await page.evaluate((h) => {
    if (h) {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    } else {
      delete document.hidden;
      delete document.visibilityState;
    }
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

async function canvasPixels() {
  const png = PNG.sync.read(await page.locator('#canvas').screenshot());
  return png;
}

// How much of a picture is drawn: distinct colours (quantised) and the share of black pixels.
function pictureStats(png) {
  const colours = new Set();
  let black = 0;
  const n = png.width * png.height;
  for (let i = 0; i < n; i++) {
    const r = png.data[i * 4], g = png.data[i * 4 + 1], b = png.data[i * 4 + 2];
    if (r < 8 && g < 8 && b < 8) black++;
    colours.add(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  }
  return { colours: colours.size, blackShare: black / n };
}

function changedShare(a, b) {
  let changed = 0;
  const n = a.width * a.height;
  for (let i = 0; i < n * 4; i += 4) {
    const d = Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) + Math.abs(a.data[i + 2] - b.data[i + 2]);
    if (d > 24) changed++;
  }
  return changed / n;
}

async function openPage(viewport) {
  const p = await context.newPage();
  await p.setViewportSize(viewport);
  p.on('console', (m) => consoleLines.push(m.text()));
  p.on('pageerror', (e) => consoleLines.push('PAGE ERROR: ' + e.message));
  p.on('request', (r) => requested.push(new URL(r.url()).pathname));
  return p;
}

async function waitStarted(p) {
  await p.waitForFunction(() => window.Module && Module.started === true, null, { timeout: 60000 });
}

// Polls an async check in the page until it holds. (waitForFunction takes the promise an async
// check returns for a pass at once, so it would not wait at all.)
async function waitInPage(p, check, what, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await p.evaluate(check)) return;
    await p.waitForTimeout(200);
  }
  assert.fail(`timed out waiting for ${what}`);
}

function buildOf(site) {
  return fs.readFileSync(path.join(site, 'build.txt'), 'utf8').trim();
}

// Every response the page got from the service worker, with the build it carried.
function recordWorkerResponses(p) {
  const seen = [];
  p.on('response', (r) => {
    if (r.fromServiceWorker()) seen.push({ path: new URL(r.url()).pathname, build: r.headers()['x-quillmoor-build'] });
  });
  return seen;
}

// Reloads (or first loads) and polls until the menu shows its first frame; the time from the start
// of the navigation, as the page measures it.
async function loadToMenu(p, how) {
  await how();
  await waitStarted(p).catch(async (e) => {
    const where = await p.evaluate(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      const st = (w) => w && w.state;
      return { url: location.href, handingOver: window.Module && Module.handingOver,
        workers: reg && { active: st(reg.active), waiting: st(reg.waiting), installing: st(reg.installing) },
        caches: await caches.keys() };
    }).catch(String);
    assert.fail(`the game did not start: ${e.message}\n${JSON.stringify(where)}\n${consoleLines.slice(-20).join('\n')}`);
  });
  for (let i = 0; i < 600; i++) {
    const hit = await p.evaluate(() => {
      const s = JSON.parse(Module.UTF8ToString(Module._qm_debug_state()));
      return s.scene === 'MenuScene' && s.frames > 0 ? performance.now() : 0;
    });
    if (hit) return hit;
    await p.waitForTimeout(20);
  }
  assert.fail('the menu never showed');
}

function pngSize(buffer) {
  const png = PNG.sync.read(buffer);
  return [png.width, png.height];
}

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'index.html')), `no site built in ${SITE}; run scripts/web_build.sh`);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-scratch-'));
  server = await serveSite(SITE);
  baseUrl = `http://127.0.0.1:${server.port}/`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-profile-'));
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    // The sandbox stays on unless we are root, where Chromium refuses to start with it.
    chromiumSandbox: !asRoot,
    viewport: PHONE,
    deviceScaleFactor: RATIO,
    hasTouch: true,
    isMobile: true,
    args: [
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic',
    ],
  });
  page = await openPage(PHONE);
});

after(async () => {
  if (context) await context.close();
  if (server) await server.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

test('a phone 720 pixels high gets the HD tier and only its package, and the game starts', async () => {
  await page.goto(baseUrl);
  await waitStarted(page);
  assert.equal(await page.evaluate(() => Module.tier), 'HD');
  assert.deepEqual(await page.evaluate(() => Module.launchFrame), [1600, 720]);
  const s = await state();
  assert.equal(s.view.contentScale, 0.5);
  assert.equal(s.view.frameW, 1600);
  assert.equal(s.view.frameH, 720);
  assert.ok(consoleLines.some((l) => l.includes('Using HD')), 'the game did not log its tier');
  assert.ok(requested.includes('/hd.data') && requested.includes('/common.data'));
  assert.ok(!requested.includes('/hdr.data') && !requested.includes('/sd.data'), requested.join(' '));
  assert.equal(await page.locator('#loading').isVisible(), false);
  assert.equal(await page.locator('#turn').isVisible(), false);
  // A fresh profile: nothing was saved before this launch.
  assert.equal(await page.evaluate(() => Module.saveLoaded), true);
  assert.equal(s.progress.killed, 0);
  assert.equal(await page.evaluate(() => Module.build), buildOf(SITE));
});

test('the browser finds the page installable as an app', async () => {
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const parsed = JSON.parse(manifest.data);
  assert.equal(parsed.name, 'Quillmoor');
  assert.equal(parsed.display, 'fullscreen');
  assert.equal(parsed.orientation, 'landscape');
  // Every icon the manifest names is served, a PNG of the size it claims.
  for (const icon of parsed.icons) {
    const body = fs.readFileSync(path.join(SITE, icon.src));
    assert.deepEqual(pngSize(body).join('x'), icon.sizes, icon.src);
  }
  await cdp.detach();
});

test('touches lead from the menu through the tutorial into a run that the canvas shows', async (t) => {
  await waitForState((s) => s.scene === 'MenuScene' && !s.inTransition, 'the menu');
  const menuShot = await canvasPixels();
  // The play button sits in the middle of the design area; the menu ignores taps while it enters.
  let s;
  for (let i = 0; i < 40; i++) {
    await tapDesign(1136, 768);
    await page.waitForTimeout(250);
    s = await state();
    if (s.scene === 'GameScene') break;
  }
  assert.equal(s.scene, 'GameScene', 'the play button did not start a run');
  s = await waitForState((x) => x.game && x.game.tutorialActive && x.game.tutorialStep === 1 && !x.inTransition,
    'the tutorial');
  // Turned to portrait, the run pauses (the page asks to turn the phone); back in landscape it shows
  // the overlay and waits for the player.
  await page.setViewportSize({ width: PHONE.height, height: PHONE.width });
  s = await waitForState((x) => !x.animating, 'portrait stopping the frames');
  assert.equal(s.game.paused, true, 'portrait did not pause the run');
  assert.equal(await page.locator('#turn').isVisible(), true);
  await page.setViewportSize(PHONE);
  s = await waitForState((x) => x.animating, 'landscape again');
  await waitForState((x) => x.frames > s.frames + 5, 'frames in landscape');
  assert.equal(await page.locator('#turn').isVisible(), false);
  assert.equal((await state()).game.paused, true, 'landscape resumed the run by itself');
  await page.keyboard.press('Escape');
  await waitForState((x) => x.game && !x.game.paused, 'escape resuming the run');
  await tapDesign(1700, 400);
  await waitForState((x) => x.game.tutorialStep === 2, 'the second tutorial step');
  await tapDesign(500, 400);
  s = await waitForState((x) => !x.game.tutorialActive && x.game.shots >= 1, 'the first shot');
  // The first tap on a touch screen asked for fullscreen; a run keeps the screen awake.
  assert.ok(await page.evaluate(() => document.fullscreenElement === document.documentElement), 'no fullscreen');
  await page.waitForFunction(() => Module.wakeState.wanted && Module.wakeState.held);
  // The fall that ends this run must buzz once: vibration is recorded from here on.
  await page.evaluate(() => {
    window.buzzes = [];
    navigator.vibrate = (ms) => { window.buzzes.push(ms); return true; };
  });
  // In play the arrow keys hold the halves: the last pressed wins, letting go hands back to the one held.
  const play = (check) => (x) => x.game !== null && check(x.game);
  await page.keyboard.down('ArrowRight');
  s = await waitForState(play((g) => g.movingRight && !g.braking), 'the pillow driven right');
  await waitForState(play((g) => g.pillowX > s.game.pillowX), 'the pillow moving right');
  await page.keyboard.down('ArrowLeft');
  await waitForState(play((g) => !g.movingRight && !g.braking), 'the later key winning');
  await page.keyboard.up('ArrowLeft');
  await waitForState(play((g) => g.movingRight && !g.braking), 'the right key held again');
  await page.keyboard.up('ArrowRight');
  s = await waitForState(play((g) => g.braking), 'the pillow braking with no key held');
  // Hidden in a run, the page pauses the run before its frames stop; shown again, the overlay waits.
  await setHidden(true);
  s = await waitForState((x) => !x.animating, 'the background');
  assert.equal(s.game.paused, true, 'the run went to the background without pausing');
  await setHidden(false);
  s = await waitForState((x) => x.animating, 'the foreground');
  await waitForState((x) => x.frames > s.frames + 5, 'frames after the foreground');
  assert.equal((await state()).game.paused, true, 'the run resumed by itself');
  await page.keyboard.press('Escape');
  s = await waitForState(play((g) => !g.paused), 'escape resuming the run');
  // The browser only lets sound start after a gesture; the taps above were that gesture.
  assert.equal(await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext.state), 'running');
  assert.equal(s.music, true);

  const first = await canvasPixels();
  await page.waitForTimeout(400);
  const second = await canvasPixels();
  const stats = pictureStats(first);
  assert.ok(stats.colours > 200, `the run looks empty: ${JSON.stringify(stats)}`);
  assert.ok(stats.blackShare < 0.2, `the run is mostly black: ${JSON.stringify(stats)}`);
  assert.ok(changedShare(first, second) > 0.001, 'nothing moves in the run');
  assert.ok(changedShare(menuShot, first) > 0.2, 'the canvas still shows the menu');

  // Frames per second the page reaches here (reported, not judged).
  const f0 = (await state()).frames;
  const t0 = Date.now();
  await page.waitForTimeout(3000);
  const fps = (((await state()).frames - f0) * 1000) / (Date.now() - t0);
  t.diagnostic(`fps in the run: ${fps.toFixed(1)}`);
  assert.ok(fps > 0);
});

test('a hidden page stops the frames and copies the save out; shown again, it resumes', async () => {
  const synced = await page.evaluate(() => Module.saveSync.done);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const hidden = await waitForState((s) => !s.animating, 'the background');
  await page.waitForFunction(() => !Module.wakeState.held);
  // A phone stops the sound of a hidden page.
  await page.evaluate(() => Module.SDL2.audioContext.suspend());
  await page.waitForFunction((n) => Module.saveSync.done > n && !Module.saveSync.running, synced);
  await page.waitForTimeout(300);
  assert.equal((await state()).frames, hidden.frames, 'frames ran in the background');
  await page.evaluate(() => {
    delete document.hidden;
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const shown = await waitForState((s) => s.animating, 'the foreground');
  await waitForState((s) => s.frames > shown.frames + 5, 'frames after the foreground');
  // A run still going was paused on the way out; the player resumes it so that it can end.
  if ((await state()).game) await page.keyboard.press('Escape');
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 5000 });
  assert.equal((await state()).music, true, 'the music did not come back');
  // Back in front, the lock is asked for again if the game still wants it (the run may have ended meanwhile).
  await page.waitForFunction(() => Module.wakeState.held === Module.wakeState.wanted, null, { timeout: 5000 });
});

test('the death that ends the run is saved to IndexedDB and a reload keeps it', async () => {
  // Nobody steers, so a zumbit falls and the result scene counts the death and saves.
  await waitForState((s) => s.scene === 'DeathScene' && s.store.killed === 1, 'the result scene', 90000);
  await page.waitForFunction(() => !Module.saveSync.running && Module.saveSync.done > 0);
  assert.equal((await page.evaluate(() => window.buzzes)).length, 1, 'the fall did not buzz once');
  assert.equal(await page.evaluate(() => Module.wakeState.wanted), false, 'still awake after the run');
  const before = await state();
  await page.reload();
  await waitStarted(page);
  const after = await state();
  assert.equal(after.progress.killed, 1, 'the death was not loaded back');
  assert.equal(after.store.killed, 1);
  assert.equal(after.progress.hiscore, before.progress.hiscore);
  assert.equal(after.progress.rescue, before.progress.rescue);
});

async function stateOf(p) {
  return p.evaluate(() => JSON.parse(Module.UTF8ToString(Module._qm_debug_state())));
}

test('a second tab says the game is open in another; its button moves play there with the save, and back', async (t) => {
  const second = await openPage(PHONE);
  try {
    await second.goto(baseUrl);
    await second.locator('#elsewhere').waitFor({ state: 'visible', timeout: 30000 });
    assert.equal(await second.locator('#elsewhere-text').textContent(), 'The game is open in another tab.');
    // The waiting tab loaded nothing of the game and opened no save.
    assert.equal(await second.evaluate(() => Module.started || typeof Module._qm_debug_state === 'function' ||
      typeof FS !== 'undefined'), false);
    const framesBefore = (await state()).frames;
    await page.waitForTimeout(300);
    assert.ok((await state()).frames > framesBefore, 'the first tab stopped before being asked');

    const pressed = Date.now();
    await second.locator('#elsewhere-button').click();
    await waitStarted(second);
    t.diagnostic(`play moved to the second tab ${Date.now() - pressed} ms after its button was pressed`);
    await page.locator('#elsewhere').waitFor({ state: 'visible', timeout: 30000 });
    assert.equal(await page.locator('#elsewhere-text').textContent(), 'The game moved to another tab.');
    const left = await state();
    await page.waitForTimeout(300);
    assert.equal((await state()).frames, left.frames, 'the first tab still runs frames');
    // What the first tab had when it stopped is what the second loaded from IndexedDB.
    assert.equal(await second.evaluate(() => Module.saveLoaded), true);
    assert.deepEqual((await stateOf(second)).progress, left.progress);
    assert.deepEqual(left.store, left.progress, 'the first tab stopped with unsaved progress');

    // And back: the first tab's button reloads it and takes the game over again.
    await page.locator('#elsewhere-button').click();
    await waitStarted(page);
    await second.locator('#elsewhere').waitFor({ state: 'visible', timeout: 30000 });
    assert.equal(await second.locator('#elsewhere-text').textContent(), 'The game moved to another tab.');
    assert.deepEqual((await state()).progress, (await stateOf(second)).progress);
    assert.ok(consoleLines.some((l) => l.includes('WEB: handed the game over to another tab')));
  } finally {
    await second.close();
  }
});

test('in portrait the page asks to turn the phone and starts the game once it is turned', async () => {
  const portrait = await openPage({ width: PHONE.height, height: PHONE.width });
  await portrait.goto(baseUrl);
  // The first tab has the game: this one asks for it, and gives it back at the end.
  await portrait.locator('#elsewhere-button').click();
  await portrait.waitForTimeout(1500);
  assert.equal(await portrait.locator('#turn').isVisible(), true);
  assert.equal(await portrait.evaluate(() => Module.started), false);
  await portrait.setViewportSize(PHONE);
  await waitStarted(portrait);
  assert.equal(await portrait.locator('#turn').isVisible(), false);
  assert.equal(await portrait.evaluate(() => Module.tier), 'HD');
  await portrait.close();
  await page.locator('#elsewhere-button').click();
  await waitStarted(page);
});

// A 19.5:9 phone held sideways, 844 x 390 CSS pixels at 3 device pixels each, with notches of 47 CSS
// pixels on both sides and its home bar at the bottom, given to the page through the browser's own
// env(safe-area-inset-*) (the DevTools safe-area override).
test('on a notched 19.5:9 phone the canvas covers the glass, scenery fills the strips, the UI keeps clear of them and the strips take touches', async (tt) => {
  const NOTCH = 47, HOME_BAR = 21, SIZE = { width: 844, height: 390 };
  const SAFE = { left: NOTCH, top: 0, right: SIZE.width - NOTCH, bottom: SIZE.height - HOME_BAR };
  const notchedProfile = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-notch-'));
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const phone = await chromium.launchPersistentContext(notchedProfile, {
    executablePath: CHROMIUM, headless: true, chromiumSandbox: !asRoot, viewport: SIZE, deviceScaleFactor: 3,
    hasTouch: true, isMobile: true, args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run'],
  });
  try {
    const p = await phone.newPage();
    const cdp = await phone.newCDPSession(p);
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { left: NOTCH, right: NOTCH, bottom: HOME_BAR } });
    const fetched = [];
    p.on('request', (r) => fetched.push(new URL(r.url()).pathname));
    await p.goto(baseUrl);
    await waitStarted(p);
    // 390 CSS pixels high at 3 device pixels each: 1,170 pixels, so the largest tier, and only its package.
    assert.equal(await p.evaluate(() => Module.tier), 'HDR');
    assert.ok(fetched.includes('/hdr.data') && !fetched.includes('/hd.data') && !fetched.includes('/sd.data'), fetched.join(' '));
    tt.diagnostic(`this phone downloads the HDR tier: ${(downloadSizes(SITE).HDR / 1e6).toFixed(2)} MB gzipped`);
    assert.deepEqual(await p.locator('#canvas').boundingBox(), { x: 0, y: 0, ...SIZE }, 'the canvas covers the glass');
    const tree = async () => p.evaluate(() => JSON.parse(Module.UTF8ToString(Module._qm_ui_tree())));
    const gameState = async () => p.evaluate(() => JSON.parse(Module.UTF8ToString(Module._qm_debug_state())));
    // Design points (y up) to CSS pixels of the page, through the tree's visible rectangle.
    const toCss = (t, [x, y, w, h]) => {
      const [vx, vy, vw, vh] = t.visible;
      return { left: ((x - vx) / vw) * SIZE.width, right: ((x + w - vx) / vw) * SIZE.width,
        top: ((vy + vh - (y + h)) / vh) * SIZE.height, bottom: ((vy + vh - y) / vh) * SIZE.height };
    };
    const near = (a, b) => Math.abs(a - b) < 1;
    // Every button, text and label of the scene lies in the safe area; the named ones must be there.
    const inSafeArea = (t, names) => {
      const safe = toCss(t, t.safe);
      assert.ok(near(safe.left, SAFE.left) && near(safe.right, SAFE.right) && near(safe.top, SAFE.top) &&
        near(safe.bottom, SAFE.bottom), `the game's safe area ${JSON.stringify(safe)} is not the page's`);
      for (const name of names)
        assert.ok(t.nodes.some((x) => x.name === name), `${name} is not in the tree of ${t.scene}`);
      const slack = 0.5;
      for (const n of t.nodes.filter((x) => ['button', 'text', 'label'].includes(x.kind))) {
        const r = toCss(t, n.rect);
        assert.ok(r.left >= SAFE.left - slack && r.right <= SAFE.right + slack && r.top >= SAFE.top - slack &&
          r.bottom <= SAFE.bottom + slack,
          `${n.kind} ${n.name} at ${[r.left, r.top, r.right, r.bottom].map((v) => v.toFixed(1))} reaches under the notch or the home bar`);
      }
    };
    // The strips the phone covers show the scenery, not the page's black behind an inset canvas.
    const stripsDrawn = async (what) => {
      const shot = await p.screenshot();
      // QM_WEB_SHOTS=dir keeps the pictures to look at.
      if (process.env.QM_WEB_SHOTS) fs.writeFileSync(path.join(process.env.QM_WEB_SHOTS, `notch-${what.replace(/\W+/g, '-')}.png`), shot);
      const png = PNG.sync.read(shot);
      const k = png.width / SIZE.width;
      const strips = { left: [0, 0, NOTCH, SIZE.height], right: [SAFE.right, 0, SIZE.width, SIZE.height],
        bottom: [0, SAFE.bottom, SIZE.width, SIZE.height] };
      for (const [side, [x0, y0, x1, y1]] of Object.entries(strips)) {
        let black = 0, n = 0;
        for (let y = Math.floor(y0 * k); y < Math.floor(y1 * k); y += 2) {
          for (let x = Math.floor(x0 * k); x < Math.floor(x1 * k); x += 2) {
            const i = (y * png.width + x) * 4, r = png.data[i], g = png.data[i + 1], b = png.data[i + 2];
            n++;
            if (r < 8 && g < 8 && b < 8) black++;
          }
        }
        assert.ok(black / n < 0.02, `the ${side} strip of ${what} is ${(100 * black / n).toFixed(1)} % black`);
      }
    };
    const tapAt = async (x, y) => {
      const t = await tree();
      const at = toCss(t, [x, y, 0, 0]);
      await p.touchscreen.tap(at.left, at.top);
    };
    const waitFor = async (check, what, timeoutMs = 60000) => {
      const end = Date.now() + timeoutMs;
      while (Date.now() < end) {
        const t = await tree();
        if (check(t)) return t;
        await p.waitForTimeout(150);
      }
      assert.fail(`timed out waiting for ${what}`);
    };
    let t = await waitFor((x) => x.scene === 'MenuScene', 'the menu');
    // The page's own report of its frame callbacks: the longest of a cold load at this tier.
    const frameTimes = () => p.evaluate(() => JSON.parse(Module.UTF8ToString(Module._qm_frame_times())));
    tt.diagnostic(`cold HDR load to the menu: ${JSON.stringify(await frameTimes())}`);
    await p.waitForTimeout(1000);
    inSafeArea(await tree(), ['playButton', 'shopButton', 'scoreButton', 'musicButton']);
    await stripsDrawn('the menu');
    for (let i = 0; i < 40 && (await gameState()).scene !== 'GameScene'; i++) {
      await tapAt(1136, 768);
      await p.waitForTimeout(250);
    }
    t = await waitFor((x) => x.scene === 'GameScene' && x.nodes.some((n) => n.name === 'tutorialRight'), 'the run');
    await p.waitForTimeout(1200);
    inSafeArea(await tree(), ['pauseButton', 'tutorialLeft', 'tutorialRight']);
    await stripsDrawn('the run');
    await tapAt(1700, 400);
    await p.waitForTimeout(400);
    await tapAt(500, 400);
    await p.waitForFunction(() => !JSON.parse(Module.UTF8ToString(Module._qm_debug_state())).game.tutorialActive);
    // A finger held in a strip drives the pillow: the right strip to the right, the notch's to the left.
    const touch = (type, x) => cdp.send('Input.dispatchTouchEvent',
      { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y: SIZE.height / 2, id: 1 }] });
    for (const [side, x, sign] of [['right', SIZE.width - 10, 1], ['left', 10, -1]]) {
      const from = (await gameState()).game.pillowX;
      await touch('touchStart', x);
      let moved = 0;
      for (let i = 0; i < 30 && moved * sign <= 0.05; i++) {
        await p.waitForTimeout(50);
        moved = (await gameState()).game.pillowX - from;
      }
      await touch('touchEnd', x);
      assert.ok(moved * sign > 0.05, `a finger in the ${side} strip moved the pillow by ${moved.toFixed(3)} m`);
    }
    await p.evaluate(() => Module._qm_reset_frame_times());
    // Nobody steers any more: the first zumbit falls and the result scene unlocks its panel.
    t = await waitFor((x) => x.scene === 'DeathScene' && x.nodes.some((n) => n.name === 'continueButton'),
      'the result panel', 120000);
    tt.diagnostic(`the end of the run and the result screen: ${JSON.stringify(await frameTimes())}`);
    await p.waitForTimeout(800);
    inSafeArea(await tree(), ['continueButton', 'shareButton', 'retryButton', 'score']);
    await stripsDrawn('the result');
    await cdp.detach();
  } finally {
    await phone.close();
    fs.rmSync(notchedProfile, { recursive: true, force: true });
  }
});

// The built-in player brings a run one rescue past the best so far (the unsteered run before may
// have rescued some by chance), then lets it end; the result panel then offers the share with its
// reward.
async function playToANewBest() {
  const menu = await waitForState((s) => s.scene === 'MenuScene' && !s.inTransition, 'the menu');
  const best = menu.progress.hiscore;
  await page.evaluate(() => Module._qm_set_autoplay(1, 7));
  try {
    await waitForState((s) => s.game && s.game.score > best, `a run past the best of ${best} by the built-in player`, 180000);
  } finally {
    await page.evaluate(() => Module._qm_set_autoplay(0, 0));
  }
  return waitForState((s) => s.death && s.death.shareVisible, 'the result panel', 90000);
}

async function pressShare() {
  const s = await state();
  await tapDesign(s.death.shareX, s.death.shareY);
}

test('share hands one PNG of the tier\'s size to the share sheet; only a completed share pays, once', async () => {
  const panel = await playToANewBest();
  assert.equal(panel.death.newHighScore, true);
  const nuts = panel.progress.nut;
  // The share sheet, replaced by a recorder that answers as the test says.
  await page.evaluate(() => {
    window.shares = [];
    window.nextShare = 'cancel';
    navigator.share = async (data) => {
      const files = await Promise.all((data.files || []).map(async (f) =>
        ({ name: f.name, type: f.type, bytes: Array.from(new Uint8Array(await f.arrayBuffer())) })));
      window.shares.push({ text: data.text, files });
      if (window.nextShare === 'cancel') throw new DOMException('the player closed the sheet', 'AbortError');
    };
  });
  await pressShare();
  await page.waitForFunction(() => window.shares.length === 1);
  const shared = (await page.evaluate(() => window.shares))[0];
  assert.equal(shared.files.length, 1);
  assert.equal(shared.files[0].type, 'image/png');
  // The HD tier draws the 1024-point picture at content scale 0.5.
  assert.deepEqual(pngSize(Buffer.from(shared.files[0].bytes)), [512, 512]);
  // The page's worker encoded it, whole and showing the pile and its caption.
  assert.ok(await page.evaluate(() => Module.qePicturesEncoded >= 1), 'the picture was not encoded in the page worker');
  const picture = pictureStats(PNG.sync.read(Buffer.from(shared.files[0].bytes)));
  assert.ok(picture.colours > 100, `the shared picture looks empty: ${JSON.stringify(picture)}`);
  assert.ok(shared.text.includes(baseUrl), `the game's link is not in the text: ${shared.text}`);
  await page.waitForTimeout(300);
  assert.equal((await state()).progress.nut, nuts, 'a cancelled share paid');

  await page.evaluate(() => { window.nextShare = 'complete'; });
  await pressShare();
  await waitForState((s) => s.progress.nut === nuts + 50, 'the reward of a completed share');
  await pressShare();
  await page.waitForFunction(() => window.shares.length === 3);
  await page.waitForTimeout(300);
  const after = await state();
  assert.equal(after.progress.nut, nuts + 50, 'paid twice');
  assert.equal(after.store.nut, nuts + 50, 'the reward was not saved');

  // Without a share sheet the picture is downloaded.
  await page.evaluate(() => { delete navigator.share; navigator.share = undefined; });
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 10000 }), pressShare()]);
  assert.match(download.suggestedFilename(), /\.png$/);
  const saved = path.join(scratch, 'download.png');
  await download.saveAs(saved);
  assert.deepEqual(pngSize(fs.readFileSync(saved)), [512, 512]);
});

// The run the built-in player just played, as the page's file system keeps it: copied out (to
// QM_WEB_REPLAY_OUT, or beside the site) so that the native records service can verify it.
test('the built-in player\'s run is kept as a replay file, copied out for the native service', async () => {
  const file = await page.evaluate(() => {
    const runs = Module.FS.readdir('/save/replays').filter((n) => /^run-\d+\.qmr$/.test(n));
    runs.sort((a, b) => Number(a.match(/\d+/)[0]) - Number(b.match(/\d+/)[0]));
    const last = runs[runs.length - 1];
    return last ? { name: last, bytes: Array.from(Module.FS.readFile('/save/replays/' + last)) } : null;
  });
  assert.ok(file, 'no replay in /save/replays');
  const bytes = Buffer.from(file.bytes);
  assert.equal(bytes.subarray(0, 4).toString('latin1'), 'QMRP', `${file.name} is not a replay`);
  const header = bytes.subarray(16, 16 + bytes.readUInt32LE(12)).toString('utf8');
  assert.match(header, /^platform=web$/m);
  assert.match(header, /^score=[1-9]\d*$/m, 'the built-in player\'s run scored nothing');
  const out = process.env.QM_WEB_REPLAY_OUT || path.join(path.dirname(SITE), 'browser-run.qmr');
  fs.writeFileSync(out, bytes);
});

// The files a phone of each tier downloads, gzipped as a server would send them.
function downloadSizes(site) {
  const gz = (name) => zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
  const page = ['index.html', 'boot.js', 'style.css', 'manifest.webmanifest', 'sw.js', 'quillmoor.js',
    'quillmoor.wasm', 'common.js', 'common.data'];
  const shared = page.reduce((n, f) => n + gz(f), 0);
  const out = {};
  for (const tier of ['sd', 'hd', 'hdr']) out[tier.toUpperCase()] = shared + gz(`${tier}.js`) + gz(`${tier}.data`);
  return out;
}

test('after one visit the game starts with the network cut', async (t) => {
  const kept = await page.waitForFunction(() => Module.offline, null, { timeout: 60000 }).then((h) => h.jsonValue());
  assert.deepEqual(kept, { ok: true, build: buildOf(SITE) });
  await context.setOffline(true);
  try {
    const seen = recordWorkerResponses(page);
    const atMenu = await loadToMenu(page, () => page.reload());
    assert.equal(await page.evaluate(() => Module.tier), 'HD');
    assert.ok(seen.some((r) => r.path === '/hd.data') && seen.some((r) => r.path === '/quillmoor.wasm'), JSON.stringify(seen));
    t.diagnostic(`first menu frame ${atMenu.toFixed(0)} ms after the navigation began (offline, from the cache)`);
  } finally {
    await context.setOffline(false);
  }
  const sizes = downloadSizes(SITE);
  t.diagnostic('download per tier, gzipped: ' + Object.entries(sizes).map(([k, v]) => `${k} ${(v / 1e6).toFixed(2)} MB`).join(', '));
});

// In the page: each build cache, with when it was kept whole (if it was) and how many entries it holds.
async function keptCaches() {
  const out = [];
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    const at = await cache.match(new URL('.installed-at', location.href).href);
    out.push(`${name} (${at ? 'whole at ' + (await at.text()) : 'not whole'}, ${(await cache.keys()).length} entries)`);
  }
  return out.join(', ');
}

// The origin's service worker versions as the browser reports them, watched over CDP from a blank
// page (of no origin, so the watcher is nobody's client and keeps no worker in charge).
async function watchWorkers() {
  const probe = await context.newPage();
  const cdp = await context.newCDPSession(probe);
  const versions = new Map();
  const log = [];
  const t0 = Date.now();
  cdp.on('ServiceWorker.workerVersionUpdated', (e) => {
    for (const v of e.versions) {
      versions.set(Number(v.versionId), v);
      log.push(`${Date.now() - t0} ms: worker ${v.versionId} ${v.status}, ${v.runningStatus}, ` +
        `${(v.controlledClients || []).length} page(s)`);
    }
  });
  await cdp.send('ServiceWorker.enable');
  const newest = () => versions.get(Math.max(...versions.keys()));
  return {
    log,
    mark: (what) => log.push(`${Date.now() - t0} ms: ${what}`),
    newestActivated: () => versions.size > 0 && newest().status === 'activated',
    close: () => probe.close(),
  };
}

test('a rebuild with a changed asset: the next load installs it, the one after runs it whole', async (t) => {
  const oldBuild = buildOf(SITE);
  // Laid out again from the same files, the site is the same build: a deployment that changes
  // nothing makes no player download the game again.
  const same = path.join(scratch, 'same-site');
  execFileSync('bash', [path.join(ROOT, 'scripts/web_site.sh'), path.dirname(SITE), same], { stdio: 'inherit' });
  assert.equal(buildOf(same), oldBuild, 'the same files laid out again made another build');
  // The same game with one asset changed, laid out as a new site, and deployed.
  const res = path.join(scratch, 'Resources');
  fs.cpSync(path.join(ROOT, 'Resources'), res, { recursive: true });
  const changed = path.join(res, 'physSheet.plist');
  const newText = fs.readFileSync(changed, 'utf8') + '<!-- rebuilt -->\n';
  fs.writeFileSync(changed, newText);
  const newSite = path.join(scratch, 'site');
  execFileSync('bash', [path.join(ROOT, 'scripts/web_site.sh'), path.dirname(SITE), newSite, res], { stdio: 'inherit' });
  const newBuild = buildOf(newSite);
  assert.notEqual(newBuild, oldBuild);
  const workers = await watchWorkers();
  const history = () => `\nworkers:\n${workers.log.join('\n')}\npage:\n${consoleLines.slice(-20).join('\n')}`;
  try {
    server.setRoot(newSite);
    workers.mark('deployed; load 1 begins');

    // Load 1 after the deployment: the old build runs, whole, while the new one installs beside it.
    let seen = recordWorkerResponses(page);
    await loadToMenu(page, () => page.reload());
    assert.equal(await page.evaluate(() => Module.build), oldBuild);
    assert.ok(seen.length >= 6, JSON.stringify(seen));
    assert.deepEqual([...new Set(seen.map((r) => r.build))], [oldBuild], 'load 1 mixed builds');
    await waitInPage(page, async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      return !!(reg && reg.waiting);
    }, 'the new worker to finish installing');
    workers.mark(`the new worker waits; caches: ${await page.evaluate(keptCaches)}`);
    // The new build is kept whole now, yet this page, begun on the old one, still gets the old files.
    const buildOfFetch = (name) => page.evaluate(async (url) => {
      try {
        return (await fetch(url, { cache: 'no-store' })).headers.get('X-Quillmoor-Build');
      } catch (err) {
        return 'refused';
      }
    }, name);
    assert.equal(await buildOfFetch(`common.data?b=${oldBuild}`), oldBuild);

    // Load 2, the next start of the game, in a second tab while the first still runs the old build:
    // the old worker stays in charge (its page is open), and the new build runs whole all the same.
    const first = page;
    page = await openPage(PHONE);
    seen = recordWorkerResponses(page);
    workers.mark(`load 2 begins; caches: ${await first.evaluate(keptCaches)}`);
    // The first tab has the game, so this one asks for it with its button and the first hands over.
    const atMenu = await loadToMenu(page, async () => {
      await page.goto(baseUrl);
      await page.locator('#elsewhere-button').click();
    });
    assert.equal(await page.evaluate(() => Module.build), newBuild, `load 2 ran the old build: ${JSON.stringify(seen)}${history()}`);
    assert.equal(seen.filter((r) => r.path === '/').length, 1, `load 2 was not one page load: ${JSON.stringify(seen)}`);
    assert.ok(seen.some((r) => r.path === '/quillmoor.wasm') && seen.some((r) => r.path === '/hd.data'), JSON.stringify(seen));
    assert.deepEqual([...new Set(seen.map((r) => r.build))], [newBuild], 'load 2 mixed builds');
    assert.equal(await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('/res/physSheet.plist'))), newText);
    const kept = await page.waitForFunction(() => Module.offline, null, { timeout: 60000 }).then((h) => h.jsonValue());
    assert.deepEqual(kept, { ok: true, build: newBuild });
    assert.equal(await page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration()).waiting), true,
      `the new worker took charge with a page of the old one open${history()}`);
    t.diagnostic(`first menu frame of the new build ${atMenu.toFixed(0)} ms after the navigation began (warm cache, with the hand-over)`);

    // Load 3, once both pages are closed: the new worker takes charge and the old build's cache goes.
    await first.close();
    await page.close();
    workers.mark('loads 1 and 2 closed');
    const end = Date.now() + 60000;
    while (!workers.newestActivated() && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
    assert.ok(workers.newestActivated(), `the new worker never took charge${history()}`);
    page = await openPage(PHONE);
    seen = recordWorkerResponses(page);
    await loadToMenu(page, () => page.goto(baseUrl));
    assert.equal(await page.evaluate(() => Module.build), newBuild);
    assert.deepEqual([...new Set(seen.map((r) => r.build))], [newBuild], 'load 3 mixed builds');
    assert.deepEqual(await page.evaluate(() => caches.keys()), ['quillmoor-' + newBuild], 'the old build is still kept');
    // A page of the build that is gone gets nothing, rather than the new build's file.
    assert.equal(await buildOfFetch(`common.data?b=${oldBuild}`), 'refused');
    assert.equal(await buildOfFetch(`common.data?b=${newBuild}`), newBuild);
  } finally {
    await workers.close();
  }
});
