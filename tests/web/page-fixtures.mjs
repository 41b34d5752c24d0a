// What the page's tests share: the sounds the native qrb (QRB_NATIVE) makes
// for them, the page opened on a file through its file picker, and the
// page's own readings (the view's scale, the playhead's time).
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect } from '@playwright/test';
import { runNative } from './support/native.mjs';
import { damaged, noiseBursts } from './support/sounds.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const SHOTS = path.resolve(here, '../../build/web');

export const RATE = 44100;
// The fixture's anchors, each at the onset of a burst of noise.
export const ANCHORS = [
  { ms: 130, label: 'intro' },
  { ms: 1240, label: 'verse' },
  { ms: 2350, label: 'last bar' },
];
export const LONG_SECONDS = 75;

// The native qrb's run that must succeed: its output file's bytes.
export async function nativeOutput(args, files, output) {
  const r = await runNative(args, files);
  if (r.code !== 0) throw new Error(`native qrb ${args.join(' ')}: ${r.stderr.trim()}`);
  return r.files[output];
}

// A folder of fixtures, made by the native qrb: bursts.qrb (4 s, stereo,
// 44.1 kHz, three anchors), bursts.wav and bursts.aiff (its decode, the
// anchors as cue points and markers), bursts.mp3 (its frames), damaged.qrb
// (bytes that are not frames between two frames, the last frame cut),
// note.txt (no sound at all) and long.wav (75 s of bursts).
export async function makeFixtures() {
  const dir = mkdtempSync(path.join(tmpdir(), 'qrb-page-'));
  const write = (name, bytes) => writeFileSync(path.join(dir, name), bytes);
  const plain = await nativeOutput(['encode', 'plain.wav', '-o', 'plain.qrb', '--rate', String(RATE), '--bitrate', '128'],
    { 'plain.wav': noiseBursts({ rate: RATE, channels: 2, seconds: 4 }) }, 'plain.qrb');
  const qrb = await nativeOutput(['anchors', 'plain.qrb', ...ANCHORS.flatMap((a) => ['--add', `${a.ms}ms=${a.label}`]),
    '-o', 'bursts.qrb'], { 'plain.qrb': plain }, 'bursts.qrb');
  write('bursts.qrb', qrb);
  write('bursts.wav', await nativeOutput(['decode', 'bursts.qrb', '-o', 'bursts.wav'], { 'bursts.qrb': qrb }, 'bursts.wav'));
  write('bursts.aiff', await nativeOutput(['decode', 'bursts.qrb', '-o', 'bursts.aiff'], { 'bursts.qrb': qrb }, 'bursts.aiff'));
  write('bursts.mp3', await nativeOutput(['extract', 'bursts.qrb', '-o', 'bursts.mp3'], { 'bursts.qrb': qrb }, 'bursts.mp3'));
  const info = JSON.parse((await runNative(['info', '--json', 'bursts.qrb'], { 'bursts.qrb': qrb })).stdout);
  write('damaged.qrb', damaged(qrb, info.dataOffset));
  write('note.txt', 'This is a note, and no sound at all.\n');
  write('long.wav', noiseBursts({ rate: 22050, channels: 2, seconds: LONG_SECONDS }));
  return dir;
}

// Collects what the page logs as errors, and its uncaught exceptions.
export function watchErrors(page) {
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  return errors;
}

// Opens a file through the page's file picker, as a person does: a click on
// "Open…" and the file chosen in the dialog.
export async function openByPicker(page, file) {
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByText('Open…', { exact: true }).click(),
  ]);
  await chooser.setFiles(file);
}

export async function openedAndDrawn(page) {
  await expect(page.locator('body')).toHaveAttribute('data-state', 'ready');
  await expect(page.locator('body')).toHaveAttribute('data-waveform', 'drawn', { timeout: 60_000 });
}

// The anchors as the list beside the waveform shows them.
export async function listedAnchors(page) {
  return page.locator('#anchor-rows tr').evaluateAll((rows) => rows.map((r) => ({
    time: r.querySelector('input.time').value,
    label: r.querySelector('input.label').value,
  })));
}

export function formatMs(ms) {
  const m = Math.floor(ms / 60000);
  const s = Math.floor((ms % 60000) / 1000);
  return `${m}:${String(s).padStart(2, '0')}.${String(ms % 1000).padStart(3, '0')}`;
}

export function parseShownTime(text) {
  const [m, rest] = text.trim().split(':');
  const [s, ms] = rest.split('.');
  return Number(m) * 60000 + Number(s) * 1000 + Number(ms);
}

// The waveform canvas's geometry and the view's scale: {box, framesPerPx, viewStart}.
export async function waveGeometry(page) {
  const canvas = page.locator('#wave');
  const box = await canvas.boundingBox();
  const data = await canvas.evaluate((c) => ({ fpp: Number(c.dataset.framesPerPx), start: Number(c.dataset.viewStart) }));
  return { box, framesPerPx: data.fpp, viewStart: data.start };
}

// The page x of a time in the view.
export function xOfMs(g, ms) {
  return g.box.x + ((ms * RATE) / 1000 - g.viewStart) / g.framesPerPx;
}

// Heights within the canvas: the labels' band at the top, the time axis at
// the foot, the lanes between.
export const LABEL_Y = 11;
export const AXIS_FROM_FOOT = 12;
