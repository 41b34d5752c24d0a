// The rows of scripts/bench measured in headless Chromium: each row times
// the site served at --site (scripts/web --build, a server of the caller's)
// against the native qrb, in turn, and checks what it measured. One line of
// JSON per row on stdout: { id, ours, theirs, problem } with the medians in
// ms ("problem" empty when the row measured and checked clean). A row is a
// function of the browser and the settings (site, qrb, ten, hour, repeat,
// work) that opens its own pages.
//
//   node bench/web_bench.mjs --site URL --qrb NATIVE_QRB --ten TEN.qrb --hour HOUR.qrb --repeat N --work DIR
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { decodeDifference } from '../tests/web/support/sounds.mjs';
import { pageOpenRow } from './web_page_open.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
// Playwright's library as tests/web installs it (npm ci there).
const { chromium } = createRequire(join(ROOT, 'tests/web/package.json'))('playwright-core');

const { values: opts } = parseArgs({
  options: {
    site: { type: 'string' }, qrb: { type: 'string' }, ten: { type: 'string' }, hour: { type: 'string' },
    repeat: { type: 'string', default: '3' }, work: { type: 'string' },
    chromium: { type: 'string', default: process.env.QRB_CHROMIUM || '/usr/bin/chromium' },
  },
});
for (const name of ['site', 'qrb', 'ten', 'work']) {
  if (!opts[name]) {
    console.error(`web_bench: --${name} is needed`);
    process.exit(2);
  }
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

// The native command's wall time in ms; throws when it fails.
function timedNative(qrb, args) {
  const started = process.hrtime.bigint();
  const r = spawnSync(qrb, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  if (r.status !== 0) throw new Error(`native qrb ${args[0]} failed: ${String(r.stderr).trim() || r.signal}`);
  return ms;
}

// The engine's decode of the ten minutes, from run() to its resolving with
// the WAV, against the native qrb decode of the same file in one pass
// (--jobs 1: the engine has no threads, so both decode on one core), in turn;
// the engine's samples must be the native ones within one unit.
async function engineDecodeRow(browser, { site, qrb, ten, repeat, work }) {
  const page = await browser.newPage();
  try {
    const inputs = new URL('bench-input/', site).href;
    await page.route(`${inputs}*`, (route) => route.fulfill({ status: 200, body: readFileSync(ten) }));
    await page.goto(new URL('qrb.js', site).href);
    await page.evaluate(async () => {
      const { load } = await import('/qrb.js');
      window.qrbEngine = await load();
    });
    const nativeWav = join(work, 'ten-native.wav');
    const ours = [];
    const theirs = [];
    for (let k = 0; k < repeat; ++k) {
      const run = await page.evaluate(async (url) => {
        const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
        const started = performance.now();
        const r = await window.qrbEngine.run(['decode', 'ten.qrb', '-o', 'ten.wav'], { 'ten.qrb': bytes });
        const ms = performance.now() - started;
        window.qrbDecoded = r.files['ten.wav'];
        return { ms, code: r.code, stderr: r.stderr, bytes: r.files['ten.wav'] ? r.files['ten.wav'].length : 0 };
      }, `${inputs}ten.qrb`);
      if (run.code !== 0 || !run.bytes) throw new Error(`the engine's decode failed: ${run.stderr.trim()}`);
      ours.push(run.ms);
      theirs.push(timedNative(qrb, ['decode', '--jobs', '1', ten, '-o', nativeWav]));
    }
    // The engine's last decode, out of the page, for the check.
    const text = await page.evaluate(() => {
      const b = window.qrbDecoded;
      let s = '';
      for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode(...b.subarray(i, i + 0x8000));
      return btoa(s);
    });
    const why = decodeDifference(new Uint8Array(readFileSync(nativeWav)), new Uint8Array(Buffer.from(text, 'base64')));
    rmSync(nativeWav, { force: true });
    return { ours: median(ours), theirs: median(theirs), problem: why ? `check: the engine's decode: ${why}` : '' };
  } finally {
    await page.close();
  }
}

const ROWS = [
  { id: 'web-decode', measure: engineDecodeRow },
  { id: 'web-page-open', measure: pageOpenRow },
];

mkdirSync(opts.work, { recursive: true });
const browser = await chromium.launch({
  executablePath: opts.chromium,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const settings = { ...opts, repeat: Number(opts.repeat) };
  for (const row of ROWS) {
    let line;
    try {
      line = { id: row.id, ...(await row.measure(browser, settings)) };
    } catch (e) {
      line = { id: row.id, ours: null, theirs: null, problem: String(e.message || e).split('\n')[0] };
    }
    console.log(JSON.stringify(line));
  }
} finally {
  await browser.close();
}
