// Sizes a finger and an eye need on real phones, in a real headless Chromium against the real page
// served on 127.0.0.1: on three phone shapes, every button of the menu, the shop, a run (playing and
// paused), the result and the records is at least 44 x 44 CSS pixels, and every text at least 11 CSS
// pixels tall, as the game's own UI tree gives them (a button's rectangle there is its touch area).
// Each shape has a profile of its own. Run by scripts/web_test.sh (node --test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveSite } from './static_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SITE = process.env.QM_WEB_SITE || path.resolve(here, '../../build-web/site');
const CHROMIUM = process.env.QM_CHROMIUM || '/usr/bin/chromium';
const MIN_BUTTON = 44, MIN_TEXT = 11;
const SHAPES = [
  { width: 667, height: 375, ratio: 2 },
  { width: 844, height: 390, ratio: 3 },
  { width: 800, height: 360, ratio: 3 },
];

let server, baseUrl;

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'index.html')), `no site at ${SITE}; run scripts/web_build.sh first`);
  server = await serveSite(SITE);
  baseUrl = `http://127.0.0.1:${server.port}/`;
});

after(async () => {
  if (server) await server.close();
});

// The page of one phone shape and the moves through its screens, all by the UI tree.
async function openPhone(shape) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-fingers-'));
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, chromiumSandbox: !asRoot,
    viewport: { width: shape.width, height: shape.height }, deviceScaleFactor: shape.ratio,
    hasTouch: true, isMobile: true, serviceWorkers: 'block',
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-quic'],
  });
  const page = context.pages()[0] || (await context.newPage());
  const tree = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._qm_ui_tree())));
  const gameState = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._qm_debug_state())));
  // Design points (y up) to CSS pixels of the page: the canvas covers it, the visible rectangle the canvas.
  const toCss = (t, [x, y, w, h]) => {
    const [vx, vy, vw, vh] = t.visible;
    return { x: ((x - vx) / vw) * shape.width, y: ((vy + vh - (y + h)) / vh) * shape.height,
      w: (w / vw) * shape.width, h: (h / vh) * shape.height };
  };
  const waitFor = async (check, what, timeoutMs = 60000) => {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      const [t, s] = await Promise.all([tree(), gameState()]);
      if (!s.inTransition && check(t, s)) return t;
      await page.waitForTimeout(150);
    }
    assert.fail(`timed out waiting for ${what}`);
  };
  const tapDesign = async (x, y) => {
    const r = toCss(await tree(), [x, y, 0, 0]);
    await page.touchscreen.tap(r.x, r.y);
  };
  const tapNode = async (name) => {
    const t = await tree();
    const n = t.nodes.find((x) => x.name === name);
    assert.ok(n, `${name} is not in the tree of ${t.scene}`);
    const r = toCss(t, n.rect);
    await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
  };
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { page, tree, gameState, toCss, waitFor, tapDesign, tapNode, close };
}

// What on a screen is too small, one line each. A node a scroll view cuts (the tree lists only the
// part in sight) is whole once it is scrolled into sight, and is judged there.
function tooSmall(phone, t, where) {
  const out = [];
  for (const n of t.nodes.filter((x) => !x.clipped)) {
    const r = phone.toCss(t, n.rect);
    if (n.kind === 'button' && (r.w < MIN_BUTTON - 0.05 || r.h < MIN_BUTTON - 0.05))
      out.push(`${where}: button ${n.name} is ${r.w.toFixed(1)} x ${r.h.toFixed(1)} CSS px`);
    if ((n.kind === 'text' || n.kind === 'label') && n.text.trim() && r.h < MIN_TEXT - 0.05)
      out.push(`${where}: ${n.kind} ${n.name} "${n.text}" is ${r.h.toFixed(1)} CSS px tall`);
  }
  return out;
}

for (const shape of SHAPES) {
  test(`at ${shape.width}x${shape.height} @${shape.ratio} every button is a finger wide and every text readable`, async (tt) => {
    const phone = await openPhone(shape);
    const found = [];
    const look = async (where) => {
      // Screens grow in with actions; the tree is read once they have settled.
      await phone.page.waitForTimeout(1200);
      const t = await phone.tree();
      // QM_WEB_SHOTS=dir keeps the pictures to look at.
      if (process.env.QM_WEB_SHOTS)
        await phone.page.screenshot({ path: path.join(process.env.QM_WEB_SHOTS, `${shape.width}x${shape.height}-${where.replace(/\W+/g, '-')}.png`) });
      found.push(...tooSmall(phone, t, where));
      return t;
    };
    try {
      await phone.page.goto(baseUrl);
      await phone.page.waitForFunction(() => window.Module && Module.started === true, null, { timeout: 90000 });
      await phone.waitFor((t) => t.scene === 'MenuScene', 'the menu');
      await look('menu');
      await phone.tapNode('shopButton');
      await phone.waitFor((t) => t.scene === 'ShopScene', 'the shop');
      await look('shop');
      await phone.tapNode('backButton');
      await phone.waitFor((t) => t.scene === 'MenuScene', 'the menu again');
      await phone.page.waitForTimeout(800);
      for (let i = 0; i < 20 && (await phone.gameState()).scene !== 'GameScene'; i++) {
        await phone.tapNode('playButton');
        await phone.page.waitForTimeout(300);
      }
      await phone.waitFor((t, s) => s.game && s.game.tutorialActive && s.game.tutorialStep === 1, 'the tutorial');
      await look('run');
      await phone.tapDesign(1700, 400);
      await phone.waitFor((t, s) => s.game.tutorialStep === 2, 'the second tutorial step');
      await phone.tapDesign(500, 400);
      await phone.waitFor((t, s) => !s.game.tutorialActive, 'the run');
      await phone.tapNode('pauseButton');
      await phone.waitFor((t, s) => s.game.paused, 'the pause');
      await look('paused run');
      await phone.page.keyboard.press('Escape');
      await phone.waitFor((t, s) => s.game && !s.game.paused, 'the run again');
      // Nobody steers: the first zumbit falls and the result scene unlocks its panel.
      await phone.waitFor((t) => t.scene === 'DeathScene' && t.nodes.some((n) => n.name === 'continueButton'),
        'the result panel', 120000);
      await look('result');
      await phone.tapNode('continueButton');
      await phone.waitFor((t) => t.scene === 'MenuScene', 'the menu after the run');
      await phone.page.waitForTimeout(800);
      await phone.tapNode('scoreButton');
      // The run just played is on the list with its replay to watch.
      const records = await phone.waitFor((t) => t.scene === 'RecordsScene', 'the records');
      await look('records');
      assert.ok(records.nodes.some((n) => n.name === 'watch1'), 'the records offer no replay to watch');
      for (const line of found) tt.diagnostic(line);
      assert.deepEqual(found, [], `too small for a finger or an eye:\n${found.join('\n')}`);
    } finally {
      await phone.close();
    }
  });
}
