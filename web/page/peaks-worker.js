// Min and max of every block of sample frames, per channel, for the
// waveform: the page hands each decoded part over as it lands (its own
// samples, transferred, not copied) and gets the part's blocks back, at each
// block size (each size a multiple of the one before, worked out from it).
// A part may begin and end inside a block: its edge blocks hold the part's
// share of them, which the page merges with its neighbour's.

let channels = 1;
let sizes = [];

// Blocks of `factor` entries each of finer min and max arrays whose first
// entry is entry `first` of the finer level (for the samples themselves,
// both arrays are the samples and `first` is the part's first frame),
// interleaved by channel: {first, mins, maxs}, first the index of the first
// block.
function blocks(mins, maxs, first, factor) {
  const fineCount = mins.length / channels;
  const firstBlock = Math.floor(first / factor);
  const count = Math.ceil((first + fineCount) / factor) - firstBlock;
  const outMins = new Int16Array(count * channels);
  const outMaxs = new Int16Array(count * channels);
  for (let b = 0; b < count; ++b) {
    const from = Math.max(0, (firstBlock + b) * factor - first) * channels;
    const end = Math.min(fineCount, (firstBlock + b + 1) * factor - first) * channels;
    for (let c = 0; c < channels; ++c) {
      let lo = 32767;
      let hi = -32768;
      for (let at = from + c; at < end; at += channels) {
        if (mins[at] < lo) lo = mins[at];
        if (maxs[at] > hi) hi = maxs[at];
      }
      outMins[b * channels + c] = lo;
      outMaxs[b * channels + c] = hi;
    }
  }
  return { first: firstBlock, mins: outMins, maxs: outMaxs };
}

self.onmessage = (event) => {
  const m = event.data;
  if (m.type === 'start') {
    channels = m.channels;
    sizes = m.sizes;
    return;
  }
  const frames = m.samples.length / channels;
  const levels = [blocks(m.samples, m.samples, m.firstFrame, sizes[0])];
  for (let i = 1; i < sizes.length; ++i) {
    const finer = levels[i - 1];
    levels.push(blocks(finer.mins, finer.maxs, finer.first, sizes[i] / sizes[i - 1]));
  }
  const transfer = levels.flatMap((l) => [l.mins.buffer, l.maxs.buffer]);
  self.postMessage({ firstFrame: m.firstFrame, frames, levels }, transfer);
};
