// The native qrb (QRB_NATIVE) run as a user runs it: in a folder of its own
// holding the given files, with what it wrote or changed collected as the
// engine's run() gives it.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

export const NATIVE_QRB = process.env.QRB_NATIVE;

function filesUnder(folder, prefix = '', found = new Map()) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) filesUnder(path, `${prefix}${entry.name}/`, found);
    else if (entry.isFile()) found.set(prefix + entry.name, path);
  }
  return found;
}

function spawnQrb(args, cwd) {
  return new Promise((resolve, reject) => {
    const child = spawn(NATIVE_QRB, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (b) => out.push(b));
    child.stderr.on('data', (b) => err.push(b));
    child.on('error', reject);
    child.on('close', (code, signal) => {
      if (signal) reject(new Error(`native qrb ${args.join(' ')} ended by ${signal}`));
      else resolve({ code, stdout: Buffer.concat(out).toString('utf8'), stderr: Buffer.concat(err).toString('utf8') });
    });
  });
}

// One command: { code, stdout, stderr, files } with files as Uint8Arrays.
export async function runNative(args, files = {}) {
  if (!NATIVE_QRB) throw new Error('QRB_NATIVE names no native qrb');
  const folder = mkdtempSync(join(tmpdir(), 'qrb-web-native-'));
  try {
    const given = new Map();
    for (const [name, bytes] of Object.entries(files)) {
      const path = join(folder, name);
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, bytes);
      const info = statSync(path, { bigint: true });
      given.set(name, { ino: info.ino, mtime: info.mtimeNs, bytes });
    }
    const result = await spawnQrb(args, folder);
    const written = {};
    for (const [name, path] of filesUnder(folder)) {
      const bytes = new Uint8Array(readFileSync(path));
      const before = given.get(name);
      const info = statSync(path, { bigint: true });
      if (before && before.ino === info.ino && before.mtime === info.mtimeNs && Buffer.from(before.bytes).equals(bytes)) continue;
      written[name] = bytes;
    }
    return { ...result, files: written };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Runs the jobs with at most limit at a time, results in order.
export async function runNativeAll(jobs, limit = 3) {
  const results = new Array(jobs.length);
  let next = 0;
  async function worker() {
    while (next < jobs.length) {
      const k = next++;
      results[k] = await runNative(jobs[k].args, jobs[k].files);
    }
  }
  await Promise.all(Array.from({ length: Math.min(limit, jobs.length) }, worker));
  return results;
}

export function readVector(folder, name) {
  return new Uint8Array(readFileSync(join(folder, name)));
}
