// The page: opens a QRB file (or makes one of a sound file), shows and plays
// its sound, and edits its anchors and loop through the engine.

import { EngineError, firstLine, loadEngines, run, runRawOnDecoder } from './engine.js';
import { QrbDocument, workName } from './document.js';
import { decodeSound as decodeInParts } from './sound-decoder.js';
import { Peaks } from './peaks.js';
import { Player } from './player.js';
import { WaveView } from './waveform.js';
import { AnchorList } from './anchor-list.js';
import { askHowToEncode } from './encode-dialog.js';
import { canWriteFiles, download, fileFromQuery, kindOf, listenForDrops, writeToFile } from './files.js';
import { formatMs } from './timefmt.js';
import { Messages } from './messages.js';
import { ReportPanel } from './report-panel.js';
import { bindKeys } from './keys.js';

const $ = (id) => document.getElementById(id);
const messages = new Messages($('messages'));
const status = $('status');
const waveState = $('wave-state');

// What is open: the document, its decoded sound and the rest that follows it.
const page = {
  doc: null,
  channels: 1,
  sound: null,
  peaks: null,
  player: null,
  playhead: 0,
  selected: -1,
  handle: null,
  opening: 0,
  following: 0,
};

const view = new WaveView($('wave'), $('overview'), $('drag-time'), $('marker-rename'), {
  anchors: () => (page.doc ? page.doc.state.anchors : []),
  loop: () => loopFrames(),
  playhead: () => page.playhead,
  selected: () => page.selected,
  onPlayhead: (frame) => placePlayhead(frame),
  onSelect: (i) => select(i),
  onPlayAnchor: (i) => playFromAnchor(i),
  onMoveAnchor: (i, ms) => editing((doc) => doc.moveAnchor(i, ms), 'move the anchor'),
  onLoop: (a, b) => editing((doc) => doc.setLoop(a, b), 'set the loop'),
  onRename: (i, label) => editing((doc) => doc.renameAnchor(i, label), 'rename the anchor'),
  onView: () => showView(),
});

const list = new AnchorList($('anchor-rows'), $('no-anchors'), {
  onSelect: (i) => select(i),
  onPlay: (i) => playFromAnchor(i),
  onMove: (i, ms) => editing((doc) => doc.moveAnchor(i, ms), 'move the anchor'),
  onRename: (i, label) => editing((doc) => doc.renameAnchor(i, label), 'rename the anchor'),
  onRemove: (i) => editing((doc) => doc.removeAnchor(i), 'remove the anchor'),
  onBadTime: (text) => messages.error('That time cannot be read', `"${text}": write it as m:ss.mmm or in milliseconds`),
});

const report = new ReportPanel({
  info: $('info-text'),
  verify: $('verify-text'),
  repair: $('repair'),
  repaired: $('repair-text'),
  onRepaired: (name, bytes) => openBytes(name, bytes, { keepMessages: true }),
  onError: (what, e) => failed(what, e),
});

function loopFrames() {
  const doc = page.doc;
  if (!doc || !doc.state.loop) return null;
  const rate = doc.sampleRate;
  return { startFrame: (doc.state.loop.startMs * rate) / 1000, endFrame: (doc.state.loop.endMs * rate) / 1000 };
}

function msOf(frame) {
  return Math.round((frame / page.doc.sampleRate) * 1000);
}

function failed(what, e) {
  if (e instanceof EngineError) messages.error(`Could not ${what}`, e.line);
  else messages.error(`Could not ${what}`, e && e.message ? e.message : String(e));
}

// --- opening ------------------------------------------------------------------

async function openFile(file, handle = null) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  await openBytes(file.name, bytes, { handle });
}

// Turns a WAV, AIFF, FLAC or MP3 file into a QRB file through the engine;
// resolves to {name, bytes}, or null when the user cancelled.
async function makeQrb(name, bytes, kind) {
  const how = await askHowToEncode(name, kind);
  if (!how) return null;
  const out = name.replace(/\.[^.]*$/, '') + '.qrb';
  const args = how.mode === 'wrap'
    ? ['wrap', name, '-o', out]
    : ['encode', name, '-o', out, '--rate', String(how.rate), '--bitrate', String(how.kbps)];
  status.textContent = `${how.mode === 'wrap' ? 'Wrapping' : 'Encoding'} ${name}…`;
  const result = await run(args, { [name]: bytes });
  if (result.stderr.trim()) messages.notice(result.stderr.trim());
  return { name: out, bytes: result.files[out] };
}

async function openBytes(name, bytes, { handle = null, keepMessages = false } = {}) {
  const ticket = ++page.opening;
  if (!keepMessages) messages.clear();
  document.body.dataset.state = 'opening';
  status.textContent = `Opening ${name}…`;
  try {
    const kind = kindOf(bytes);
    if (kind !== 'qrb') {
      const made = await makeQrb(name, bytes, kind);
      if (!made) { status.textContent = page.doc ? `${page.doc.name}` : 'Nothing open.'; document.body.dataset.state = page.doc ? 'ready' : 'empty'; return; }
      ({ name, bytes } = made);
      handle = null;
    }
    // The anchors, the description and the check side by side, on engines
    // that are idle until the decode.
    // The anchors' line is the one a file that is no QRB file shows.
    // The engines read the file from one Blob, each for itself.
    const blob = new Blob([bytes]);
    const [doc, infoRun, verify] = await Promise.all([
      QrbDocument.open(name, bytes, blob),
      runRawOnDecoder(0, ['info', workName(name), '--json'], { [workName(name)]: blob }),
      runRawOnDecoder(1, ['verify', workName(name)], { [workName(name)]: blob }),
    ]);
    if (infoRun.code !== 0) throw new EngineError(firstLine(infoRun.stderr, infoRun.code), infoRun.code);
    const info = JSON.parse(infoRun.stdout);
    if (ticket !== page.opening) return;
    closeSound();
    page.doc = doc;
    page.handle = handle;
    page.channels = info.channels;
    page.playhead = 0;
    page.selected = -1;
    doc.onChange = () => documentChanged();
    if (doc.notices.trim()) messages.notice(doc.notices.trim());
    $('workspace').hidden = false;
    view.setSound(doc.frameCount, doc.sampleRate, info.channels);
    documentChanged();
    performance.mark('qrb-editable');
    status.textContent = `${doc.name}: ${formatMs(doc.durationMs)}, ${doc.sampleRate} Hz, ${info.channels === 1 ? 'mono' : 'stereo'}`;
    document.body.dataset.state = 'ready';
    report.show(doc.name, bytes, verify, keepMessages);
    await decodeSound(ticket, blob, info, verify.code === 0);
  } catch (e) {
    if (ticket !== page.opening) return;
    document.body.dataset.state = page.doc ? 'ready' : 'failed';
    status.textContent = page.doc ? `${page.doc.name}` : 'Nothing open.';
    failed(`open ${name}`, e);
  }
}

function closeSound() {
  if (page.player) page.player.close();
  if (page.peaks) page.peaks.stop();
  page.player = null;
  page.peaks = null;
  page.sound = null;
  $('play').disabled = true;
  showPlaying(false);
}

// The decoded sound, as `qrb decode` gives it: the waveform is drawn from it
// as the worker works through it, and playback plays it, both from the first
// part decoded on.
async function decodeSound(ticket, blob, info, clean) {
  const doc = page.doc;
  document.body.dataset.waveform = 'decoding';
  waveState.textContent = 'Decoding the sound…';
  const started = performance.now();
  let landed = 0;
  const current = () => ticket === page.opening;
  const sound = await decodeInParts(doc.name, blob, info, clean, (s) => {
    if (!current()) return;
    page.sound = s;
    page.player = new Player(s);
    page.player.onEnd = (frame) => { page.playhead = frame; showPlaying(false); view.invalidate(); };
    page.peaks = new Peaks(s, (ready) => {
      waveState.textContent = `Decoding and drawing the waveform… ${Math.floor((ready / Math.max(1, s.frames)) * 100)}%;`
        + ' the parts decoded play already';
      view.invalidate();
    });
    view.setPeaks(page.peaks);
  }, (from, to, samples) => {
    if (!current()) return;
    if (landed++ === 0) {
      $('play').disabled = false;
      performance.mark('qrb-playable');
      document.body.dataset.waveform = 'drawing';
    }
    page.peaks.landed(from, to, samples);
  });
  if (!current()) return;
  performance.mark('qrb-decoded');
  await page.peaks.done;
  if (!current()) return;
  // Marks the moment the whole waveform stands on the screen.
  requestAnimationFrame(() => {
    view.draw();
    view.drawOverview();
    waveState.textContent = `Waveform drawn (${Math.round(performance.now() - started)} ms).`;
    document.body.dataset.waveform = 'drawn';
    performance.mark('qrb-waveform-drawn');
  });
  return sound;
}

// --- the document's changes -----------------------------------------------------

function documentChanged() {
  const doc = page.doc;
  if (page.selected >= doc.state.anchors.length) page.selected = doc.state.anchors.length - 1;
  list.render(doc.state.anchors, page.selected);
  fillLoopForm();
  $('undo').disabled = !doc.canUndo;
  $('redo').disabled = !doc.canRedo;
  for (const id of ['save', 'export-wav', 'export-txt', 'export-cue', 'import-input']) $(id).disabled = false;
  $('import-label').removeAttribute('aria-disabled');
  $('save-to-file').hidden = !canWriteFiles;
  $('save-to-file').disabled = false;
  view.invalidate();
}

function fillLoopForm() {
  const doc = page.doc;
  const loop = doc.state.loop;
  $('loop-start').value = loop ? String(loop.startMs) : '';
  $('loop-end').value = loop ? String(loop.endMs) : '';
  $('loop-start').max = $('loop-end').max = String(doc.durationMs);
  $('loop-now').textContent = loop ? `Loop from ${formatMs(loop.startMs)} to ${formatMs(loop.endMs)}` : 'No loop.';
  for (const id of ['loop-start-anchor', 'loop-end-anchor']) {
    const options = doc.state.anchors.map((a, i) => new Option(`${i + 1} ${a.label} (${formatMs(a.timeMs)})`, String(a.timeMs)));
    $(id).replaceChildren(new Option('at an anchor…', ''), ...options);
  }
}

// Runs an edit; its refusal is shown with the engine's line, and the file
// stays as it was.
async function editing(change, what) {
  if (!page.doc) return;
  try {
    const notices = await change(page.doc);
    if (notices && notices.trim()) messages.notice(notices.trim());
  } catch (e) {
    failed(what, e);
    // The list and the loop's fields show the file as it stayed.
    documentChanged();
  }
}

function select(i) {
  page.selected = i;
  list.select(i);
  view.invalidate();
}

// --- playback -------------------------------------------------------------------

function placePlayhead(frame) {
  page.playhead = frame;
  if (page.player && page.player.playing) play();
  showView();
  view.invalidate();
}

function playFromAnchor(i) {
  const a = page.doc && page.doc.state.anchors[i];
  if (!a) return;
  select(i);
  page.playhead = a.frame;
  view.reveal(a.frame);
  play();
}

async function play() {
  if (!page.player) { messages.notice('The sound is still being decoded; playback starts once it is.'); return; }
  const loop = $('loop-play').checked ? loopFrames() : null;
  if (page.playhead >= page.sound.frames && !loop) page.playhead = 0;
  try {
    await page.player.play(page.playhead, loop);
  } catch (e) {
    failed('play the sound', e);
    return;
  }
  // A playhead outside the loop starts at the loop's start.
  page.playhead = page.player.startedFrame;
  showView();
  showPlaying(true);
  // One loop that follows the playhead, however often play starts again.
  cancelAnimationFrame(page.following);
  page.following = requestAnimationFrame(follow);
}

function pause() {
  if (!page.player) return;
  const at = page.player.position;
  page.player.stop();
  if (at !== null) page.playhead = at;
  showPlaying(false);
  view.invalidate();
}

function togglePlay() {
  if (page.player && page.player.playing) pause(); else play();
}

function follow() {
  const player = page.player;
  if (!player || !player.playing) return;
  const at = player.position;
  if (at !== null) {
    page.playhead = at;
    view.reveal(at);
    showView();
    view.invalidate();
  }
  page.following = requestAnimationFrame(follow);
}

function showPlaying(playing) {
  $('play').textContent = playing ? 'Pause' : 'Play';
  $('play').setAttribute('aria-pressed', String(playing));
  document.body.dataset.playing = String(playing);
}

function showView() {
  const canvas = $('wave');
  canvas.dataset.framesPerPx = String(view.framesPerPx);
  canvas.dataset.viewStart = String(view.viewStart);
  if (page.doc) $('playhead-time').textContent = formatMs((page.playhead / page.doc.sampleRate) * 1000);
}

// --- the controls -------------------------------------------------------------------

function addAtPlayhead() {
  const doc = page.doc;
  if (!doc) return;
  const ms = Math.min(doc.durationMs, msOf(page.playhead));
  const label = `anchor ${doc.state.anchors.length + 1}`;
  editing(async (d) => {
    const notices = await d.addAnchor(ms, label);
    const index = d.state.anchors.findIndex((a) => a.timeMs === ms && a.label === label);
    select(index);
    return notices;
  }, 'add the anchor');
}

function removeSelected() {
  if (page.selected < 0) return;
  const i = page.selected;
  editing(async (doc) => {
    const notices = await doc.removeAnchor(i);
    select(-1);
    return notices;
  }, 'remove the anchor');
}

async function save() {
  const doc = page.doc;
  download(doc.name, doc.bytes);
  messages.notice(`Saved ${doc.name}.`);
}

async function saveToFile() {
  const doc = page.doc;
  try {
    const handle = await writeToFile(page.handle, doc.name, doc.bytes);
    if (handle) { page.handle = handle; messages.notice(`Saved to ${handle.name}.`); }
  } catch (e) {
    failed(`save ${doc.name}`, e);
  }
}

async function exporting(what, make, type) {
  try {
    const out = await make(page.doc);
    if (out.notices && out.notices.trim()) messages.notice(out.notices.trim());
    download(out.name, out.bytes, type);
  } catch (e) {
    failed(what, e);
  }
}

$('file-input').addEventListener('change', (e) => {
  const file = e.target.files[0];
  e.target.value = '';
  if (file) {
    // Marks of how long opening takes, to the drawn waveform (scripts/bench reads them).
    performance.clearMarks();
    performance.mark('qrb-open');
    openFile(file);
  }
});
$('import-input').addEventListener('change', async (e) => {
  const file = e.target.files[0];
  e.target.value = '';
  if (!file || !page.doc) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  editing((doc) => doc.importLabels(file.name, bytes), `import ${file.name}`);
});
$('save').addEventListener('click', save);
$('save-to-file').addEventListener('click', saveToFile);
$('export-wav').addEventListener('click', () => exporting('export the WAV file', (d) => d.exportWav(), 'audio/wav'));
$('export-txt').addEventListener('click', () => exporting('export the labels', (d) => d.exportLabels('.txt'), 'text/plain'));
$('export-cue').addEventListener('click', () => exporting('export the CUE sheet', (d) => d.exportLabels('.cue'), 'text/plain'));
$('undo').addEventListener('click', () => editing((d) => d.undo(), 'undo'));
$('redo').addEventListener('click', () => editing((d) => d.redo(), 'redo'));
$('play').addEventListener('click', togglePlay);
$('add-anchor').addEventListener('click', addAtPlayhead);
$('zoom-in').addEventListener('click', () => view.zoomIn());
$('zoom-out').addEventListener('click', () => view.zoomOut());
$('zoom-fit').addEventListener('click', () => view.fit());
$('loop-play').addEventListener('change', () => { if (page.player && page.player.playing) play(); });
for (const [select, input] of [['loop-start-anchor', 'loop-start'], ['loop-end-anchor', 'loop-end']]) {
  $(select).addEventListener('change', () => { if ($(select).value !== '') $(input).value = $(select).value; });
}
$('loop-form').addEventListener('submit', (e) => {
  e.preventDefault();
  const a = Number($('loop-start').value);
  const b = Number($('loop-end').value);
  if ($('loop-start').value === '' || $('loop-end').value === '' || !(b > a)) {
    messages.error('Could not set the loop', 'the loop needs a start and an end after it, in milliseconds');
    return;
  }
  editing((doc) => doc.setLoop(a, b), 'set the loop');
});
$('loop-clear').addEventListener('click', () => editing((doc) => doc.clearLoop(), 'remove the loop'));

bindKeys({
  active: () => page.doc !== null,
  togglePlay,
  add: addAtPlayhead,
  remove: removeSelected,
  playAnchor: playFromAnchor,
  undo: () => editing((d) => d.undo(), 'undo'),
  redo: () => editing((d) => d.redo(), 'redo'),
  zoomIn: () => view.zoomIn(),
  zoomOut: () => view.zoomOut(),
  fit: () => view.fit(),
  scroll: (fraction) => view.scrollBy(view.width * fraction),
  home: () => placePlayhead(0),
  end: () => placePlayhead(page.doc.frameCount),
});

listenForDrops($('drop-hint'), (file, handle) => openFile(file, handle));

// Whatever goes wrong outside the handlers above still reaches the page.
window.addEventListener('error', (e) => failed('go on', e.error || e.message));
window.addEventListener('unhandledrejection', (e) => failed('go on', e.reason));

document.body.dataset.state = 'empty';
// The decoded samples as the page plays them, and the waveform's min and max,
// for the tests to hold against the engine's whole decode.
window.qrbPage = {
  samples: () => page.sound && page.sound.samples,
  // [min, max] of channel c over frames [from, to) as the waveform has them.
  peaks: (c, from, to) => page.peaks && page.peaks.range(c, from, to),
};
// The engine compiles while the user picks a file.
loadEngines().then(() => { document.body.dataset.engine = 'ready'; }, (e) => failed('load the engine', e));
fileFromQuery().then((f) => { if (f) openBytes(f.name, f.bytes); }, (e) => failed('open the file named by ?file=', e));
