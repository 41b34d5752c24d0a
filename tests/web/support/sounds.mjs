// Test sounds and their comparison: noise bursts and clicks that show any
// shift of the samples, written as 16-bit PCM WAV; WAV files read back to
// their chunks and samples.

// A small deterministic generator (xorshift32), so every run has the same sound.
function noise(seed) {
  let x = seed >>> 0 || 1;
  return () => {
    x ^= x << 13; x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5; x >>>= 0;
    return x / 0x100000000 * 2 - 1;
  };
}

// seconds of silence with bursts of noise (a tenth of a second each, at
// different levels on each channel) and single-sample clicks between them.
export function noiseBursts({ rate = 44100, channels = 2, seconds = 2, seed = 7 } = {}) {
  const frames = Math.round(rate * seconds);
  const samples = new Int16Array(frames * channels);
  const next = noise(seed);
  const burst = Math.round(rate / 10);
  for (let start = Math.round(rate * 0.13); start + burst < frames; start += Math.round(rate * 0.37)) {
    for (let i = 0; i < burst; ++i) {
      for (let c = 0; c < channels; ++c) samples[(start + i) * channels + c] = Math.round(next() * (12000 - 5000 * c));
    }
    const click = start + burst + Math.round(rate * 0.05);
    if (click < frames) for (let c = 0; c < channels; ++c) samples[click * channels + c] = 20000 - 30000 * c;
  }
  return wavFile({ rate, channels, samples });
}

export function wavFile({ rate, channels, samples }) {
  const dataBytes = samples.length * 2;
  const bytes = new Uint8Array(44 + dataBytes);
  const view = new DataView(bytes.buffer);
  const text = (at, s) => { for (let i = 0; i < s.length; ++i) bytes[at + i] = s.charCodeAt(i); };
  text(0, 'RIFF'); view.setUint32(4, 36 + dataBytes, true); text(8, 'WAVE');
  text(12, 'fmt '); view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, channels, true);
  view.setUint32(24, rate, true); view.setUint32(28, rate * channels * 2, true);
  view.setUint16(32, channels * 2, true); view.setUint16(34, 16, true);
  text(36, 'data'); view.setUint32(40, dataBytes, true);
  for (let i = 0; i < samples.length; ++i) view.setInt16(44 + i * 2, samples[i], true);
  return bytes;
}

// The chunks of a WAV file: [{ id, bytes }] in order.
export function wavChunks(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const id = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  if (bytes.length < 12 || id(0) !== 'RIFF' || id(8) !== 'WAVE') throw new Error('not a WAV file');
  const chunks = [];
  for (let at = 12; at + 8 <= bytes.length;) {
    const size = view.getUint32(at + 4, true);
    chunks.push({ id: id(at), bytes: bytes.subarray(at + 8, at + 8 + size) });
    at += 8 + size + (size & 1);
  }
  return chunks;
}

// What differs between two decodes: null when every chunk but the samples is
// the same byte for byte and the samples (16-bit) are as many and within
// one unit of each other; else a line saying where they first part.
export function decodeDifference(native, engine) {
  const a = wavChunks(native);
  const b = wavChunks(engine);
  if (a.map((c) => c.id).join() !== b.map((c) => c.id).join())
    return `chunks ${a.map((c) => c.id)} against ${b.map((c) => c.id)}`;
  for (let k = 0; k < a.length; ++k) {
    const x = a[k].bytes;
    const y = b[k].bytes;
    if (x.length !== y.length) return `${a[k].id}: ${x.length} bytes against ${y.length}`;
    if (a[k].id !== 'data') {
      if (!Buffer.from(x).equals(Buffer.from(y))) return `${a[k].id} differs`;
      continue;
    }
    const vx = new DataView(x.buffer, x.byteOffset, x.length);
    const vy = new DataView(y.buffer, y.byteOffset, y.length);
    for (let i = 0; i + 1 < x.length; i += 2) {
      const d = Math.abs(vx.getInt16(i, true) - vy.getInt16(i, true));
      if (d > 1) return `sample ${i / 2}: ${vx.getInt16(i, true)} against ${vy.getInt16(i, true)}`;
    }
  }
  return null;
}

// The data of a QRB file with bytes that are not frames put between two
// frames, and its last frame cut: what repair mends. Needs the data's offset.
export function damaged(qrb, dataOffset) {
  const junk = new Uint8Array(57).fill(0x55);
  const data = qrb.subarray(dataOffset);
  const middle = dataOffset + Math.floor(data.length / 2);
  const cut = Math.max(middle + 1, qrb.length - 100);
  const out = new Uint8Array(middle + junk.length + (cut - middle));
  out.set(qrb.subarray(0, middle), 0);
  out.set(junk, middle);
  out.set(qrb.subarray(middle, cut), middle + junk.length);
  return out;
}
