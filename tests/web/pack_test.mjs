// Level packs on the page: one served beside it and named by #pack=NAME,
// with #level=N, and one picked with the button (as a drop is), each
// playing its level as the headless run plays it; a pack that is not there
// is said in one line.
//   node --test tests/web/pack_test.mjs      (after bash tools/web.sh)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { buildDir, launch, nativeGame, nativeProgram, readPgm, repo, site as siteDir, startSite } from './support.mjs';

const zdtool = path.join(buildDir, 'native', 'tools', 'zdtool', 'zdtool');
const winKeys = path.join(repo, 'data', 'win.keys');
const served = path.join(siteDir, 'zd-test-pack.zip');
let browser, site, server, work, nightOnly, headless;

// A level of its own: ground under the player, a prize a few steps right.
function nightLevel(dir) {
  fs.mkdirSync(dir, { recursive: true });
  const pln = [], obj = [];
  for (let col = 0; col < 201; ++col) {
    pln.push(Array(9).fill(0).join(','));
    obj.push([0, 0, 0, 0, 0, col === 2 ? 2 : col === 6 ? 7 : 0, 5, 0, 0].join(','));
  }
  fs.writeFileSync(path.join(dir, '1.pln'), pln.join('\r\n') + '\r\n');
  fs.writeFileSync(path.join(dir, '1.obj'), obj.join('\r\n') + '\r\n');
}

function makePack(dir, manifest) {
  fs.mkdirSync(dir, { recursive: true });
  for (const f of fs.readdirSync(nativeGame)) fs.copyFileSync(path.join(nativeGame, f), path.join(dir, f));
  nightLevel(path.join(dir, 'night'));
  fs.writeFileSync(path.join(dir, 'pack.txt'), 'name: Test\nauthor: the tests\nlicence: CC0-1.0\n' + manifest);
  const zip = dir + '.zip';
  execFileSync(zdtool, ['pack', 'build', dir, zip]);
  return zip;
}

// The headless run of the night level with the winning script's keys.
function headlessNight(zip, level) {
  const shots = path.join(work, `shots-${level}`);
  const trace = path.join(work, `trace-${level}`);
  execFileSync(nativeProgram, ['--headless', zip, '--level', String(level), '--keys', winKeys, '--frames', '3000',
                               '--trace', trace, '--screens', shots, '--screen-at', '1']);
  const last = JSON.parse(fs.readFileSync(trace, 'utf8').trim().split('\n').pop());
  return { frames: last.frame, first: readPgm(path.join(shots, '000001.pgm')), end: readPgm(path.join(shots, 'end.pgm')) };
}

function same(a, b) {
  for (let i = 0; i < 64000; ++i) if (a[i] !== b[i]) return `pixel (${i % 320}, ${Math.floor(i / 320)}) differs`;
  return '';
}

async function open(hash) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(() => window.addEventListener('DOMContentLoaded', () => window.zeltrona.captureAt([1])));
  await page.goto(site + hash);
  return { page, errors, close: () => context.close() };
}

async function expectNight(page, expected) {
  await page.waitForFunction(() => window.zeltrona.ended !== null, null, { timeout: 60000, polling: 200 });
  assert.equal(await page.evaluate(() => window.zeltrona.ended), 0);
  assert.equal(await page.evaluate(() => window.zeltrona.frame()), expected.frames);
  assert.equal(same(Uint8Array.from(await page.evaluate(() => window.zeltrona.captured(1))), expected.first), '', 'frame 1');
  assert.equal(same(Uint8Array.from(await page.evaluate(() => window.zeltrona.screen())), expected.end), '', 'the closing screen');
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'zd-web-pack-'));
  fs.copyFileSync(makePack(path.join(work, 'two'), 'level: . The ruins\nlevel: night By night\n'), served);
  nightOnly = makePack(path.join(work, 'one'), 'level: night By night\n');
  headless = headlessNight(served, 2);
  assert.deepEqual(headlessNight(nightOnly, 1), headless, 'the night level plays alike from either pack');
  ({ server, url: site } = await startSite());
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(served, { force: true });
  fs.rmSync(work, { recursive: true, force: true });
});

test('#pack=NAME plays a pack served beside the page, #level=N its level N', async () => {
  const { page, errors, close } = await open('#autostart&replay=win&pack=zd-test-pack&level=2');
  await expectNight(page, headless);
  assert.deepEqual(errors, []);
  await close();
});

test('a pack picked with the button plays at once, with the page\'s other settings', async () => {
  const { page, errors, close } = await open('#autostart&replay=win');
  await page.waitForFunction(() => window.zeltrona.titleAt !== null, null, { timeout: 10000 });
  await Promise.all([page.waitForEvent('load'), page.setInputFiles('#pack-file', nightOnly)]);
  assert.match(page.url(), /#autostart&replay=win&pack=dropped$/);
  await expectNight(page, headless);
  assert.deepEqual(errors, []);
  await close();
});

test('a pack that is not there is said in one line', async () => {
  const { page, close } = await open('#autostart&pack=nowhere');
  await page.waitForFunction(() => window.zeltrona.ended !== null, null, { timeout: 10000, polling: 100 });
  assert.equal(await page.evaluate(() => window.zeltrona.ended), 2);
  assert.match(await page.textContent('#message'), /pack \/packs\/nowhere\.zip: No such file or directory/);
  await close();
});
