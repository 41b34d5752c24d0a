// The one engine the page uses: the qrb command line compiled to WebAssembly,
// loaded once from /qrb.js. Every command runs in the engine's worker.

let enginePromise = null;

export class EngineError extends Error {
  // line: the engine's own message (its stderr's first line), code: its exit code
  constructor(line, code) {
    super(line);
    this.line = line;
    this.code = code;
  }
}

function engine() {
  if (!enginePromise) {
    enginePromise = import('/qrb.js').then((module) => module.load());
    enginePromise.catch(() => { enginePromise = null; });
  }
  return enginePromise;
}

// The first line of what a command wrote on stderr, or a line that says the
// command failed when it wrote nothing.
export function firstLine(text, code) {
  const line = (text || '').split('\n').find((l) => l.trim() !== '');
  return line || `qrb ended with exit code ${code}`;
}

// Runs one qrb command; resolves to {code, stdout, stderr, files} whatever its
// exit code.
export async function runRaw(args, files = {}) {
  const e = await engine();
  return e.run(args, files);
}

// Runs one qrb command that must succeed; throws an EngineError with the
// engine's line otherwise.
export async function run(args, files = {}) {
  const result = await runRaw(args, files);
  if (result.code !== 0) throw new EngineError(firstLine(result.stderr, result.code), result.code);
  return result;
}

export function loadEngine() {
  return engine();
}
