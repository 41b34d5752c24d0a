// The waveform's min and max per block of frames, filled in by the workers
// part by part as the decoded sound comes in (in any order), and the min and
// max of any span of frames from them (or from the samples themselves at
// close zoom).

import { Coverage } from './sound-decoder.js';

export const BLOCK_SIZES = [64, 4096];
// Workers side by side; each part goes to the one with the fewest waiting.
const WORKERS = Math.max(1, Math.min(4, Math.floor((navigator.hardwareConcurrency || 2) / 2)));

export class Peaks {
  // sound: {channels, frames, samples, coverage}; onProgress(readyFrames)
  // after each part.
  constructor(sound, onProgress) {
    this.sound = sound;
    this.channels = sound.channels;
    // Blocks no part has reached yet are empty (min above max), so that the
    // parts' shares of a block they both touch merge by min and max.
    this.levels = BLOCK_SIZES.map((size) => {
      const count = Math.ceil(sound.frames / size) * sound.channels;
      return { size, mins: new Int16Array(count).fill(32767), maxs: new Int16Array(count).fill(-32768) };
    });
    this.covered = new Coverage();
    this.readyFrames = 0;
    this.onProgress = onProgress;
    this.workers = Array.from({ length: WORKERS }, () => {
      const worker = new Worker(new URL('./peaks-worker.js', import.meta.url), { type: 'module' });
      worker.inFlight = 0;
      worker.onmessage = (event) => this.received(worker, event.data);
      worker.onerror = (event) => this.failed(event);
      worker.postMessage({ type: 'start', channels: sound.channels, sizes: BLOCK_SIZES });
      return worker;
    });
    this.done = new Promise((resolve, reject) => { this.resolve = resolve; this.reject = reject; });
    if (sound.frames === 0) this.finish();
  }

  get complete() { return this.readyFrames >= this.sound.frames; }

  // Frames [from, to) of the sound are there, and samples (an Int16Array
  // of just those frames, the caller's no more) go to a worker.
  landed(from, to, samples) {
    const worker = this.workers.reduce((a, b) => (b.inFlight < a.inFlight ? b : a));
    worker.postMessage({ type: 'part', firstFrame: from, samples }, [samples.buffer]);
    ++worker.inFlight;
  }

  received(worker, m) {
    --worker.inFlight;
    m.levels.forEach((part, i) => {
      const { mins, maxs } = this.levels[i];
      const at = part.first * this.channels;
      for (let k = 0; k < part.mins.length; ++k) {
        if (part.mins[k] < mins[at + k]) mins[at + k] = part.mins[k];
        if (part.maxs[k] > maxs[at + k]) maxs[at + k] = part.maxs[k];
      }
    });
    this.covered.add(m.firstFrame, m.firstFrame + m.frames);
    this.readyFrames += m.frames;
    this.onProgress(this.readyFrames);
    if (this.complete) this.finish();
  }

  finish() {
    this.stop();
    this.resolve();
  }

  failed(event) {
    this.stop();
    this.reject(new Error(event.message || 'the waveform worker failed'));
  }

  stop() {
    for (const worker of this.workers) worker.terminate();
  }

  // Whether the workers have been through frames [from, to).
  has(from, to) {
    return this.covered.covers(from, to);
  }

  // [min, max] of channel c over frames [from, to), or null where the
  // worker has not got there yet.
  range(c, from, to) {
    const first = Math.max(0, Math.floor(from));
    const end = Math.min(this.sound.frames, Math.ceil(to));
    if (end <= first) return null;
    const span = end - first;
    let level = null;
    for (const l of this.levels) if (span >= l.size * 4) level = l;
    // The blocks read reach out to their own edges: all of them must be in.
    const size = level ? level.size : 1;
    if (!this.has(Math.floor(first / size) * size, Math.min(this.sound.frames, Math.ceil(end / size) * size))) return null;
    let lo = 32767;
    let hi = -32768;
    if (!level) {
      const { samples } = this.sound;
      for (let f = first; f < end; ++f) {
        const v = samples[f * this.channels + c];
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
    } else {
      const last = Math.ceil(end / level.size);
      for (let b = Math.floor(first / level.size); b < last; ++b) {
        const at = b * this.channels + c;
        if (level.mins[at] < lo) lo = level.mins[at];
        if (level.maxs[at] > hi) hi = level.maxs[at];
      }
    }
    return [lo, hi];
  }
}
