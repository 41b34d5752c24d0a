// What the page's tests share: the native qrb (QRB_NATIVE) and the sounds it
// makes for them, the page opened on a file through its file picker, and the
// page's own readings (the view's scale, the playhead's time).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect } from '@playwright/test';

const here = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(here, '../..');
export const SHOTS = path.join(ROOT, 'build/web');
export const NATIVE = process.env.QRB_NATIVE || path.join(ROOT, 'build/native-asan/bin/qrb');
const MAKE_SOUND = path.join(path.dirname(NATIVE), 'qrb_make_sound');

export const RATE = 44100;
// The fixture's anchors: a noise burst at each, so that the waveform shows
// every marker at an onset.
export const ANCHORS = [
  { ms: 0, label: 'intro' },
  { ms: 1000, label: 'verse' },
  { ms: 2500, label: 'last bar' },
];

// Runs the native qrb in dir; {code, stdout, stderr}.
export function native(dir, args) {
  const r = spawnSync(NATIVE, args, { cwd: dir, encoding: 'utf8' });
  if (r.error) throw r.error;
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

export const LONG_SECONDS = 75;

// A folder of fixtures: bursts.wav and bursts.qrb (4 s, stereo, 44.1 kHz,
// three anchors), damaged.qrb (junk before the frames, the last frame cut) and
// note.txt (no sound at all), long.wav (75 s of bursts).
export function makeFixtures() {
  const dir = mkdtempSync(path.join(tmpdir(), 'qrb-page-'));
  execFileSync(MAKE_SOUND, ['bursts.wav', '--rate', String(RATE), '--channels', '2', '--seconds', '4', '--bursts', '1',
    ...ANCHORS.flatMap((a) => ['--cue', `${(a.ms * RATE) / 1000}:${a.label}`])], { cwd: dir });
  execFileSync(NATIVE, ['encode', 'bursts.wav', '-o', 'bursts.qrb', '--rate', String(RATE), '--bitrate', '128'], { cwd: dir });
  const qrb = readFileSync(path.join(dir, 'bursts.qrb'));
  const dataOffset = JSON.parse(native(dir, ['info', '--json', 'bursts.qrb']).stdout).dataOffset;
  writeFileSync(path.join(dir, 'damaged.qrb'), Buffer.concat([
    qrb.subarray(0, dataOffset), Buffer.alloc(700, 'J'), qrb.subarray(dataOffset, qrb.length - 150)]));
  writeFileSync(path.join(dir, 'note.txt'), 'This is a note, and no sound at all.\n');
  // Long enough to be decoded in parts: a burst every quarter second.
  execFileSync(MAKE_SOUND, ['long.wav', '--rate', '22050', '--channels', '2', '--seconds', String(LONG_SECONDS), '--bursts', '1'], { cwd: dir });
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
