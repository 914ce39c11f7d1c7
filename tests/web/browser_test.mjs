// The browser build in a real headless Chromium, against the real page served on 127.0.0.1: the tier
// a phone gets, a first run reached with touch events, pixels of the game scene, going to the
// background, progress that survives a reload, the portrait prompt, and a notched phone whose safe
// area keeps every button on the canvas. The steps share one browser
// profile and run in order. Run by scripts/web_test.sh (node --test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';
import { serveSite } from './static_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SITE = process.env.QM_WEB_SITE || path.resolve(here, '../../build-web/site');
const CHROMIUM = process.env.QM_CHROMIUM || '/usr/bin/chromium';
// A phone held sideways: 800 x 360 CSS pixels at 2 device pixels each, 720 pixels high, so the HD tier.
const PHONE = { width: 800, height: 360 };
const RATIO = 2;

let server, context, page, profile, baseUrl;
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

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'index.html')), `no site built in ${SITE}; run scripts/web_build.sh`);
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
});

test('the death that ends the run is saved to IndexedDB and a reload keeps it', async () => {
  // Nobody steers, so a zumbit falls and the result scene counts the death and saves.
  await waitForState((s) => s.scene === 'DeathScene' && s.store.killed === 1, 'the result scene', 90000);
  await page.waitForFunction(() => !Module.saveSync.running && Module.saveSync.done > 0);
  const before = await state();
  await page.reload();
  await waitStarted(page);
  const after = await state();
  assert.equal(after.progress.killed, 1, 'the death was not loaded back');
  assert.equal(after.store.killed, 1);
  assert.equal(after.progress.hiscore, before.progress.hiscore);
  assert.equal(after.progress.rescue, before.progress.rescue);
});

test('in portrait the page asks to turn the phone and starts the game once it is turned', async () => {
  const portrait = await openPage({ width: PHONE.height, height: PHONE.width });
  await portrait.goto(baseUrl);
  await portrait.waitForTimeout(1500);
  assert.equal(await portrait.locator('#turn').isVisible(), true);
  assert.equal(await portrait.evaluate(() => Module.started), false);
  await portrait.setViewportSize(PHONE);
  await waitStarted(portrait);
  assert.equal(await portrait.locator('#turn').isVisible(), false);
  assert.equal(await portrait.evaluate(() => Module.tier), 'HD');
  await portrait.close();
});

// A 19.5:9 phone held sideways, 844 x 390 CSS pixels at 3 device pixels each, with its notch on the
// left and its home bar at the bottom. Headless Chromium reports no insets of its own, so the page's
// custom properties stand in for env(safe-area-inset-*).
test('on a notched 19.5:9 phone the canvas keeps to the safe area and the pillow and panel buttons are on it', async () => {
  const NOTCH = 47, HOME_BAR = 21, SIZE = { width: 844, height: 390 };
  const notchedProfile = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-notch-'));
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const phone = await chromium.launchPersistentContext(notchedProfile, {
    executablePath: CHROMIUM, headless: true, chromiumSandbox: !asRoot, viewport: SIZE, deviceScaleFactor: 3,
    hasTouch: true, isMobile: true, args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run'],
  });
  try {
    const p = await phone.newPage();
    await p.goto(baseUrl);
    // The page's own sheet reads the insets into these properties; the test's values win over it.
    await p.addStyleTag({ content: `:root { --qm-safe-left: ${NOTCH}px !important; --qm-safe-bottom: ${HOME_BAR}px !important; }` });
    await waitStarted(p);
    const canvas = await p.locator('#canvas').boundingBox();
    assert.equal(canvas.x, NOTCH, 'the canvas starts right of the notch');
    assert.equal(canvas.y + canvas.height, SIZE.height - HOME_BAR, 'the canvas ends above the home bar');
    assert.equal(canvas.width, SIZE.width - NOTCH);
    const tree = async () => p.evaluate(() => JSON.parse(Module.UTF8ToString(Module._qm_ui_tree())));
    const gameState = async () => p.evaluate(() => JSON.parse(Module.UTF8ToString(Module._qm_debug_state())));
    // Every named node's rectangle, mapped from design points to CSS pixels, lies on the canvas.
    const onCanvas = (t, names) => {
      const [vx, vy, vw, vh] = t.visible;
      for (const name of names) {
        const n = t.nodes.find((x) => x.name === name);
        assert.ok(n, `${name} is not in the tree of ${t.scene}: ${JSON.stringify(t.nodes.map((x) => x.name))}`);
        const [x, y, w, h] = n.rect;
        const left = canvas.x + ((x - vx) / vw) * canvas.width, right = canvas.x + ((x + w - vx) / vw) * canvas.width;
        const top = canvas.y + ((vy + vh - (y + h)) / vh) * canvas.height;
        const bottom = canvas.y + ((vy + vh - y) / vh) * canvas.height;
        const slack = 0.5;
        assert.ok(left >= canvas.x - slack && right <= canvas.x + canvas.width + slack &&
          top >= canvas.y - slack && bottom <= canvas.y + canvas.height + slack,
          `${name} at ${[left, top, right, bottom].map((v) => v.toFixed(1))} leaves the canvas ${JSON.stringify(canvas)}`);
      }
    };
    const tapAt = async (x, y) => {
      const t = await tree();
      const [vx, vy, vw, vh] = t.visible;
      await p.touchscreen.tap(canvas.x + ((x - vx) / vw) * canvas.width, canvas.y + ((vy + vh - y) / vh) * canvas.height);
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
    onCanvas(t, ['playButton', 'shopButton', 'scoreButton', 'musicButton']);
    for (let i = 0; i < 40 && (await gameState()).scene !== 'GameScene'; i++) {
      await tapAt(1136, 768);
      await p.waitForTimeout(250);
    }
    t = await waitFor((x) => x.scene === 'GameScene' && x.nodes.some((n) => n.name === 'tutorialRight'), 'the run');
    onCanvas(t, ['pillow', 'cannon', 'scoreCounter', 'nutCounter', 'tutorialLeft', 'tutorialRight']);
    await p.waitForTimeout(1200);
    await tapAt(1700, 400);
    await p.waitForTimeout(400);
    await tapAt(500, 400);
    // Nobody steers: the first zumbit falls and the result scene unlocks its panel.
    t = await waitFor((x) => x.scene === 'DeathScene' && x.nodes.some((n) => n.name === 'continueButton'),
      'the result panel', 120000);
    onCanvas(t, ['continueButton', 'shareButton', 'retryButton', 'score']);
    for (const n of t.nodes) assert.ok(n.inside, `${n.name} is outside the visible screen`);
  } finally {
    await phone.close();
    fs.rmSync(notchedProfile, { recursive: true, force: true });
  }
});
