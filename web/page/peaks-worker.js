// Min and max of every block of sample frames, per channel, for the
// waveform: the page hands the decoded samples over in chunks and gets each
// chunk's blocks back, at each block size (each size a multiple of the one
// before, worked out from it).

let channels = 1;
let sizes = [];

// Blocks of `factor` entries each of finer min and max arrays (for the
// samples themselves, both arrays are the samples), interleaved by channel.
function blocks(mins, maxs, factor) {
  const fineCount = mins.length / channels;
  const count = Math.ceil(fineCount / factor);
  const outMins = new Int16Array(count * channels);
  const outMaxs = new Int16Array(count * channels);
  for (let b = 0; b < count; ++b) {
    const end = Math.min(fineCount, (b + 1) * factor) * channels;
    for (let c = 0; c < channels; ++c) {
      let lo = 32767;
      let hi = -32768;
      for (let at = b * factor * channels + c; at < end; at += channels) {
        if (mins[at] < lo) lo = mins[at];
        if (maxs[at] > hi) hi = maxs[at];
      }
      outMins[b * channels + c] = lo;
      outMaxs[b * channels + c] = hi;
    }
  }
  return { mins: outMins, maxs: outMaxs };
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
  const levels = [blocks(m.samples, m.samples, sizes[0])];
  for (let i = 1; i < sizes.length; ++i) levels.push(blocks(levels[i - 1].mins, levels[i - 1].maxs, sizes[i] / sizes[i - 1]));
  const transfer = levels.flatMap((l) => [l.mins.buffer, l.maxs.buffer]);
  self.postMessage({ firstFrame: m.firstFrame, frames, levels }, transfer);
};
