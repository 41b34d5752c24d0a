// The engine (/qrb.js, the qrb command line compiled to WebAssembly) against
// the native qrb, command by command, on the conformance vectors and on
// noise-burst sounds: the same exit code, standard output and error, the same
// bytes for every file info, verify, anchors, extract, wrap and repair write;
// decoded samples as many and within one unit; an encode that the native
// verify calls clean with the native encode's frames.
import { test, expect } from '@playwright/test';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { readVector, runNative, runNativeAll } from './support/native.mjs';
import { openEngine, runEngine, runEngineAll } from './support/engine.mjs';
import { damaged, decodeDifference, noiseBursts } from './support/sounds.mjs';

const VECTORS = process.env.QRB_VECTORS || join(import.meta.dirname, '..', 'data', 'vectors');
const vectorNames = readdirSync(VECTORS).filter((n) => n.endsWith('.bit')).sort();

// What the engine and the native qrb disagree on for one command, or null.
function difference(native, engine, { decoded = [] } = {}) {
  if (engine.failure) return `the engine failed: ${engine.failure}`;
  for (const key of ['code', 'stdout', 'stderr']) {
    if (native[key] !== engine[key]) return `${key}: native ${JSON.stringify(native[key])}, engine ${JSON.stringify(engine[key])}`;
  }
  const names = (r) => Object.keys(r.files).sort().join(', ');
  if (names(native) !== names(engine)) return `files written: native [${names(native)}], engine [${names(engine)}]`;
  for (const name of Object.keys(native.files)) {
    if (decoded.includes(name)) {
      const why = decodeDifference(native.files[name], engine.files[name]);
      if (why) return `${name}: ${why}`;
    } else if (!Buffer.from(native.files[name]).equals(Buffer.from(engine.files[name]))) {
      return `${name}: the bytes differ (native ${native.files[name].length}, engine ${engine.files[name].length})`;
    }
  }
  return null;
}

// Runs every job both ways; expects no difference, naming each job that has one.
async function expectSame(page, jobs) {
  const [native, engine] = await Promise.all([runNativeAll(jobs), runEngineAll(page, jobs)]);
  const lines = [];
  jobs.forEach((job, k) => {
    const why = difference(native[k], engine[k], job);
    if (why) lines.push(`${job.label || job.args.join(' ')}: ${why}`);
  });
  expect(lines, lines.join('\n')).toEqual([]);
  return native;
}

// Each vector wrapped by the native qrb, for the commands that read QRB files.
let wrapped = null;
async function wrappedVectors() {
  if (wrapped) return wrapped;
  const jobs = vectorNames.map((name) => ({ args: ['wrap', name, '-o', 'v.qrb'], files: { [name]: readVector(VECTORS, name) } }));
  const results = await runNativeAll(jobs);
  wrapped = [];
  results.forEach((r, k) => { if (r.code === 0) wrapped.push({ name: vectorNames[k], qrb: r.files['v.qrb'] }); });
  return wrapped;
}

const perQrb = (make) => async ({ page }) => {
  await openEngine(page);
  const vectors = await wrappedVectors();
  expect(vectors.length).toBeGreaterThan(0);
  await expectSame(page, vectors.map(({ name, qrb }) => ({ label: name, ...make(qrb, name) })));
};

test.describe('the engine gives what the native qrb gives on the conformance vectors', () => {
  test('wrap, of every vector (some are refused)', async ({ page }) => {
    await openEngine(page);
    await expectSame(page, vectorNames.map((name) => ({
      args: ['wrap', name, '-o', 'out.qrb'], files: { [name]: readVector(VECTORS, name) } })));
  });

  test('info, verify and anchors of the raw vectors, which are no QRB files', async ({ page }) => {
    await openEngine(page);
    const jobs = [];
    for (const name of vectorNames) {
      const files = { [name]: readVector(VECTORS, name) };
      jobs.push({ args: ['info', name], files }, { args: ['verify', name], files }, { args: ['anchors', name], files });
    }
    await expectSame(page, jobs);
  });

  test('info, as text, JSON and with every frame', perQrb((qrb) => ({ args: ['info', 'v.qrb', '--json', '--frames'], files: { 'v.qrb': qrb } })));
  test('info as text', perQrb((qrb) => ({ args: ['info', 'v.qrb', '--frames'], files: { 'v.qrb': qrb } })));
  test('verify', perQrb((qrb) => ({ args: ['verify', 'v.qrb'], files: { 'v.qrb': qrb } })));
  test('extract', perQrb((qrb) => ({ args: ['extract', 'v.qrb', '-o', 'v.mp3'], files: { 'v.qrb': qrb } })));
  test('anchors: edits to another file and both exports', perQrb((qrb) => ({
    args: ['anchors', 'v.qrb', '--add', '0.1=intro', '--add', '250ms=café', '--add', '0.2s=x', '--remove', 'x',
           '--loop', '0.05,0.3', '--export', 'v.cue', '--export', 'v.txt', '-o', 'edited.qrb', '--json'],
    files: { 'v.qrb': qrb } })));
  test('anchors: edits in place, then an import', perQrb((qrb) => ({
    args: ['anchors', 'v.qrb', '--clear', '--add', '0=start', '--import', 'labels.txt', '--no-loop'],
    files: { 'v.qrb': qrb, 'labels.txt': new TextEncoder().encode('0.010000\t0.010000\tone\n0.125000\t0.125000\ttwo\n') } })));
  test('repair of the vector with bytes between frames and its last frame cut', perQrb((qrb) => {
    const dataOffset = new DataView(qrb.buffer, qrb.byteOffset).getUint32(0, false) + 4;
    return { args: ['repair', 'd.qrb', '-o', 'r.qrb'], files: { 'd.qrb': damaged(qrb, Math.min(dataOffset, qrb.length - 1)) } };
  }));
  test('decode: samples as many and within one unit, the cue chunks the same', perQrb((qrb) => ({
    args: ['decode', 'v.qrb', '-o', 'v.wav'], files: { 'v.qrb': qrb }, decoded: ['v.wav'] })));
});

test.describe('the engine on data that the native qrb walks in parts side by side', () => {
  // Past 8 MiB of data the native walk runs in parts on threads; the engine's
  // runs them one after the other and must come to the same frames.
  test('info and verify of a stream of many vectors back to back', async ({ page }) => {
    await openEngine(page);
    const pieces = ['l3-si_huff.bit', 'l3-nonstandard-id3v2.bit', 'l2-fl14.bit', 'M2L3_noise.bit'].map((n) => readVector(VECTORS, n));
    const piece = Buffer.concat(pieces);
    const mp3 = new Uint8Array(Buffer.concat(Array.from({ length: Math.ceil((9 << 20) / piece.length) }, () => piece)));
    const wrappedLong = await runNative(['wrap', 'long.mp3', '-o', 'long.qrb'], { 'long.mp3': mp3 });
    expect(wrappedLong.code, wrappedLong.stderr).toBe(0);
    const files = { 'long.qrb': wrappedLong.files['long.qrb'] };
    await expectSame(page, [
      { args: ['info', 'long.qrb', '--json'], files },
      { args: ['info', 'long.qrb'], files },
      { args: ['verify', 'long.qrb'], files },
      { args: ['repair', 'long.qrb', '-o', 'r.qrb'], files },
    ]);
  });
});

test.describe('the engine on noise bursts', () => {
  const sources = [
    { label: 'stereo 44100 Hz', wav: noiseBursts({ rate: 44100, channels: 2, seconds: 2 }), args: ['--rate', '44100', '--bitrate', '128'] },
    { label: 'mono 22050 Hz at the writer\'s defaults', wav: noiseBursts({ rate: 22050, channels: 1, seconds: 1.5, seed: 11 }), args: [] },
    { label: 'stereo 48000 Hz to 32000 Hz', wav: noiseBursts({ rate: 48000, channels: 2, seconds: 1, seed: 5 }), args: ['--rate', '32000', '--bitrate', '96'] },
  ];

  test('encode: the native verify calls it clean, with the native encode\'s frames', async ({ page }) => {
    await openEngine(page);
    const lines = [];
    for (const { label, wav, args } of sources) {
      const job = { args: ['encode', 'in.wav', '-o', 'n.qrb', ...args], files: { 'in.wav': wav } };
      const native = await runNative(job.args, job.files);
      const engine = await runEngine(page, job.args, job.files);
      expect(engine.failure, label).toBeUndefined();
      expect([engine.code, engine.stdout, engine.stderr], label).toEqual([native.code, native.stdout, native.stderr]);
      expect(Object.keys(engine.files), label).toEqual(['n.qrb']);
      const verify = await runNative(['verify', 'n.qrb'], { 'n.qrb': engine.files['n.qrb'] });
      if (verify.code !== 0 || verify.stdout !== 'n.qrb: ok\n') lines.push(`${label}: verify says ${verify.stdout}${verify.stderr}`);
      const frames = async (qrb) => JSON.parse((await runNative(['info', '--json', 'n.qrb'], { 'n.qrb': qrb })).stdout).mpeg.frames;
      const [ours, theirs] = [await frames(engine.files['n.qrb']), await frames(native.files['n.qrb'])];
      if (ours !== theirs) lines.push(`${label}: ${ours} frames, the native encode ${theirs}`);
    }
    expect(lines, lines.join('\n')).toEqual([]);
  });

  test('decode, whole and from a start, and every other command on the native encode', async ({ page }) => {
    await openEngine(page);
    const jobs = [];
    for (const { label, wav, args } of sources) {
      const encoded = await runNative(['encode', 'in.wav', '-o', 'n.qrb', ...args], { 'in.wav': wav });
      expect(encoded.code, `${label}: ${encoded.stderr}`).toBe(0);
      const labelled = await runNative(['anchors', 'n.qrb', '--add', '0.13=burst', '--add', '0.5=second', '--loop', '0.13,0.6'],
                                       { 'n.qrb': encoded.files['n.qrb'] });
      const files = { 'n.qrb': labelled.files['n.qrb'] };
      jobs.push(
        { label: `${label}: decode`, args: ['decode', 'n.qrb', '-o', 'n.wav'], files, decoded: ['n.wav'] },
        { label: `${label}: decode --start`, args: ['decode', 'n.qrb', '-o', 'n.wav', '--start', '250ms'], files, decoded: ['n.wav'] },
        { label: `${label}: info`, args: ['info', 'n.qrb', '--json'], files },
        { label: `${label}: verify`, args: ['verify', 'n.qrb'], files },
        { label: `${label}: extract`, args: ['extract', 'n.qrb', '-o', 'n.mp3'], files },
        { label: `${label}: anchors`, args: ['anchors', 'n.qrb', '--remove', 'burst', '--export', 'n.cue'], files },
        { label: `${label}: encode from QRB`, args: ['encode', 'n.qrb', '-o', 'again.qrb', '--bitrate', '64', '--rate', '22050'], files, reencoded: true },
      );
    }
    // A re-encode's bytes may differ by the encoder's arithmetic; judged above.
    await expectSame(page, jobs.filter((j) => !j.reencoded));
  });
});

test.describe('labels in code pages, as the native iconv converts them', () => {
  test('anchors and info with labels a code page holds, lacks or leaves undefined', async ({ page }) => {
    await openEngine(page);
    const { qrb } = (await wrappedVectors())[0];
    const labelled = (label, encoding = []) => ({
      args: ['anchors', 'v.qrb', '--add', `0.1=${label}`, ...encoding, '-o', 'o.qrb'], files: { 'v.qrb': qrb } });
    const jobs = [
      labelled('café'), labelled('日本'), labelled('\u0081x'), labelled('€uro', ['--label-encoding', 'cp437']),
      labelled('Привет', ['--label-encoding', 'windows-1251']), labelled('日本語', ['--label-encoding', 'shift_jis']),
      labelled('Ωmega', ['--label-encoding', 'iso-8859-7']), labelled('x', ['--label-encoding', 'no-such-code']),
    ];
    // Labels stored as bytes, read back through code pages.
    const stored = await runNative(['anchors', 'v.qrb', '--add', '0.1=caf\u00e9\u0081', '--add', '0.2=\u0152', '-o', 's.qrb'],
                                   { 'v.qrb': qrb });
    expect(stored.code, stored.stderr).toBe(0);
    for (const encoding of [[], ['--label-encoding', 'windows-1251'], ['--label-encoding', 'shift_jis'], ['--label-encoding', 'utf-8']]) {
      jobs.push({ args: ['info', 's.qrb', '--json', ...encoding], files: { 's.qrb': stored.files['s.qrb'] } });
      jobs.push({ args: ['anchors', 's.qrb', '--export', 's.txt', ...encoding], files: { 's.qrb': stored.files['s.qrb'] } });
    }
    await expectSame(page, jobs);
  });
});

test.describe('the engine fails as the native qrb fails', () => {
  test('usage errors, missing files, files that are not QRB, help and version', async ({ page }) => {
    await openEngine(page);
    const junk = new Uint8Array(4096).map((_, i) => (i * 37) & 0xff);
    await expectSame(page, [
      { args: [] },
      { args: ['--version'] },
      { args: ['--help'] },
      { args: ['info', '--help'] },
      { args: ['info'] },
      { args: ['frobnicate'] },
      { args: ['info', 'missing.qrb'] },
      { args: ['info', 'junk.qrb'], files: { 'junk.qrb': junk } },
      { args: ['verify', 'junk.qrb', 'empty.qrb'], files: { 'junk.qrb': junk, 'empty.qrb': new Uint8Array(0) } },
      { args: ['repair', 'junk.qrb', '-o', 'r.qrb'], files: { 'junk.qrb': junk } },
      { args: ['decode', 'junk.qrb', '-o', 'j.wav'], files: { 'junk.qrb': junk } },
      { args: ['encode', 'junk.qrb', '-o', 'j.qrb'], files: { 'junk.qrb': junk } },
      { args: ['encode', 'in.wav', '-o', 'j.qrb', '--rate', '8000', '--bitrate', '96'], files: { 'in.wav': noiseBursts({ seconds: 0.2 }) } },
    ]);
  });

  test('run() hands back only what the command wrote, and a later run starts afresh', async ({ page }) => {
    await openEngine(page);
    const vectors = await wrappedVectors();
    const { qrb } = vectors[0];
    const info = await runEngine(page, ['info', 'v.qrb'], { 'v.qrb': qrb });
    expect(info.code).toBe(0);
    expect(Object.keys(info.files)).toEqual([]);
    const edit = await runEngine(page, ['anchors', 'v.qrb', '--add', '0.01=here'], { 'v.qrb': qrb, 'other.txt': new Uint8Array([1]) });
    expect(edit.code).toBe(0);
    expect(Object.keys(edit.files)).toEqual(['v.qrb']);
    const later = await runEngine(page, ['info', 'other.txt']);
    expect(later.code).toBe(1);
    expect(later.stderr).toMatch(/^qrb: other.txt: /);
  });
});
