// The engines the page uses: the qrb command line compiled to WebAssembly,
// loaded from /qrb.js. Every command runs in an engine's worker. One engine
// serves the edits and reports; a few more decode long sounds in parts side
// by side, so that an edit never waits behind a decode.

export class EngineError extends Error {
  // line: the engine's own message (its stderr's first line), code: its exit code
  constructor(line, code) {
    super(line);
    this.line = line;
    this.code = code;
  }
}

// The decoders beside the main engine: one per spare core, a few at most.
// ?decoders=N sets their number (the tests use it to decode in parts on
// machines of two cores).
const MAX_DECODERS = 8;
const asked = Number(new URLSearchParams(location.search).get('decoders'));
export const DECODERS = Number.isInteger(asked) && asked >= 1 && asked <= MAX_DECODERS
  ? asked : Math.max(1, Math.min(MAX_DECODERS, (navigator.hardwareConcurrency || 2) - 1));

let mainEngine = null;
let decoders = null;

function loadOne() {
  return import('/qrb.js').then((module) => module.load());
}

function engine() {
  if (!mainEngine) {
    mainEngine = loadOne();
    mainEngine.catch(() => { mainEngine = null; });
  }
  return mainEngine;
}

function decoderEngines() {
  if (!decoders) {
    decoders = Promise.all(Array.from({ length: DECODERS }, loadOne));
    decoders.catch(() => { decoders = null; });
  }
  return decoders;
}

// The first line of what a command wrote on stderr, or a line that says the
// command failed when it wrote nothing.
export function firstLine(text, code) {
  const line = (text || '').split('\n').find((l) => l.trim() !== '');
  return line || `qrb ended with exit code ${code}`;
}

function checked(result) {
  if (result.code !== 0) throw new EngineError(firstLine(result.stderr, result.code), result.code);
  return result;
}

// Runs one qrb command; resolves to {code, stdout, stderr, files} whatever its
// exit code.
export async function runRaw(args, files = {}) {
  return (await engine()).run(args, files);
}

// Runs one qrb command that must succeed; throws an EngineError with the
// engine's line otherwise.
export async function run(args, files = {}) {
  return checked(await runRaw(args, files));
}

// Runs a command on decoder i (of DECODERS), whatever its exit code.
export async function runRawOnDecoder(i, args, files = {}) {
  return (await decoderEngines())[i % DECODERS].run(args, files);
}

// Runs a command that must succeed on decoder i.
export async function runOnDecoder(i, args, files = {}) {
  return checked(await runRawOnDecoder(i, args, files));
}

// Every engine loaded (they compile while the user picks a file).
export function loadEngines() {
  return Promise.all([engine(), decoderEngines()]);
}
