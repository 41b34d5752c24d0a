// The waveform's min and max per block of frames, filled in by the worker
// chunk by chunk as the decoded sound comes in (in any order), and the min
// and max of any span of frames from them (or from the samples themselves at
// close zoom).

export const BLOCK_SIZES = [64, 4096];
const CHUNK_FRAMES = 4096 * 64;
// Workers side by side, each with a few chunks on its way.
const WORKERS = Math.max(1, Math.min(4, Math.floor((navigator.hardwareConcurrency || 2) / 2)));
const IN_FLIGHT_EACH = 2;

export class Peaks {
  // sound: {channels, frames, samples, coverage}; onProgress(readyFrames)
  // after each chunk.
  constructor(sound, onProgress) {
    this.sound = sound;
    this.channels = sound.channels;
    this.levels = BLOCK_SIZES.map((size) => {
      const count = Math.ceil(sound.frames / size) * sound.channels;
      return { size, mins: new Int16Array(count), maxs: new Int16Array(count) };
    });
    this.chunks = Math.ceil(sound.frames / CHUNK_FRAMES);
    this.sent = new Uint8Array(this.chunks);
    this.ready = new Uint8Array(this.chunks);
    this.readyFrames = 0;
    this.waiting = [];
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
    if (this.chunks === 0) this.finish();
  }

  get complete() { return this.readyFrames >= this.sound.frames; }

  // Frames [from, to) of the sound are there: the chunks they complete go to
  // the worker.
  landed(from, to) {
    const first = Math.floor(from / CHUNK_FRAMES);
    const last = Math.min(this.chunks, Math.ceil(to / CHUNK_FRAMES));
    for (let i = first; i < last; ++i) {
      const end = Math.min(this.sound.frames, (i + 1) * CHUNK_FRAMES);
      if (!this.sent[i] && this.sound.coverage.covers(i * CHUNK_FRAMES, end)) {
        this.sent[i] = 1;
        this.waiting.push(i);
      }
    }
    this.feed();
  }

  feed() {
    const { frames, channels, samples } = this.sound;
    for (const worker of this.workers) {
      while (worker.inFlight < IN_FLIGHT_EACH && this.waiting.length) {
        const i = this.waiting.shift();
        const from = i * CHUNK_FRAMES;
        const end = Math.min(frames, from + CHUNK_FRAMES);
        const chunk = samples.slice(from * channels, end * channels);
        worker.postMessage({ type: 'chunk', firstFrame: from, samples: chunk }, [chunk.buffer]);
        ++worker.inFlight;
      }
    }
  }

  received(worker, m) {
    --worker.inFlight;
    m.levels.forEach((part, i) => {
      const level = this.levels[i];
      level.mins.set(part.mins, (m.firstFrame / level.size) * this.channels);
      level.maxs.set(part.maxs, (m.firstFrame / level.size) * this.channels);
    });
    this.ready[m.firstFrame / CHUNK_FRAMES] = 1;
    this.readyFrames += m.frames;
    this.feed();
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

  // Whether the worker has been through frames [from, to).
  has(from, to) {
    const last = Math.min(this.chunks, Math.ceil(to / CHUNK_FRAMES));
    for (let i = Math.floor(from / CHUNK_FRAMES); i < last; ++i) if (!this.ready[i]) return false;
    return true;
  }

  // [min, max] of channel c over frames [from, to), or null where the
  // worker has not got there yet.
  range(c, from, to) {
    const first = Math.max(0, Math.floor(from));
    const end = Math.min(this.sound.frames, Math.ceil(to));
    if (end <= first || !this.has(first, end)) return null;
    const span = end - first;
    let level = null;
    for (const l of this.levels) if (span >= l.size * 4) level = l;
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
