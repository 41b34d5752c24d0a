// qrb in the browser: the qrb command line, compiled to WebAssembly, in a
// worker of its own so that a long command never holds up the page.
//
//   import { load } from '/qrb.js';
//   const engine = await load();
//   const { code, stdout, stderr, files } = await engine.run(['info', 'a.qrb'], { 'a.qrb': bytes });
//
// run(args, files) runs one qrb command: args as on the command line
// without the program's name, files an object of names to Uint8Arrays (or
// Blobs, which the worker reads itself: a large file handed to several
// engines is then not copied on the page's thread) put in the command's
// working folder. It resolves to the exit code, standard output and error as
// text, and files: every file the command wrote or changed, by name.
// Commands run one after another, each in a fresh instance. It rejects only
// when the engine itself fails (it cannot be fetched, or it stops without an
// exit code); a command that fails resolves with its code and its line on
// stderr, as the command line gives them.

const WORKER_URL = new URL('./qrb-worker.js', import.meta.url);

class Engine {
  constructor(worker) {
    this.worker = worker;
    this.pending = new Map();
    this.nextId = 1;
    worker.onmessage = (event) => {
      const { id, ok, result, error } = event.data;
      const call = this.pending.get(id);
      if (!call) return;
      this.pending.delete(id);
      if (ok) call.resolve(result);
      else call.reject(new Error(`qrb engine: ${error}`));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      this.failAll(new Error(`qrb engine: ${event.message || 'the worker failed'}`));
    };
  }

  request(message, transfer = []) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ id, ...message }, transfer);
    });
  }

  failAll(error) {
    for (const call of this.pending.values()) call.reject(error);
    this.pending.clear();
  }

  run(args, files = {}) {
    if (!Array.isArray(args) || !args.every((a) => typeof a === 'string'))
      return Promise.reject(new TypeError('run: args must be an array of strings'));
    const copies = {};
    for (const [name, bytes] of Object.entries(files || {})) {
      if (!(bytes instanceof Uint8Array) && !(bytes instanceof ArrayBuffer) && !(bytes instanceof Blob))
        return Promise.reject(new TypeError(`run: file ${name} must be a Uint8Array or a Blob`));
      if (name === '' || name.startsWith('/') || name.split('/').includes('..'))
        return Promise.reject(new TypeError(`run: file name ${name} must lie inside the working folder`));
      // A copy, so that the caller keeps its own bytes; a Blob cannot change.
      if (bytes instanceof Blob) copies[name] = bytes;
      else copies[name] = bytes instanceof Uint8Array ? bytes.slice() : new Uint8Array(bytes.slice(0));
    }
    const transfer = Object.values(copies).filter((b) => !(b instanceof Blob)).map((b) => b.buffer);
    return this.request({ kind: 'run', args, files: copies }, transfer);
  }

  // Ends the worker; calls still waiting reject.
  close() {
    this.worker.terminate();
    this.failAll(new Error('qrb engine: closed'));
  }
}

export async function load() {
  const engine = new Engine(new Worker(WORKER_URL));
  await engine.request({ kind: 'load' });
  return engine;
}
