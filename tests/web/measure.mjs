// The page's budgets, measured in the system's headless Chromium:
//   what the page transfers (gzip, as the server sends it), the time from
//   the page starting to load to the first title picture, and the frame
//   pace over 20 s of play with no key and of the winning replay, their
//   sound running, with the main thread's busy share beside.
//   node tests/web/measure.mjs [--loads N] [--seconds S]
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

// The main thread's busy share (Chromium's task time) over `ms`.
async function busy(page, cdp, ms) {
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const t0 = await task(), w0 = performance.now();
  await page.waitForTimeout(ms);
  return (await task() - t0) / ((performance.now() - w0) / 1000);
}

// `seconds` of frames: the winning replay with its sound, or play with no key
// after the title (no effects sound then).
async function pace(hash) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(url + hash);
  await page.waitForFunction(() => window.zeltrona.titleAt !== null);
  await page.mouse.click(500, 300);  // a gesture: the sound runs
  let title = null;
  if (!hash.includes('replay')) {
    await page.waitForFunction(() => window.zeltrona.audio().started);
    title = await busy(page, cdp, 3000);  // the title tune playing
    await page.keyboard.press('Space');
  }
  await page.waitForFunction(() => window.zeltrona.frame() > 0);
  const play = await busy(page, cdp, (seconds + 1) * 1000);
  const starts = await page.evaluate(() => window.zeltrona.frameStarts());
  const sound = await page.evaluate(() => window.zeltrona.audio());
  const lateWakes = await page.evaluate(() => window.zeltrona.lateWakes());
  await context.close();
  const from = starts.filter((t) => t >= starts[0] + 500 && t <= starts[0] + 500 + seconds * 1000);
  return { lengths: from.slice(1).map((t, i) => t - from[i]), sound, lateWakes, title, play };
}
const replay = await pace('#autostart&replay=win');
const idle = await pace('#autostart');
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
