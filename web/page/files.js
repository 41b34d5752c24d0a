// Files in and out of the page: what kind a file is, downloads, and writing
// back through the File System Access API where the browser offers it.

const MAGIC = [
  { kind: 'wav', test: (b, t) => t(0) === 'RIFF' && t(8) === 'WAVE' },
  { kind: 'wav', test: (b, t) => t(0) === 'RF64' },
  { kind: 'aiff', test: (b, t) => t(0) === 'FORM' && (t(8) === 'AIFF' || t(8) === 'AIFC') },
  { kind: 'flac', test: (b, t) => t(0) === 'fLaC' },
  { kind: 'mp3', test: (b, t) => t(0).startsWith('ID3') },
  { kind: 'mp3', test: (b) => b.length > 1 && b[0] === 0xff && (b[1] & 0xe0) === 0xe0 },
];

// 'wav', 'aiff', 'flac' or 'mp3' for the sound files the engine turns into
// QRB files, else 'qrb' (whatever it is, the engine's import judges it).
export function kindOf(bytes) {
  const text = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  const found = MAGIC.find((m) => bytes.length >= 12 && m.test(bytes, text));
  return found ? found.kind : 'qrb';
}

export function download(name, bytes, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

export const canWriteFiles = typeof window.showSaveFilePicker === 'function';

// Writes bytes to a file handle, or to one the user picks; resolves to the
// handle written, or null when the user cancelled.
export async function writeToFile(handle, name, bytes) {
  let target = handle;
  if (!target) {
    try {
      target = await window.showSaveFilePicker({
        suggestedName: name,
        types: [{ description: 'QRB sound', accept: { 'application/octet-stream': ['.qrb'] } }],
      });
    } catch (e) {
      if (e.name === 'AbortError') return null;
      throw e;
    }
  }
  const writable = await target.createWritable();
  try {
    await writable.write(bytes);
    await writable.close();
  } catch (e) {
    await writable.abort();
    throw e;
  }
  return target;
}

// The file named by ?file=URL, which must be on this site.
export async function fileFromQuery() {
  const param = new URLSearchParams(location.search).get('file');
  if (!param) return null;
  const url = new URL(param, location.href);
  if (url.origin !== location.origin) throw new Error(`?file= names ${url.origin}, and the page opens files of its own site only`);
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url.pathname}: the site answered ${response.status} ${response.statusText}`);
  const name = decodeURIComponent(url.pathname.split('/').pop() || 'sound.qrb');
  return { name, bytes: new Uint8Array(await response.arrayBuffer()) };
}

// A file dropped anywhere on the page: onFile(file, handle), where handle is
// the file's File System Access handle where the browser hands one out (Save
// to file… writes back to it), else null. hint shows while a file is dragged
// over the page.
export function listenForDrops(hint, onFile) {
  window.addEventListener('dragover', (e) => {
    if (![...e.dataTransfer.types].includes('Files')) return;
    e.preventDefault();
    hint.hidden = false;
  });
  window.addEventListener('dragleave', (e) => { if (e.relatedTarget === null) hint.hidden = true; });
  window.addEventListener('drop', async (e) => {
    e.preventDefault();
    hint.hidden = true;
    const item = [...e.dataTransfer.items].find((i) => i.kind === 'file');
    if (!item) return;
    const handlePromise = typeof item.getAsFileSystemHandle === 'function' ? item.getAsFileSystemHandle() : null;
    const file = item.getAsFile();
    const handle = handlePromise ? await handlePromise.catch(() => null) : null;
    if (file) onFile(file, handle && handle.kind === 'file' ? handle : null);
  });
}
