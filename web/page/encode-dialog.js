// The dialog that asks how to make a QRB file of a WAV, AIFF, FLAC or MP3
// file: the sample rate and bit rate for an encode, or a wrap of an MP3's
// frames as they are.

// The bit rates LAME encodes at each group of MPEG rates (kbit/s).
const BIT_RATES = [
  { rates: [32000, 44100, 48000], kbps: [32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320], preferred: 128 },
  { rates: [16000, 22050, 24000], kbps: [8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160], preferred: 64 },
  { rates: [8000, 11025, 12000], kbps: [8, 16, 24, 32, 40, 48, 56, 64], preferred: 32 },
];

const dialog = document.getElementById('encode-dialog');
const rateSelect = document.getElementById('encode-rate');
const bitRateSelect = document.getElementById('encode-bitrate');
const modeBox = document.getElementById('encode-mode');

function fillBitRates() {
  const rate = Number(rateSelect.value);
  const group = BIT_RATES.find((g) => g.rates.includes(rate));
  const keep = Number(bitRateSelect.value);
  bitRateSelect.replaceChildren(...group.kbps.map((k) => new Option(`${k} kbit/s`, String(k))));
  bitRateSelect.value = String(group.kbps.includes(keep) ? keep : group.preferred);
}
rateSelect.addEventListener('change', fillBitRates);
rateSelect.value = '44100';
fillBitRates();

function syncMode() {
  const wrap = modeBox.hidden === false && dialog.querySelector('input[name=mode]:checked').value === 'wrap';
  rateSelect.disabled = wrap;
  bitRateSelect.disabled = wrap;
}
modeBox.addEventListener('change', syncMode);

// Resolves to {mode: 'encode', rate, kbps}, {mode: 'wrap'} or null (cancelled).
export function askHowToEncode(name, kind) {
  document.getElementById('encode-what').textContent =
    `${name} is ${kind === 'mp3' ? 'an MP3 file' : `a ${kind.toUpperCase()} file`}. The page makes a QRB file of it first.`;
  modeBox.hidden = kind !== 'mp3';
  syncMode();
  dialog.returnValue = '';
  dialog.showModal();
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => {
      if (dialog.returnValue !== 'ok') { resolve(null); return; }
      const mode = kind === 'mp3' ? dialog.querySelector('input[name=mode]:checked').value : 'encode';
      resolve(mode === 'wrap' ? { mode } : { mode, rate: Number(rateSelect.value), kbps: Number(bitRateSelect.value) });
    }, { once: true });
  });
}
