// Min and max of every block of sample frames, per channel, for the
// waveform: the page hands the decoded samples over in chunks and gets each
// chunk's blocks back, at two block sizes.

let channels = 1;
let sizes = [];

function blocks(samples, frames, size) {
  const count = Math.ceil(frames / size);
  const mins = new Int16Array(count * channels);
  const maxs = new Int16Array(count * channels);
  for (let b = 0; b < count; ++b) {
    const end = Math.min(frames, (b + 1) * size);
    for (let c = 0; c < channels; ++c) {
      let lo = 32767;
      let hi = -32768;
      for (let f = b * size; f < end; ++f) {
        const v = samples[f * channels + c];
        if (v < lo) lo = v;
        if (v > hi) hi = v;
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
  const levels = sizes.map((size) => blocks(m.samples, frames, size));
  const transfer = levels.flatMap((l) => [l.mins.buffer, l.maxs.buffer]);
  self.postMessage({ firstFrame: m.firstFrame, frames, levels }, transfer);
};
