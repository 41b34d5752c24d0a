// Min and max of every block of sample frames, per channel, for the
// waveform: the page hands the decoded samples over in chunks and gets each
// chunk's blocks back, at each block size (each size a multiple of the one
// before, worked out from it).

let channels = 1;
let sizes = [];

// The blocks of the samples themselves.
function blocksOfSamples(samples, frames, size) {
  const count = Math.ceil(frames / size);
  const mins = new Int16Array(count * channels);
  const maxs = new Int16Array(count * channels);
  for (let b = 0; b < count; ++b) {
    const end = Math.min(frames, (b + 1) * size);
    for (let c = 0; c < channels; ++c) {
      let lo = 32767;
      let hi = -32768;
      for (let at = b * size * channels + c, last = end * channels; at < last; at += channels) {
        const v = samples[at];
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
      mins[b * channels + c] = lo;
      maxs[b * channels + c] = hi;
    }
  }
  return { mins, maxs };
}

// Larger blocks from the smaller ones: factor of them make one.
function blocksOfBlocks(finer, factor) {
  const fineCount = finer.mins.length / channels;
  const count = Math.ceil(fineCount / factor);
  const mins = new Int16Array(count * channels);
  const maxs = new Int16Array(count * channels);
  for (let b = 0; b < count; ++b) {
    const end = Math.min(fineCount, (b + 1) * factor);
    for (let c = 0; c < channels; ++c) {
      let lo = 32767;
      let hi = -32768;
      for (let f = b * factor; f < end; ++f) {
        const at = f * channels + c;
        if (finer.mins[at] < lo) lo = finer.mins[at];
        if (finer.maxs[at] > hi) hi = finer.maxs[at];
      }
      mins[b * channels + c] = lo;
      maxs[b * channels + c] = hi;
    }
  }
  return { mins, maxs };
}

self.onmessage = (event) => {
  const m = event.data;
  if (m.type === 'start') {
    channels = m.channels;
    sizes = m.sizes;
    return;
  }
  // A chunk starts on a block of the largest size.
  const frames = m.samples.length / channels;
  const levels = [blocksOfSamples(m.samples, frames, sizes[0])];
  for (let i = 1; i < sizes.length; ++i) levels.push(blocksOfBlocks(levels[i - 1], sizes[i] / sizes[i - 1]));
  const transfer = levels.flatMap((l) => [l.mins.buffer, l.maxs.buffer]);
  self.postMessage({ firstFrame: m.firstFrame, frames, levels }, transfer);
};
