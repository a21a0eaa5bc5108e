// The page's budgets, measured in the system's headless Chromium:
//   what the page transfers (gzip, as the server sends it), the time from
//   the page starting to load to the first title picture, and the frame
//   pace over 20 s of play with no key and of the winning replay, their
//   sound running, with the main thread's busy share beside; the CPU the
//   browser's renderer and GPU processes use over 10 s on the title (its
//   tune playing) and in play, beside a floor page measured in the same
//   run (one 320x200 canvas shown at 960x720 with sharp pixels, its whole
//   picture put anew every animation frame); and the sound through ten
//   60 ms stalls of the page's thread.
//   node tests/web/measure.mjs [--loads N] [--seconds S]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { launch, site, startSite } from './support.mjs';

const arg = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const loads = arg('--loads', 5);
const seconds = arg('--seconds', 20);

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const quantile = (v, q) => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.floor(q * v.length))];

const { server, url } = await startSite();
const browser = await launch();

// The files, each gzip -9: what any compressing server would send.
let files = 0, filesGzip = 0;
for (const f of fs.readdirSync(site)) {
  const body = fs.readFileSync(path.join(site, f));
  files += body.length;
  filesGzip += zlib.gzipSync(body, { level: 9 }).length;
}

const titles = [], painted = [];
let transferred = 0, requests = 0;
for (let i = 0; i < loads; ++i) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  let bytes = 0, count = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; ++count; });
  await page.goto(url + '#autostart');
  await page.waitForFunction(() => window.zeltrona.titlePaintedAt !== null, null, { timeout: 10000 });
  await page.waitForTimeout(500);
  titles.push(await page.evaluate(() => window.zeltrona.titleAt));
  painted.push(await page.evaluate(() => window.zeltrona.titlePaintedAt));
  transferred = bytes;
  requests = count;
  await context.close();
}

// CPU time of the browser's renderer and GPU processes, in seconds, from
// /proc (the browser is a child of this program).
const clockTicks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;
function browserCpu() {
  const root = process.pid;  // the browser is this program's child
  const parents = new Map(), kinds = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(pid), { ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / clockTicks });
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (/--type=(renderer|gpu-process)/.test(cmd)) kinds.set(Number(pid), true);
    } catch {}
  }
  const under = (pid) => { for (let p = pid; p > 1; p = parents.get(p)?.ppid ?? 0) if (p === root) return true; return false; };
  let total = 0;
  for (const [pid] of kinds) if (under(pid)) total += parents.get(pid).cpu;
  return total;
}
// The share of a core they used over `ms`.
async function cpuShare(page, ms) {
  const c0 = browserCpu(), t0 = performance.now();
  await page.waitForTimeout(ms);
  return (browserCpu() - c0) / ((performance.now() - t0) / 1000);
}

// Ten stalls of the page's thread, 60 ms each, with time between.
// The speaker's counts: asked for, then read once it answered.
async function audioNow(page) {
  await page.evaluate(() => window.zeltrona.audio());
  await page.waitForTimeout(100);
  return page.evaluate(() => window.zeltrona.audio());
}
async function stalls(page) {
  const before = await audioNow(page);
  for (let i = 0; i < 10; ++i) {
    await page.evaluate(() => { const end = performance.now() + 60; while (performance.now() < end); });
    await page.waitForTimeout(250);
  }
  const after = await audioNow(page);
  return { state: after.state, short: after.short - before.short, lateTones: after.lateTones - before.lateTones,
           tones: after.tones - before.tones };
}

const floorPage = `<!doctype html><body style="margin:0;background:#000">
<canvas width="320" height="200" style="width:960px;height:720px;image-rendering:pixelated"></canvas>
<script>
const ctx = document.querySelector('canvas').getContext('2d');
const image = ctx.createImageData(320, 200);
const pixels = new Uint32Array(image.data.buffer);
let n = 0;
(function draw() {
  ++n;
  for (let i = 0; i < pixels.length; ++i) pixels[i] = 0xff000000 | ((i + n) & 0xff) * 0x010101;
  ctx.putImageData(image, 0, 0);
  requestAnimationFrame(draw);
})();
</script>`;
async function floorCost() {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  await page.setContent(floorPage);
  await page.waitForTimeout(1000);
  const cpu = await cpuShare(page, 10000);
  await context.close();
  return cpu;
}

// The main thread's busy share (Chromium's task time) over `ms`.
async function busy(page, cdp, ms) {
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const t0 = await task(), w0 = performance.now();
  await page.waitForTimeout(ms);
  return (await task() - t0) / ((performance.now() - w0) / 1000);
}

// `seconds` of frames: the winning replay with its sound, or play with no key
// after the title (no effects sound then).
// A page whose service worker has kept the site: what its install costs
// once is not play.
async function keptPage(context) {
  const page = await context.newPage();
  await page.goto(url + '#autostart');
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    while ((await (await caches.open('zeltrona')).keys()).length < 16) await new Promise((r) => setTimeout(r, 50));
  });
  await page.goto('about:blank');
  return page;
}

async function pace(hash) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await keptPage(context);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(url + hash);
  await page.waitForFunction(() => window.zeltrona.titleAt !== null);
  await page.mouse.click(500, 300);  // a gesture: the sound runs
  await page.mouse.move(1000, 10);   // and the pointer off the picture
  let title = null, titleCpu = null, titleStalls = null;
  if (!hash.includes('replay')) {
    await page.waitForFunction(() => window.zeltrona.audio().started);
    await page.waitForTimeout(500);
    [title, titleCpu] = await Promise.all([busy(page, cdp, 10000), cpuShare(page, 10000)]);  // the title tune playing
    titleStalls = await stalls(page);
    await page.keyboard.press('Space');
  }
  await page.waitForFunction(() => window.zeltrona.frame() > 0);
  const [play, playCpu] = await Promise.all([busy(page, cdp, (seconds + 1) * 1000), cpuShare(page, 10000)]);

  const starts = await page.evaluate(() => window.zeltrona.frameStarts());
  const sound = await audioNow(page);
  const lateWakes = await page.evaluate(() => window.zeltrona.lateWakes());
  await context.close();
  const from = starts.filter((t) => t >= starts[0] + 500 && t <= starts[0] + 500 + seconds * 1000);
  return { lengths: from.slice(1).map((t, i) => t - from[i]), sound, lateWakes, title, play, titleCpu, playCpu, titleStalls };
}
// Stalls while the winning replay's first effects sound.
async function replayStalls() {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await keptPage(context);
  await page.goto(url + '#autostart&replay=win');
  await page.waitForFunction(() => window.zeltrona.titleAt !== null);
  await page.mouse.click(500, 300);
  await page.waitForFunction(() => window.zeltrona.frame() > 0);
  const result = await stalls(page);
  await context.close();
  return result;
}

const floor = await floorCost();
const replay = await pace('#autostart&replay=win');
const idle = await pace('#autostart');
replay.playStalls = await replayStalls();
await browser.close();
server.close();

const period = 1000 / 70;
const kb = (b) => (b / 1024).toFixed(1) + ' KB';

console.log(`files in ${site}: ${kb(files)}, ${kb(filesGzip)} with gzip -9`);
console.log(`transferred by one load (gzip from the server, ${requests} requests): ${kb(transferred)}   budget 600 KB`);
console.log(`first title picture after the page starts loading, ${loads} loads: drawn median ${median(titles).toFixed(0)} ms ` +
            `(max ${Math.max(...titles).toFixed(0)}), painted median ${median(painted).toFixed(0)} ms (max ${Math.max(...painted).toFixed(0)})   budget 1000 ms`);
for (const [name, run] of [['play with no key', idle], ['the winning replay', replay]]) {
  const { lengths } = run;
  const med = median(lengths);
  console.log(`frame length over ${seconds} s of ${name} (${lengths.length} frames): median ${med.toFixed(3)} ms, ` +
              `${((med / period - 1) * 100).toFixed(2)} % from 1/70 s (${period.toFixed(3)} ms)   budget 1 %`);
  console.log(`  1 % / 99 %: ${quantile(lengths, 0.01).toFixed(3)} / ${quantile(lengths, 0.99).toFixed(3)} ms, ` +
              `mean ${(lengths.reduce((a, b) => a + b, 0) / lengths.length).toFixed(3)} ms, longest ${Math.max(...lengths).toFixed(3)} ms`);
  console.log(`  waits that woke over a tone tick late: ${run.lateWakes}; sound ${run.sound.state}, ` +
              `tones that started late: ${run.sound.lateTones}, audio blocks short of samples: ${run.sound.short}`);
  console.log(`  the page's main thread busy: ${run.title === null ? '' : `${(run.title * 100).toFixed(1)} % on the title (tune playing), `}` +
              `${(run.play * 100).toFixed(1)} % in play`);
}

const pct = (v) => (v * 100).toFixed(1) + ' %';
console.log(`renderer + GPU processes' CPU over 10 s: the floor page ${pct(floor)}`);
console.log(`  the title (tune playing) ${pct(idle.titleCpu)} = ${(idle.titleCpu / floor).toFixed(2)}x the floor   budget 0.25x`);
console.log(`  play with no key ${pct(idle.playCpu)} = ${(idle.playCpu / floor).toFixed(2)}x the floor   budget 1x`);
console.log(`  the winning replay ${pct(replay.playCpu)} = ${(replay.playCpu / floor).toFixed(2)}x the floor   budget 1x`);
for (const [name, a] of [['the title tune', idle.titleStalls], ['the winning replay', replay.playStalls]])
  console.log(`ten 60 ms stalls of the page's thread during ${name} (${a.tones} tones): audio blocks short ${a.short}, tones late ${a.lateTones}   budget 0 and 0`);
