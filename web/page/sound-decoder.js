// The decoded sound, as `qrb decode` gives it, for the waveform and for
// playback. A long sound of a file that `qrb verify` calls clean is decoded
// in parts of whole seconds on the decoder engines side by side: part k is
// the file cut a little past the part's end, made whole by `qrb repair` (the
// frames before the cut stay byte for byte, and the header and info frame
// tell of the frames kept), and decoded with `--start` at the part's
// beginning, which gives the full decode's samples from there on. Each part
// is put in its place as it comes, so that playback and the drawing begin
// before the whole sound is there.

import { DECODERS, runOnDecoder } from './engine.js';
import { readWav } from './wav.js';

// Shorter sounds, and files with problems, are decoded in one piece.
const PARTS_FROM_SECONDS = 60;
const MIN_PART_SECONDS = 20;
// A part's cut and repair take about as long as decoding this share of the
// sound up to the cut (as measured in Chromium): parts further on, whose cuts
// are longer, are shorter, so that the decoders, one part each, end together.
const CUT_COST_SHARE = 0.06;
const BALANCE_STEPS = 50;
// How far past a part's end its cut lies: the data's bytes need not be
// spread evenly over the time (variable bit rates).
const CUT_MARGIN_BYTES = 256 * 1024;
const CUT_MARGIN_SHARE = 1 / 50;

// Which frames of the sound are there yet, as sorted, disjoint [from, to).
export class Coverage {
  constructor() { this.spans = []; }

  add(from, to) {
    const spans = [...this.spans, [from, to]].sort((a, b) => a[0] - b[0]);
    const merged = [];
    for (const s of spans) {
      const last = merged[merged.length - 1];
      if (last && s[0] <= last[1]) last[1] = Math.max(last[1], s[1]);
      else merged.push([...s]);
    }
    this.spans = merged;
  }

  // The end of the covered span that holds frame, or frame itself where none does.
  reach(frame) {
    const s = this.spans.find((span) => span[0] <= frame && frame < span[1]);
    return s ? s[1] : frame;
  }

  covers(from, to) {
    return this.reach(from) >= to;
  }
}

// The parts' starts for one part a decoder whose work (its cut and its
// decode, in seconds of sound decoded) is `load` each but the last's; and the
// seconds left to the last.
function startsFor(load, count, durationSeconds) {
  const starts = [0];
  let start = 0;
  for (let k = 1; k < count; ++k) {
    // length + CUT_COST_SHARE * (start + length) = load
    start += Math.max(0, (load - CUT_COST_SHARE * start) / (1 + CUT_COST_SHARE));
    starts.push(start);
  }
  return { starts, rest: durationSeconds - start };
}

// One part a decoder, of whole seconds, each at least MIN_PART_SECONDS long,
// the work of each about the same; the last part runs to the end (end null).
function partsOf(durationSeconds) {
  const count = Math.max(1, Math.min(DECODERS, Math.floor(durationSeconds / MIN_PART_SECONDS)));
  // The common load where the last part's rest is that load too.
  let lo = 0;
  let hi = durationSeconds;
  for (let i = 0; i < BALANCE_STEPS; ++i) {
    const load = (lo + hi) / 2;
    if (startsFor(load, count, durationSeconds).rest > load) lo = load;
    else hi = load;
  }
  const parts = [];
  for (const at of startsFor(hi, count, durationSeconds).starts) {
    const start = Math.round(at);
    const last = parts[parts.length - 1];
    if (last && (start - last.start < MIN_PART_SECONDS || durationSeconds - start < MIN_PART_SECONDS)) continue;
    if (last) last.end = start;
    parts.push({ start, end: null });
  }
  return parts;
}

// The bytes a part is decoded from: the whole file (a Blob) for the last
// part (or where the cut would reach its end), else the file cut past the
// part's end and repaired.
async function partFile(decoder, name, bytes, info, part, durationSeconds) {
  if (part.end !== null) {
    const share = part.end / durationSeconds;
    const cut = info.dataOffset + Math.ceil(info.dataSize * share) + CUT_MARGIN_BYTES + Math.ceil(info.dataSize * CUT_MARGIN_SHARE);
    if (cut < bytes.size) {
      const cutName = `cut-${name}`;
      const out = `part-${name}`;
      const r = await runOnDecoder(decoder, ['repair', cutName, '-o', out], { [cutName]: bytes.slice(0, cut) });
      return { name: out, bytes: r.files[out] };
    }
  }
  return { name, bytes };
}

async function decodePart(decoder, part, file) {
  const out = 'part.wav';
  const args = ['decode', file.name, '-o', out];
  if (part.start > 0) args.push('--start', String(part.start));
  const r = await runOnDecoder(decoder, args, { [file.name]: file.bytes });
  return readWav(r.files[out]);
}

// Decodes the sound (bytes: the file as a Blob, which each decoder reads for
// itself); calls onPart(fromFrame, toFrame, samples) as each part lands in
// sound.samples, samples an Int16Array of the part's frames that the callee
// may keep (or transfer). Resolves to the sound: {rate, channels, frames,
// samples, coverage}, once it is all there.
export async function decodeSound(name, bytes, info, clean, onStart, onPart) {
  const durationSeconds = info.frameCount / info.sampleRate;
  if (!clean || durationSeconds < PARTS_FROM_SECONDS || DECODERS < 2) {
    const r = await runOnDecoder(0, ['decode', name, '-o', 'sound.wav'], { [name]: bytes });
    const whole = readWav(r.files['sound.wav']);
    const sound = { ...whole, coverage: new Coverage() };
    onStart(sound);
    sound.coverage.add(0, sound.frames);
    onPart(0, sound.frames, whole.samples.slice());
    return sound;
  }
  const { sampleRate: rate, channels, frameCount: frames } = info;
  const sound = { rate, channels, frames, samples: new Int16Array(frames * channels), coverage: new Coverage() };
  onStart(sound);
  const parts = partsOf(durationSeconds);
  let next = 0;
  const worker = async (decoder) => {
    while (next < parts.length) {
      const part = parts[next++];
      const file = await partFile(decoder, name, bytes, info, part, durationSeconds);
      let got = await decodePart(decoder, part, file);
      const from = part.start * rate;
      const to = part.end === null ? frames : Math.min(frames, part.end * rate);
      if (got.frames < to - from && file.bytes !== bytes) {
        // The cut fell short of the part's end: the whole file, then.
        got = await decodePart(decoder, part, { name, bytes });
      }
      if (got.rate !== rate || got.channels !== channels || from + got.frames < to
        || (part.end === null && from + got.frames !== frames)) {
        throw new Error(`the decode from ${part.start} s gave ${got.frames} frames at ${got.rate} Hz, ${got.channels} channels`);
      }
      const own = got.samples.subarray(0, (to - from) * channels);
      sound.samples.set(own, from * channels);
      sound.coverage.add(from, to);
      onPart(from, to, own);
    }
  };
  await Promise.all(Array.from({ length: DECODERS }, (_, i) => worker(i)));
  return sound;
}
