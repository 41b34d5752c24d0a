// The WAV file `qrb decode` writes: its format and a view of its samples.

function fourcc(view, at) {
  return String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));
}

// {rate, channels, frames, samples}: samples is an Int16Array of the
// interleaved frames (8-bit data is widened to 16 bits).
export function readWav(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.byteLength < 12 || fourcc(view, 0) !== 'RIFF' || fourcc(view, 8) !== 'WAVE') {
    throw new Error('the decoded sound is not a WAV file');
  }
  let format = null;
  let data = null;
  for (let at = 12; at + 8 <= bytes.byteLength;) {
    const id = fourcc(view, at);
    const size = view.getUint32(at + 4, true);
    const body = at + 8;
    if (id === 'fmt ') {
      format = {
        tag: view.getUint16(body, true),
        channels: view.getUint16(body + 2, true),
        rate: view.getUint32(body + 4, true),
        bits: view.getUint16(body + 14, true),
      };
    } else if (id === 'data') {
      data = { at: body, size: Math.min(size, bytes.byteLength - body) };
    }
    at = body + size + (size & 1);
  }
  if (!format || !data) throw new Error('the decoded WAV file has no format or no data');
  if (format.tag !== 1 || (format.bits !== 16 && format.bits !== 8)) {
    throw new Error(`the decoded WAV file holds ${format.bits}-bit samples of format ${format.tag}`);
  }
  const bytesPerSample = format.bits / 8;
  const frames = Math.floor(data.size / (bytesPerSample * format.channels));
  const count = frames * format.channels;
  let samples;
  if (format.bits === 16) {
    const start = bytes.byteOffset + data.at;
    samples = start % 2 === 0
      ? new Int16Array(bytes.buffer, start, count)
      : new Int16Array(bytes.slice(data.at, data.at + count * 2).buffer);
  } else {
    samples = new Int16Array(count);
    for (let i = 0; i < count; ++i) samples[i] = (bytes[data.at + i] - 128) << 8;
  }
  return { rate: format.rate, channels: format.channels, frames, samples };
}
