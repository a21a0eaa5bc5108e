// The web page in the system's Chromium: its pictures against the headless
// run's screens, the keys, the gate, the sound, a held page, a fatal error,
// touch, pads, storage across reloads, settings, offline, recordings.
//   node --test tests/web/web_test.mjs      (after bash tools/web.sh)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from './serve.mjs';
import { launch, nativeGame, nativeProgram, readPgm, repo, site as siteDir, startSite } from './support.mjs';

const { devices } = createRequire(import.meta.url)('playwright-core');

const winKeys = path.join(repo, 'data', 'win.keys');
const replayFrames = [1, 100, 500, 1000, 1500, 2000];

let browser, site, server, headless;

// The headless run's screens: the title, and the winning script's frames.
function headlessScreens() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zd-web-'));
  const title = path.join(dir, 'title'), win = path.join(dir, 'win');
  execFileSync(nativeProgram, ['--headless', '--data', nativeGame, '--screens', title, '--screen-at', '0', '--frames', '0']);
  execFileSync(nativeProgram, ['--headless', '--data', nativeGame, '--keys', winKeys, '--screens', win,
                               '--screen-at', replayFrames.join(','), '--frames', '3000']);
  const screens = { title: readPgm(path.join(title, '000000.pgm')), end: readPgm(path.join(win, 'end.pgm')) };
  for (const f of replayFrames) screens[f] = readPgm(path.join(win, String(f).padStart(6, '0') + '.pgm'));
  fs.rmSync(dir, { recursive: true });
  return screens;
}

// A sprite file: 441 colours, column by column.
function readSprite(code) {
  const values = fs.readFileSync(path.join(nativeGame, `${code}.spr`), 'latin1').match(/-?\d+/g).map(Number);
  return (i, j) => values[i * 21 + j];
}
const playerSprites = { 1: readSprite(1), 2: readSprite(2) };

// Where the player stands in the 9x9 window: cell offsets from its centre.
function findPlayer(screen) {
  for (const [facing, sprite] of Object.entries(playerSprites))
    for (let dr = -4; dr <= 4; ++dr)
      for (let dc = -4; dc <= 4; ++dc) {
        const x = 150 + 21 * dc, y = 90 + 21 * dr;
        let match = true;
        for (let i = 0; i < 21 && match; ++i)
          for (let j = 0; j < 21 && match; ++j) {
            const c = sprite(i, j);
            if (c > 0 && screen[(y + j) * 320 + x + i] !== c) match = false;
          }
        if (match) return { dc, dr, facing: Number(facing) };
      }
  return null;
}

function firstDifference(a, b) {
  let count = 0, first = -1;
  for (let i = 0; i < 64000; ++i)
    if (a[i] !== b[i]) {
      if (first < 0) first = i;
      ++count;
    }
  return count ? `${count} pixels differ, the first at (${first % 320}, ${Math.floor(first / 320)})` : '';
}

// A fresh page, its console watched: every error it prints is kept.
async function open(hash, { init, device, url } = {}) {
  const context = await browser.newContext(device || { viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  // A request a reload cuts short is not the page's fault.
  page.on('requestfailed', (r) => { if (r.failure()?.errorText !== 'net::ERR_ABORTED') errors.push(`${r.url()}: ${r.failure()?.errorText}`); });
  if (init) await page.addInitScript(init);
  await page.goto(url || site + hash);
  return { page, errors, context, close: () => context.close() };
}

const frame = (page) => page.evaluate(() => window.zeltrona.frame());
const waitFrame = (page, n, timeout = 30000) =>
  page.waitForFunction((n) => window.zeltrona.frame() >= n, n, { timeout, polling: 20 });
const waitTitle = (page) => page.waitForFunction(() => window.zeltrona.titleAt !== null, null, { timeout: 10000 });
const machineScreen = async (page) => Uint8Array.from(await page.evaluate(() => window.zeltrona.screen()));

// The picture on the page's canvas, as palette indices: each of the 320x200
// pixels is read at the middle of its block and must be a colour of the
// palette; the result is, per pixel, every index of that colour.
async function canvasIndices(page) {
  const { rgb, palette } = await page.evaluate(() => {
    const view = document.getElementById('screen');
    const data = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
    const rgb = new Array(64000);
    for (let y = 0; y < 200; ++y)
      for (let x = 0; x < 320; ++x) {
        const sx = Math.floor((x + 0.5) * view.width / 320), sy = Math.floor((y + 0.5) * view.height / 200);
        const at = (sy * view.width + sx) * 4;
        rgb[y * 320 + x] = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
      }
    return { rgb, palette: window.zeltrona.palette() };
  });
  const byColour = new Map();
  const eight = (v) => Math.floor((v * 255 + 31) / 63);
  for (let i = 0; i < 256; ++i) {
    const c = (eight(palette[i * 3]) << 16) | (eight(palette[i * 3 + 1]) << 8) | eight(palette[i * 3 + 2]);
    if (!byColour.has(c)) byColour.set(c, new Set());
    byColour.get(c).add(i);
  }
  return rgb.map((c) => byColour.get(c) || new Set());
}

before(async () => {
  headless = headlessScreens();
  ({ server, url: site } = await startSite());
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.close();
});

test('#autostart shows the title picture of the headless run, with no console error', async () => {
  const { page, errors, close } = await open('#autostart');
  await waitTitle(page);
  const canvas = await canvasIndices(page);
  // The foot of the picture holds the title's hint (the help and menu keys), over the game's picture.
  const hintFrom = 190 * 320;
  let wrong = 0, first = -1;
  for (let i = 0; i < hintFrom; ++i)
    if (!canvas[i].has(headless.title[i])) {
      if (first < 0) first = i;
      ++wrong;
    }
  assert.equal(wrong, 0, `${wrong} canvas pixels are not the headless title's colours, the first at (${first % 320}, ${Math.floor(first / 320)})`);
  assert.equal(firstDifference(Uint8Array.from(await page.evaluate(() => window.zeltrona.captured(0))), headless.title), '');
  assert.equal(await frame(page), 0, 'the title waits for a key');
  assert.deepEqual(errors, []);
  await close();
});

test('the winning replay plays in real time and its screens are the headless run\'s', async () => {
  const { page, errors, close } = await open('#autostart&replay=win', {
    init: `window.addEventListener('DOMContentLoaded', () => window.zeltrona.captureAt(${JSON.stringify(replayFrames)}));`,
  });
  await page.waitForFunction(() => window.zeltrona.ended !== null, null, { timeout: 90000, polling: 200 });
  assert.equal(await page.evaluate(() => window.zeltrona.ended), 0);
  for (const f of replayFrames) {
    const screen = await page.evaluate((f) => window.zeltrona.captured(f), f);
    assert.ok(screen, `frame ${f} was captured`);
    assert.equal(firstDifference(Uint8Array.from(screen), headless[f]), '', `frame ${f}`);
  }
  assert.equal(firstDifference(await machineScreen(page), headless.end), '', 'the closing screen');
  assert.match(await page.textContent('#message'), /The game has ended/);
  assert.deepEqual(errors, []);
  await close();
});

test('a held arrow walks the player with the game\'s own key repeat; the page never scrolls', async () => {
  const { page, errors, close } = await open('#autostart');
  await waitTitle(page);
  await page.keyboard.press('Space');
  await waitFrame(page, 5);
  const start = findPlayer(await machineScreen(page));
  assert.ok(start, 'the player is in the window');
  await page.keyboard.down('ArrowRight');  // one key-down: any further steps are the game's repeats
  await page.waitForTimeout(1500);
  await page.keyboard.up('ArrowRight');
  await page.waitForTimeout(100);
  const moved = findPlayer(await machineScreen(page));
  assert.ok(moved, 'the player is still in the window');
  assert.equal(moved.facing, 2, 'faces right');
  assert.ok(moved.dc >= start.dc + 2, `walked right from column ${start.dc} to ${moved.dc}`);
  // The keypad's arrows, NumLock on (the key is a digit) and off (an arrow).
  const cdp = await page.context().newCDPSession(page);
  const numpad = (key, type) => cdp.send('Input.dispatchKeyEvent', { type, key, code: 'Numpad4', windowsVirtualKeyCode: key === '4' ? 100 : 37 });
  for (const key of ['4', 'ArrowLeft']) {
    const before = await machineScreen(page);
    await numpad(key, 'rawKeyDown');
    await page.waitForTimeout(900);
    await numpad(key, 'keyUp');
    await page.waitForTimeout(100);
    const after = await machineScreen(page);
    const to = findPlayer(after);
    // The window follows the player: walking moves the player or the picture.
    assert.ok(to && to.facing === 1 && firstDifference(before, after) !== '', `Numpad4 as ${key} walks left (${JSON.stringify(to)})`);
  }
  assert.equal(await page.evaluate(() => [window.scrollX, window.scrollY].join()), '0,0');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  assert.deepEqual(errors, []);
  await close();
});

test('a pad alone passes the gate, leaves the title and walks; the page says the sound waits for a click', async () => {
  // A pad whose buttons the test presses: the page reads pads by polling,
  // once the browser said one is there.
  const { page, errors, close } = await open('', {
    init: `{
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      const pad = { index: 0, id: 'test pad', connected: true, mapping: 'standard', axes: [0, 0, 0, 0], buttons };
      navigator.getGamepads = () => [pad];
      window.testPad = pad;
    }`,
  });
  await waitTitle(page);
  const press = (b, down) => page.evaluate(([b, down]) => { window.testPad.buttons[b].pressed = down; }, [b, down]);
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  await press(0, true);  // A opens the gate, and is not the game's
  await page.waitForSelector('#gate', { state: 'hidden' });
  await press(0, false);
  assert.ok(await page.isVisible('#sound-note'), 'the page says the sound waits for a gesture');
  await page.waitForTimeout(300);
  assert.equal(await frame(page), 0, 'still on the title');
  await press(9, true);  // Start leaves the title
  await waitFrame(page, 5);
  await press(9, false);
  const start = findPlayer(await machineScreen(page));
  await press(15, true);
  await page.waitForTimeout(1500);
  await press(15, false);
  await page.waitForTimeout(100);
  const moved = findPlayer(await machineScreen(page));
  assert.ok(start && moved && moved.dc >= start.dc + 2, `walked right from ${JSON.stringify(start)} to ${JSON.stringify(moved)}`);
  assert.deepEqual(errors, []);
  await close();
});

test('"Loading…" gives way to the gate; the gate takes its key for itself, and after it the sound runs', async () => {
  const { page, errors, close } = await open('', {
    init: `window.addEventListener('DOMContentLoaded', () => {
      const shown = (id) => !document.getElementById(id).hidden;
      const look = () => { if (shown('loading') && shown('gate')) window.bothShown = true; };
      new MutationObserver(look).observe(document.body, { attributes: true, subtree: true, attributeFilter: ['hidden'] });
      look();
    });`,
  });
  await waitTitle(page);
  assert.ok(await page.isVisible('#gate'));
  assert.ok(!(await page.isVisible('#loading')));
  assert.equal(await page.evaluate(() => window.bothShown), undefined, '"Loading…" and the gate showed together');
  assert.equal((await page.evaluate(() => window.zeltrona.audio())).state, 'none', 'no sound before a gesture');
  await page.keyboard.press('x');
  await page.waitForFunction(() => window.zeltrona.audio().started);
  assert.ok(!(await page.isVisible('#gate')));
  // The title tune plays until a key: had the gate passed its key on, the game would be running.
  let peak = 0;
  for (let i = 0; i < 20; ++i) {
    const a = await page.evaluate(() => window.zeltrona.audio());
    assert.equal(a.state, 'running');
    peak = Math.max(peak, a.peak);
    await page.waitForTimeout(50);
  }
  assert.equal(await frame(page), 0, 'the title is still waiting for its key');
  assert.ok(peak > 0.01, `the tune is heard (peak ${peak})`);
  await page.keyboard.press('Space');
  await waitFrame(page, 1);
  assert.deepEqual(errors, []);
  await close();
});

test('a hidden page holds the game and its sound, and goes on where it stopped', async () => {
  const { page, errors, close } = await open('#autostart');
  await waitTitle(page);
  await page.mouse.click(500, 300);  // a gesture: sound
  await page.keyboard.press('Space');
  await waitFrame(page, 10);
  const setHidden = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await page.waitForTimeout(100);
  const held = await frame(page);
  await page.waitForTimeout(700);
  assert.ok((await frame(page)) <= held + 1, 'no frames while hidden');
  assert.notEqual((await page.evaluate(() => window.zeltrona.audio())).state, 'running');
  await setHidden(false);
  await waitFrame(page, held + 20);
  assert.equal((await page.evaluate(() => window.zeltrona.audio())).state, 'running');
  assert.deepEqual(errors, []);
  await close();
});

test('fullscreen from the button and from Alt+Enter, the focus staying on the game', async () => {
  const { page, errors, close } = await open('#autostart');
  await waitTitle(page);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement === null);
  assert.equal(await frame(page), 0, 'Alt+Enter is not a key for the game');
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.deepEqual(errors, []);
  await close();
});

test('a fatal error is shown on the page, waits for a key, and the page says the game ended', async () => {
  // The packed data with the title tune blanked: reading it runs past its end.
  const { page: probe, close: closeProbe } = await open('#autostart');
  const files = await probe.evaluate(async () => (await (await fetch('zeltrona.js')).text()).match(/"files":\[[^\]]*\]/)[0]);
  const data = Buffer.from(await probe.evaluate(async () => Array.from(new Uint8Array(await (await fetch('zeltrona.data')).arrayBuffer()))));
  await closeProbe();
  const tune = JSON.parse(`{${files}}`).files.find((f) => f.filename === '/game/1.sng');
  data.fill(0x20, tune.start, tune.end);

  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  await page.route('**/zeltrona.data', (route) => route.fulfill({ body: data, contentType: 'application/octet-stream' }));
  await page.goto(site + '#autostart');
  await page.waitForSelector('#message', { state: 'visible' });
  const text = await page.textContent('#message');
  assert.match(text, /Input past end of file/);
  assert.match(text, /Hit any key to return to system/);
  const screen = await machineScreen(page);
  assert.notEqual(firstDifference(screen, headless.title), '', 'the message is on the screen too');
  assert.equal(await page.evaluate(() => window.zeltrona.ended), null, 'waits for a key');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.zeltrona.ended !== null);
  assert.equal(await page.evaluate(() => window.zeltrona.ended), 1);
  assert.match(await page.textContent('#message'), /The game has ended/);
  await context.close();
});

// Canvas pixels that are not the machine's own colour there: the host's
// text over the picture.
async function overlaidPixels(page) {
  const canvas = await canvasIndices(page);
  const screen = await machineScreen(page);
  let n = 0;
  for (let i = 0; i < 64000; ++i) if (!canvas[i].has(screen[i])) ++n;
  return n;
}

const still = async (page) => {
  const before = await frame(page);
  await page.waitForTimeout(400);
  return (await frame(page)) === before;
};

test('the window\'s keys work on the page: pause and help over the picture, never in the game\'s screen', async () => {
  const { page, errors, close } = await open('#autostart');
  await waitTitle(page);
  await page.keyboard.press('Space');
  await waitFrame(page, 5);
  await page.keyboard.press('Pause');
  await page.waitForTimeout(100);
  assert.ok(await still(page), 'Pause holds the game');
  const paused = await overlaidPixels(page);
  assert.ok(paused > 0, '"paused" shows over the picture');
  const screen = await machineScreen(page);
  await page.keyboard.press('F1');
  await page.waitForTimeout(100);
  assert.ok(await overlaidPixels(page) > paused, 'the help shows too');
  assert.equal(firstDifference(await machineScreen(page), screen), '', 'the game\'s screen is untouched');
  await page.keyboard.press('F1');
  await page.keyboard.press('Pause');
  const held = await frame(page);
  await waitFrame(page, held + 10);
  await page.waitForTimeout(100);
  assert.equal(await overlaidPixels(page), 0, 'nothing over the picture once both are gone');
  assert.deepEqual(errors, []);
  await close();
});

test('the menu opens over the picture, holds the game, moves with the arrows and quits the game', async () => {
  const { page, errors, close } = await open('#autostart');
  await waitTitle(page);
  await page.keyboard.press('Space');
  await waitFrame(page, 5);
  const screen = await machineScreen(page);
  await page.keyboard.press('F10');
  await page.waitForTimeout(150);
  assert.ok(await still(page), 'the menu holds the game');
  const shown = await overlaidPixels(page);
  assert.ok(shown > 2000, 'the menu\'s panel shows over the picture');
  await page.keyboard.press('ArrowDown');  // the keys move in the menu, and never reach the game
  await page.waitForTimeout(150);
  assert.ok(await still(page));
  assert.equal(firstDifference(await machineScreen(page), screen), '', 'the game\'s screen is untouched');
  await page.keyboard.press('Escape');  // back: the game goes on
  const held = await frame(page);
  await waitFrame(page, held + 10);
  assert.equal(await page.evaluate(() => window.zeltrona.ended), null, 'Esc left the menu, not the game');
  await page.keyboard.press('F10');
  await page.waitForTimeout(150);
  await page.keyboard.press('ArrowUp');  // round to the last item: quit
  await page.waitForTimeout(100);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.zeltrona.ended !== null);
  assert.equal(await page.evaluate(() => window.zeltrona.ended), 0);
  assert.deepEqual(errors, []);
  await close();
});

test('F5 saves and F9 loads back to the same screen, rewind returns to an earlier identical screen, and no key reloads the page', async () => {
  const { page, errors, close } = await open('#autostart', {
    init: `window.addEventListener('DOMContentLoaded', () => window.zeltrona.captureAt(Array.from({ length: 600 }, (_, i) => i + 1)));`,
  });
  await waitTitle(page);
  await page.evaluate(() => { window.stillThisPage = true; });
  await page.keyboard.press('Space');
  await waitFrame(page, 5);
  const start = findPlayer(await machineScreen(page));
  assert.ok(start, 'the player is in the window');

  await page.keyboard.press('Pause');
  await page.waitForTimeout(100);
  const saved = await machineScreen(page);
  await page.keyboard.press('F5');
  await page.keyboard.press('Pause');
  await page.keyboard.down('ArrowRight');
  await page.waitForTimeout(1200);
  await page.keyboard.up('ArrowRight');
  await page.keyboard.press('Pause');
  await page.waitForTimeout(100);
  assert.notEqual(firstDifference(await machineScreen(page), saved), '', 'the game went on after the save');
  await page.keyboard.press('F9');
  await page.waitForTimeout(200);
  assert.equal(firstDifference(await machineScreen(page), saved), '', 'loaded back to the saved screen');
  await page.evaluate(() => window.zeltrona.forgetCaptures());  // frames from here on are played anew
  await page.keyboard.press('Pause');

  await page.keyboard.down('ArrowRight');
  await page.waitForTimeout(1200);
  await page.keyboard.up('ArrowRight');
  const walked = findPlayer(await machineScreen(page));
  assert.ok(walked && walked.dc >= start.dc + 2, `walked right from ${JSON.stringify(start)} to ${JSON.stringify(walked)}`);
  const walkedTo = await page.evaluate(() => window.zeltrona.gameFrame());
  await page.keyboard.down('Backspace');
  await page.waitForTimeout(600);
  await page.keyboard.up('Backspace');
  await page.keyboard.press('Pause');
  await page.waitForTimeout(100);
  const back = await page.evaluate(() => window.zeltrona.gameFrame());
  assert.ok(back < walkedTo - 10, `rewound from frame ${walkedTo} to ${back}`);
  const earlier = await page.evaluate((f) => window.zeltrona.captured(f), back);
  assert.ok(earlier, `frame ${back} was seen before`);
  assert.equal(firstDifference(await machineScreen(page), Uint8Array.from(earlier)), '', `the screen of frame ${back} as first played`);

  // Function keys never reach the browser, the focus on the page's buttons too.
  await page.focus('#menu-button');
  await page.keyboard.press('F5');
  await page.keyboard.press('F9');
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.stillThisPage), true, 'the page was not reloaded');
  assert.deepEqual(errors, []);
  await close();
});

// ---------------------------------------------------------------- touch

// Touches through the browser's own input, as a phone's screen gives them.
async function touchscreen(context, page) {
  const cdp = await context.newCDPSession(page);
  const centre = async (selector) => {
    const b = await page.locator(selector).boundingBox();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  };
  return {
    centre,
    // The fingers now down, as [x, y] pairs; none lifts them all.
    async touch(points) {
      const type = points.length === 0 ? 'touchEnd' : 'touchStart';
      await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
    },
    async move(points) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
    },
    async tap(x, y) {
      await this.touch([[x, y]]);
      await this.touch([]);
    },
  };
}

test('on a phone: a tap passes the gate and one leaves the title, the thumbs walk and jump at once, the game\'s menu answers taps, and a swipe leaves nothing', async () => {
  const { page, errors, context, close } = await open('', { device: devices['Pixel 5 landscape'] });
  await waitTitle(page);
  await page.evaluate(() => { window.stillThisPage = true; });
  assert.ok(await page.isVisible('[data-action=jump]'), 'the controls show on a touch screen');
  const t = await touchscreen(context, page);
  const screen = await t.centre('#screen');
  await t.tap(screen.x, screen.y);
  await page.waitForSelector('#gate', { state: 'hidden' });
  assert.equal(await frame(page), 0, 'the gate\'s tap is not the game\'s');
  await t.tap(screen.x, screen.y);
  await waitFrame(page, 5);
  const start = findPlayer(await machineScreen(page));
  assert.ok(start, 'the player is in the window');

  const right = await t.centre('[data-action=right]'), jump = await t.centre('[data-action=jump]');
  await t.touch([[right.x, right.y]]);
  await page.waitForTimeout(700);
  await t.touch([[right.x, right.y], [jump.x, jump.y]]);  // and jump, still walking
  let highest = start.dr;
  for (let i = 0; i < 8; ++i) {
    await page.waitForTimeout(60);
    const p = findPlayer(await machineScreen(page));
    if (p) highest = Math.min(highest, p.dr);
  }
  await t.touch([]);
  await page.waitForTimeout(100);
  const moved = findPlayer(await machineScreen(page));
  assert.ok(highest < start.dr, `jumped from row ${start.dr} (highest ${highest})`);
  assert.ok(moved && moved.dc >= start.dc + 1, `walked right from ${JSON.stringify(start)} to ${JSON.stringify(moved)}`);

  // The menu button opens the game's menu; a tap low on the picture moves in it, the button goes back.
  const menu = await t.centre('[data-action=menu]');
  await t.tap(menu.x, menu.y);
  await page.waitForFunction(() => Module._zd_menu_open() === 1);
  const inMenu = await canvasIndices(page);
  const box = await page.locator('#screen').boundingBox();
  await t.tap(box.x + box.width / 2, box.y + box.height * 0.9);
  await page.waitForTimeout(150);
  const moved2 = await canvasIndices(page);
  assert.ok(inMenu.some((c, i) => ![...c].some((v) => moved2[i].has(v))), 'the tap moved in the menu');
  await t.tap(menu.x, menu.y);
  await page.waitForFunction(() => Module._zd_menu_open() === 0);

  // A swipe from the left edge, and a pull down from the top: the page stays as it is.
  const url = page.url();
  await t.touch([[2, 150]]);
  for (let x = 20; x <= 400; x += 60) await t.move([[x, 150]]);
  await t.touch([]);
  await t.touch([[300, 5]]);
  for (let y = 40; y <= 300; y += 60) await t.move([[300, y]]);
  await t.touch([]);
  await page.waitForTimeout(300);
  assert.equal(page.url(), url);
  assert.equal(await page.evaluate(() => window.stillThisPage), true, 'the page was not left or reloaded');
  assert.equal(await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale].join()), '0,0,1');
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).touchAction), 'none');
  assert.deepEqual(errors, []);
  await close();
});

test('a desktop shows no touch controls, and Tab reaches the page\'s buttons', async () => {
  const { page, errors, close } = await open('#autostart');
  await waitTitle(page);
  assert.ok(!(await page.isVisible('#touch')));
  await page.focus('#screen');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-button');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#panel', { state: 'visible' });
  await page.keyboard.press('Escape');
  await page.waitForSelector('#panel', { state: 'hidden' });
  await page.waitForFunction(() => document.activeElement.id === 'screen');  // back to the game
  assert.deepEqual(errors, []);
  await close();
});

// ---------------------------------------------------------------- storage

test('a quicksave survives a reload and loads back to the same screen', async () => {
  const { page, errors, close } = await open('#autostart');
  await waitTitle(page);
  await page.keyboard.press('Space');
  await waitFrame(page, 5);
  await page.keyboard.down('ArrowRight');
  await page.waitForTimeout(800);
  await page.keyboard.up('ArrowRight');
  await page.keyboard.press('Pause');
  await page.waitForTimeout(100);
  const saved = await machineScreen(page);
  const stored = await page.evaluate(() => window.zeltrona.stored());
  await page.keyboard.press('F5');
  await page.waitForFunction((n) => window.zeltrona.stored() > n, stored);
  page.on('dialog', (d) => d.accept());  // leaving a game asks first
  await page.reload();
  await waitTitle(page);
  await page.keyboard.press('F9');
  await page.waitForFunction(() => window.zeltrona.gameFrame() > 0);
  await page.keyboard.press('Pause');
  await page.waitForTimeout(100);
  assert.equal(firstDifference(await machineScreen(page), saved), '', 'loaded back to the saved screen');
  assert.deepEqual(errors, []);
  await close();
});

test('settings from the menu are kept across a reload: volume, mute, square pixels, a key', async () => {
  const { page, errors, close } = await open('#autostart');
  await waitTitle(page);
  await page.click('#menu-button');
  await page.waitForSelector('#panel', { state: 'visible' });
  await page.locator('#set-volume').fill('40');
  await page.locator('#set-volume').dispatchEvent('change');
  await page.check('#set-mute');
  await page.check('#set-square-pixels');
  await page.check('#set-pause-unfocused');
  await page.selectOption('#set-speed', '50');
  await page.click('#keys div:nth-child(3) button');  // jump
  await page.keyboard.press('KeyW');
  await page.waitForFunction(() => document.querySelector('#keys div:nth-child(3) button').textContent === 'W');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#panel', { state: 'hidden' });
  await page.waitForTimeout(300);  // stored
  await page.reload();
  await waitTitle(page);
  const text = await page.evaluate(() => Module.UTF8ToString(Module._zd_settings_text()));
  for (const line of [/^volume = 40\b/m, /^mute = yes\b/m, /^square-pixels = yes\b/m, /^pause-unfocused = yes\b/m, /^speed = 50\b/m, /^key\.jump = W\b/m])
    assert.match(text, line);
  const { width, height } = await page.locator('#screen').boundingBox();
  assert.ok(Math.abs(width / height - 1.6) < 0.01, `square pixels: ${width}x${height}`);
  await page.keyboard.press('Space');
  await waitFrame(page, 5);
  const start = findPlayer(await machineScreen(page));
  await page.keyboard.down('KeyW');
  await page.waitForTimeout(120);
  const up = findPlayer(await machineScreen(page));
  await page.keyboard.up('KeyW');
  assert.ok(start && up && up.dr < start.dr, `W jumps: from ${JSON.stringify(start)} to ${JSON.stringify(up)}`);
  // Paused while the page is not in front, as asked.
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.waitForTimeout(100);
  assert.ok(await still(page), 'held while unfocused');
  assert.ok(await page.isVisible('#held'));
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  const held = await frame(page);
  await waitFrame(page, held + 10);
  assert.deepEqual(errors, []);
  await close();
});

test('after one load the page plays with the network off', async () => {
  const { page, errors, context, close } = await open('#autostart');
  await waitTitle(page);
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (;;) {
      const kept = await (await caches.open('zeltrona')).keys();
      if (kept.length >= 16) return;
      await new Promise((r) => setTimeout(r, 50));
    }
  });
  await context.setOffline(true);
  await page.reload();
  await waitTitle(page);
  await page.keyboard.press('Space');
  await waitFrame(page, 20);
  assert.equal(firstDifference(Uint8Array.from(await page.evaluate(() => window.zeltrona.captured(0))), headless.title), '');
  assert.deepEqual(errors.filter((e) => !/ERR_INTERNET_DISCONNECTED/.test(e)), []);
  await close();
});

test('a recording downloaded from the page replays headless to the same screen, and picked on the page as a replay', async () => {
  // The frame to look at after the page loads anew, from this tab's storage.
  const { page, errors, close } = await open('#autostart', {
    init: `window.addEventListener('DOMContentLoaded', () => {
      const at = sessionStorage.getItem('test-capture-at');
      if (at) window.zeltrona.captureAt([Number(at)]);
    });`,
  });
  await waitTitle(page);
  await page.keyboard.press('Space');
  await waitFrame(page, 5);
  await page.keyboard.down('ArrowRight');
  await page.waitForTimeout(900);
  await page.keyboard.up('ArrowRight');
  await page.keyboard.press('ArrowUp');
  await page.waitForTimeout(400);
  await page.click('#menu-button');  // the menu holds the game
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('[data-do=record]')]);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zd-web-rec-'));
  const keys = path.join(dir, 'recording.keys');
  await download.saveAs(keys);
  const screen = await machineScreen(page);
  const text = fs.readFileSync(keys, 'utf8');
  const frames = Number(/(\d+) frames?\b/.exec(text)[1]);
  assert.equal(frames, await page.evaluate(() => window.zeltrona.gameFrame()));
  execFileSync(nativeProgram, ['--headless', '--data', nativeGame, '--keys', keys, '--frames', String(frames), '--screens', dir,
                               '--screen-at', String(frames)]);
  const last = readPgm(path.join(dir, String(frames).padStart(6, '0') + '.pgm'));
  assert.equal(firstDifference(screen, last), '', 'the headless run ends on the page\'s screen');

  // The same script picked in the menu: the page plays it from the title.
  await page.evaluate((f) => sessionStorage.setItem('test-capture-at', f), frames);
  page.on('dialog', (d) => d.accept());  // "Leave this game...?"
  await Promise.all([page.waitForNavigation(), page.setInputFiles('#pick', keys)]);
  await page.waitForFunction((f) => window.zeltrona.captured(f) !== null, frames, { timeout: 20000 });
  assert.match(page.url(), /replay=picked/);
  const replayed = Uint8Array.from(await page.evaluate((f) => window.zeltrona.captured(f), frames));
  assert.equal(firstDifference(replayed, last), '', 'the replay on the page reaches the same screen');
  fs.rmSync(dir, { recursive: true });
  assert.deepEqual(errors, []);
  await close();
});

test('served from a folder of the site, the page plays and keeps itself there', async () => {
  const parent = await serve(path.dirname(siteDir));
  const { page, errors, close } = await open('', { url: `http://127.0.0.1:${parent.address().port}/${path.basename(siteDir)}/#autostart` });
  await waitTitle(page);
  const scope = await page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
  assert.match(scope, new RegExp(`/${path.basename(siteDir)}/$`));
  assert.deepEqual(errors, []);
  await close();
  parent.close();
});

test('opened as a file, the page says how to serve it', async () => {
  const { page, close } = await open('', { url: 'file://' + path.join(siteDir, 'index.html') });
  await page.waitForSelector('#message', { state: 'visible' });
  assert.match(await page.textContent('#message'), /python3 -m http.server/);
  assert.ok(!(await page.isVisible('#loading')));
  await close();
});
