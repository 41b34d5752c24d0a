// The engine's worker: runs qrb commands one at a time, each in a fresh
// instance of the WebAssembly program (a command ends its program, as on the
// command line), with the command's files in the instance's memory (MEMFS)
// in its working folder. The program is compiled once, on the first request.
/* global createQrbEngine */
'use strict';

importScripts('qrb-engine.js');

const WORKING_FOLDER = '/work';
let compiled = null;

function compile() {
  if (!compiled) {
    const url = new URL('qrb-engine.wasm', self.location.href);
    compiled = WebAssembly.compileStreaming(fetch(url)).catch(async () => {
      // A server that does not call it application/wasm: compile the bytes.
      const response = await fetch(url);
      if (!response.ok) throw new Error(`cannot fetch ${url}: ${response.status} ${response.statusText}`);
      return WebAssembly.compile(await response.arrayBuffer());
    });
  }
  return compiled;
}

// Every file under folder, by its name relative to the working folder.
function filesUnder(FS, folder, prefix, found) {
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = `${folder}/${name}`;
    const node = FS.lookupPath(path).node;
    if (FS.isDir(node.mode)) {
      filesUnder(FS, path, `${prefix}${name}/`, found);
    } else if (FS.isFile(node.mode)) {
      found.set(prefix + name, { path, node });
    }
  }
  return found;
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

function makeFolders(FS, name) {
  const parts = name.split('/').slice(0, -1);
  let path = WORKING_FOLDER;
  for (const part of parts) {
    path += `/${part}`;
    if (!FS.analyzePath(path).exists) FS.mkdir(path);
  }
}

async function run(args, files) {
  const wasm = await compile();
  const stdout = [];
  const stderr = [];
  let code = null;
  const engine = await createQrbEngine({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
      return {};
    },
    // Standard output and error byte for byte, neither of them a terminal.
    preRun: [(m) => m.FS.init(null, (c) => stdout.push(c), (c) => stderr.push(c))],
    onExit(status) { code = status; },
  });
  const { FS } = engine;
  FS.mkdir(WORKING_FOLDER);
  const given = new Map();
  for (const [name, file] of Object.entries(files)) {
    const bytes = file instanceof Blob ? new Uint8Array(await file.arrayBuffer()) : file;
    makeFolders(FS, name);
    const path = `${WORKING_FOLDER}/${name}`;
    FS.writeFile(path, bytes);
    const node = FS.lookupPath(path).node;
    given.set(name, { node, timestamp: node.timestamp, bytes });
  }
  FS.chdir(WORKING_FOLDER);
  try {
    engine.callMain(args);
  } catch (e) {
    // An abort of the program itself (out of memory, a trap): no exit code.
    throw new Error(`the engine stopped: ${e && e.message ? e.message : e}`);
  }
  if (code === null) throw new Error('the engine returned without an exit code');
  const written = {};
  const transfer = [];
  for (const [name, { path, node }] of filesUnder(FS, WORKING_FOLDER, '', new Map())) {
    const before = given.get(name);
    // The file's own storage, handed over rather than copied (a decoded
    // hour is hundreds of megabytes); the instance ends with this run. MEMFS
    // may keep a file in a view of another type (a slice of the program's
    // signed heap): bytes over the same memory.
    const c = node.contents;
    const bytes = c ? new Uint8Array(c.buffer, c.byteOffset, node.usedBytes) : new Uint8Array(0);
    // Written when it is a new file (a rename puts a new one in the old
    // one's place), was written to, or holds other bytes.
    if (before && before.node === node && before.timestamp === node.timestamp && sameBytes(before.bytes, bytes)) continue;
    written[name] = bytes;
    if (!transfer.includes(bytes.buffer)) transfer.push(bytes.buffer);
  }
  const text = new TextDecoder();
  return {
    result: {
      code,
      stdout: text.decode(new Uint8Array(stdout)),
      stderr: text.decode(new Uint8Array(stderr)),
      files: written,
    },
    transfer,
  };
}

self.onmessage = async (event) => {
  const { id, kind, args, files } = event.data;
  try {
    if (kind === 'load') {
      await compile();
      self.postMessage({ id, ok: true });
      return;
    }
    const { result, transfer } = await run(args, files);
    self.postMessage({ id, ok: true, result }, transfer);
  } catch (e) {
    self.postMessage({ id, ok: false, error: e && e.message ? e.message : String(e) });
  }
};
