// The open QRB file: its bytes as the engine last wrote them, its anchors and
// loop, and the history of edits. Every edit is one `qrb anchors` run on the
// file as it was opened, listing the whole new set of anchors and the loop, so
// the bytes are what `qrb anchors` writes for the same edits; undo and redo
// run it again with the earlier or later set (the opened state itself is the
// opened bytes).

import { run } from './engine.js';

// What `qrb anchors --json` says, as the page keeps it.
function stateFromJson(json) {
  const loop = json.loopEndMs > 0 ? { startMs: json.loopStartMs, endMs: json.loopEndMs } : null;
  return {
    anchors: json.anchors.map((a) => ({ timeMs: a.timeMs, frame: a.frame, label: a.label })),
    loop,
  };
}

// The arguments that give a file exactly this set of anchors and this loop.
function editArgs(state) {
  const args = ['--clear'];
  for (const a of state.anchors) args.push('--add', `${a.timeMs}ms=${a.label}`);
  if (state.loop) args.push('--loop', `${state.loop.startMs}ms,${state.loop.endMs}ms`);
  else args.push('--no-loop');
  return args;
}

// A name the engine's folder can hold: the file's own, without folders.
export function workName(name) {
  const base = name.split(/[\\/]/).pop() || 'sound.qrb';
  return base.startsWith('-') ? `_${base}` : base;
}

export class QrbDocument {
  // Use QrbDocument.open.
  constructor(name, bytes, json, notices) {
    this.name = workName(name);
    this.opened = bytes;
    this.bytes = bytes;
    this.sampleRate = json.sampleRate;
    this.frameCount = json.frameCount;
    this.durationMs = json.durationMs;
    this.state = stateFromJson(json);
    this.openedState = this.state;
    this.past = [];
    this.future = [];
    this.notices = notices;
    this.queue = Promise.resolve();
    this.onChange = () => {};
  }

  // Reads a file's anchors (from blob, the same bytes as a Blob, where the
  // caller has one); throws the engine's line when it is no QRB file the
  // module imports.
  static async open(name, bytes, blob = bytes) {
    const n = workName(name);
    const result = await run(['anchors', n, '--json'], { [n]: blob });
    return new QrbDocument(name, bytes, JSON.parse(result.stdout), result.stderr);
  }

  get canUndo() { return this.past.length > 0; }
  get canRedo() { return this.future.length > 0; }

  // The engine's run for one state: the new bytes and what it read back.
  async written(state) {
    if (state === this.openedState) return { bytes: this.opened, state, notices: '' };
    const out = `edited-${this.name}`;
    const result = await run(['anchors', this.name, ...editArgs(state), '--json', '-o', out],
      { [this.name]: this.opened });
    const bytes = result.files[out];
    if (!bytes) throw new Error(`the engine wrote no ${out}`);
    return { bytes, state: stateFromJson(JSON.parse(result.stdout)), notices: result.stderr };
  }

  // Runs one change after the ones before it have ended, so that edits made
  // quickly one after another apply in their order.
  serial(task) {
    const next = this.queue.then(task, task);
    this.queue = next.catch(() => {});
    return next;
  }

  // Applies a new state as an edit that undo can take back. Resolves to the
  // engine's notices (a label cut to 32 bytes, say); throws its line when it
  // refuses the edit, and the file stays as it was.
  edit(makeState) {
    return this.serial(async () => {
      const target = makeState(this.state);
      const done = await this.written(target);
      this.past.push(this.state);
      this.future = [];
      this.settle(done);
      return done.notices;
    });
  }

  // Takes the last state of one history (undo: the past, redo: the future)
  // back as the file's, the present going onto the other.
  travel(from, to) {
    return this.serial(async () => {
      if (!from.length) return '';
      const done = await this.written(from[from.length - 1]);
      to.push(this.state);
      from.pop();
      this.settle(done);
      return done.notices;
    });
  }

  undo() { return this.travel(this.past, this.future); }

  redo() { return this.travel(this.future, this.past); }

  settle(done) {
    this.bytes = done.bytes;
    this.state = done.state;
    this.onChange();
  }

  // --- the edits -------------------------------------------------------------

  addAnchor(timeMs, label) {
    return this.edit((s) => ({ ...s, anchors: [...s.anchors, { timeMs: Math.round(timeMs), label }] }));
  }

  moveAnchor(index, timeMs) {
    return this.edit((s) => ({
      ...s,
      anchors: s.anchors.map((a, i) => (i === index ? { ...a, timeMs: Math.round(timeMs) } : a)),
    }));
  }

  renameAnchor(index, label) {
    return this.edit((s) => ({ ...s, anchors: s.anchors.map((a, i) => (i === index ? { ...a, label } : a)) }));
  }

  removeAnchor(index) {
    return this.edit((s) => ({ ...s, anchors: s.anchors.filter((_, i) => i !== index) }));
  }

  setLoop(startMs, endMs) {
    return this.edit((s) => ({ ...s, loop: { startMs: Math.round(startMs), endMs: Math.round(endMs) } }));
  }

  clearLoop() {
    return this.edit((s) => ({ ...s, loop: null }));
  }

  // Replaces the anchors with those of an Audacity label file or a CUE sheet,
  // as `qrb anchors --import` reads it.
  importLabels(fileName, labelBytes) {
    return this.serial(async () => {
      const base = workName(fileName);
      const labels = base === this.name ? `labels-${base}` : base;
      const out = `edited-${this.name}`;
      const result = await run(
        ['anchors', this.name, ...editArgs(this.state), '--import', labels, '--json', '-o', out],
        { [this.name]: this.opened, [labels]: labelBytes });
      const state = stateFromJson(JSON.parse(result.stdout));
      this.past.push(this.state);
      this.future = [];
      this.settle({ bytes: result.files[out], state, notices: result.stderr });
      return result.stderr;
    });
  }

  // The anchors as a label file (.txt) or a CUE sheet (.cue), as
  // `qrb anchors --export` writes them.
  async exportLabels(extension) {
    const out = this.name.replace(/\.[^.]*$/, '') + extension;
    const result = await run(['anchors', this.name, '--export', out], { [this.name]: this.bytes });
    return { name: out, bytes: result.files[out] };
  }

  // The sound as a WAV file with the anchors as cue points.
  async exportWav() {
    const out = this.name.replace(/\.[^.]*$/, '') + '.wav';
    const result = await run(['decode', this.name, '-o', out], { [this.name]: this.bytes });
    return { name: out, bytes: result.files[out], notices: result.stderr };
  }
}
