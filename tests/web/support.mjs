// What the browser test and the budget measurement share: where the build
// is, the system's Chromium, and the page served on 127.0.0.1.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serve } from './serve.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = path.resolve(process.env.ZD_WEB_DIR || path.join(repo, 'build-web'));
export const site = path.join(buildDir, 'site');
export const nativeGame = path.join(buildDir, 'native', 'game');
export const nativeProgram = path.join(buildDir, 'native', 'app', 'zeltrona');

// The browser on PATH (or ZD_CHROMIUM): the system's, never one of our own.
export function findChromium() {
  if (process.env.ZD_CHROMIUM) return process.env.ZD_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (apt-get install chromium, or set ZD_CHROMIUM)');
}

export async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--autoplay-policy=user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: findChromium(), args, headless: true });
}

export async function startSite() {
  if (!fs.existsSync(path.join(site, 'zeltrona.wasm'))) throw new Error(`no page in ${site}: run bash tools/web.sh`);
  const server = await serve(site);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// A PGM screen of the headless run: 64000 palette indices.
export function readPgm(file) {
  const bytes = fs.readFileSync(file);
  const header = 'P5\n320 200\n255\n';
  if (bytes.subarray(0, header.length).toString('latin1') !== header) throw new Error(`${file}: not a screen`);
  return bytes.subarray(header.length);
}
