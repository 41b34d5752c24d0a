// The waveform view: one lane per channel, the anchors as labelled markers,
// the loop shaded, the time axis, the playhead; zoom down to single samples,
// scrolling, and the pointer's work on all of them. An overview strip shows
// the whole sound and where the view is.

import { formatMs } from './timefmt.js';
import { AXIS_BAND, LABEL_BAND } from './wave-layout.js';
import { cssColors, paintOverview, paintView } from './wave-paint.js';

const MARKER_GRAB_PX = 5;
const DRAG_THRESHOLD_PX = 3;
const MIN_FRAMES_PER_PX = 1 / 32;
const ZOOM_STEP = 2;
const DOUBLE_CLICK_MS = 250;

export class WaveView {
  // hooks: anchors() [{frame, timeMs, label}], loop() {startFrame, endFrame} | null,
  // playhead() frame, selected() index or -1, and the edits the pointer asks
  // for: onPlayhead(frame), onSelect(i), onPlayAnchor(i), onMoveAnchor(i, ms),
  // onLoop(startMs, endMs), onRename(i, label), onView().
  constructor(canvas, overview, dragTime, renameInput, hooks) {
    this.canvas = canvas;
    this.overview = overview;
    this.dragTime = dragTime;
    this.renameInput = renameInput;
    this.hooks = hooks;
    this.frames = 0;
    this.rate = 1;
    this.channels = 1;
    this.peaks = null;
    this.viewStart = 0;
    this.framesPerPx = 1;
    this.labelBoxes = [];
    this.pointers = new Map();
    this.gesture = null;
    this.drawPending = false;
    this.colors = cssColors(canvas);
    this.listen();
    new ResizeObserver(() => { this.clampView(); this.invalidate(); }).observe(canvas);
  }

  // A new sound: the whole of it in view.
  setSound(frames, rate, channels) {
    this.frames = frames;
    this.rate = rate;
    this.channels = channels;
    this.peaks = null;
    this.fit();
  }

  setPeaks(peaks) {
    this.peaks = peaks;
    this.invalidate();
  }

  get width() { return Math.max(1, this.canvas.clientWidth); }
  get maxFramesPerPx() { return Math.max(MIN_FRAMES_PER_PX, this.frames / this.width); }
  frameAt(x) { return this.viewStart + x * this.framesPerPx; }
  xAt(frame) { return (frame - this.viewStart) / this.framesPerPx; }
  msAt(frame) { return Math.round((frame / this.rate) * 1000); }
  frameOfMs(ms) { return (ms / 1000) * this.rate; }

  fit() {
    this.framesPerPx = this.maxFramesPerPx;
    this.viewStart = 0;
    this.changed();
  }

  clampView() {
    this.framesPerPx = Math.min(this.maxFramesPerPx, Math.max(MIN_FRAMES_PER_PX, this.framesPerPx));
    const span = this.width * this.framesPerPx;
    this.viewStart = Math.max(0, Math.min(this.viewStart, Math.max(0, this.frames - span)));
  }

  // Zooms by factor (above 1: closer) keeping the frame under x in place.
  zoom(factor, x = this.width / 2) {
    const anchor = this.frameAt(x);
    this.framesPerPx /= factor;
    this.clampView();
    this.viewStart = anchor - x * this.framesPerPx;
    this.changed();
  }

  zoomIn() { this.zoom(ZOOM_STEP, this.playheadX()); }
  zoomOut() { this.zoom(1 / ZOOM_STEP, this.playheadX()); }

  playheadX() {
    const x = this.xAt(this.hooks.playhead());
    return x >= 0 && x <= this.width ? x : this.width / 2;
  }

  scrollBy(px) {
    this.viewStart += px * this.framesPerPx;
    this.changed();
  }

  // Keeps a frame in view, paging when it leaves it (the playhead's follow).
  reveal(frame) {
    const span = this.width * this.framesPerPx;
    if (frame < this.viewStart || frame > this.viewStart + span) {
      this.viewStart = frame - span * 0.1;
      this.changed();
    }
  }

  changed() {
    this.clampView();
    this.invalidate();
    this.hooks.onView();
  }

  invalidate() {
    if (this.drawPending) return;
    this.drawPending = true;
    requestAnimationFrame(() => {
      this.drawPending = false;
      this.draw();
      this.drawOverview();
    });
  }

  draw() {
    paintView(this);
  }

  drawOverview() {
    paintOverview(this);
  }

  // --- the pointer -------------------------------------------------------------

  localX(event) {
    return event.clientX - this.canvas.getBoundingClientRect().left;
  }

  localY(event) {
    return event.clientY - this.canvas.getBoundingClientRect().top;
  }

  labelAt(x, y) {
    if (y > LABEL_BAND) return null;
    for (let i = this.labelBoxes.length - 1; i >= 0; --i) {
      const b = this.labelBoxes[i];
      if (x >= b.x - MARKER_GRAB_PX && x <= b.x + b.w) return b.index;
    }
    return null;
  }

  markerAt(x) {
    let best = null;
    let bestDistance = MARKER_GRAB_PX + 1;
    this.hooks.anchors().forEach((a, i) => {
      const d = Math.abs(this.xAt(a.frame) - x);
      if (d < bestDistance) { best = i; bestDistance = d; }
    });
    return best;
  }

  listen() {
    const canvas = this.canvas;
    canvas.addEventListener('pointerdown', (e) => this.down(e));
    canvas.addEventListener('pointermove', (e) => this.move(e));
    canvas.addEventListener('pointerup', (e) => this.up(e));
    canvas.addEventListener('pointercancel', (e) => this.cancel(e));
    canvas.addEventListener('dblclick', (e) => this.rename(e));
    canvas.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
    canvas.addEventListener('pointermove', (e) => this.hover(e));

    const overview = this.overview;
    const toOverview = (e) => {
      const x = e.clientX - overview.getBoundingClientRect().left;
      const frame = (x / Math.max(1, overview.clientWidth)) * this.frames;
      this.viewStart = frame - (this.width * this.framesPerPx) / 2;
      this.changed();
    };
    overview.addEventListener('pointerdown', (e) => {
      overview.setPointerCapture(e.pointerId);
      toOverview(e);
    });
    overview.addEventListener('pointermove', (e) => {
      if (overview.hasPointerCapture(e.pointerId)) toOverview(e);
    });
  }

  hover(e) {
    if (this.gesture) return;
    const x = this.localX(e);
    const y = this.localY(e);
    const height = this.canvas.clientHeight;
    let cursor = 'crosshair';
    if (this.labelAt(x, y) !== null || this.markerAt(x) !== null) cursor = 'ew-resize';
    else if (y >= height - AXIS_BAND) cursor = 'col-resize';
    this.canvas.style.cursor = cursor;
  }

  down(e) {
    if (!this.frames) return;
    this.canvas.focus();
    this.canvas.setPointerCapture(e.pointerId);
    this.pointers.set(e.pointerId, this.localX(e));
    if (this.pointers.size === 2) {
      // Two fingers: a pinch, whatever the first one began.
      const [a, b] = [...this.pointers.values()];
      this.gesture = { kind: 'pinch', distance: Math.abs(a - b), fpp: this.framesPerPx, anchor: this.frameAt((a + b) / 2) };
      this.hideDragTime();
      this.invalidate();
      return;
    }
    const x = this.localX(e);
    const y = this.localY(e);
    const height = this.canvas.clientHeight;
    const label = this.labelAt(x, y);
    const marker = label !== null ? label : (y < height - AXIS_BAND ? this.markerAt(x) : null);
    if (marker !== null) {
      const a = this.hooks.anchors()[marker];
      this.gesture = { kind: 'marker', index: marker, onLabel: label !== null, x0: x, ms0: a.timeMs, ms: a.timeMs, moved: false };
      this.hooks.onSelect(marker);
    } else if (y >= height - AXIS_BAND) {
      this.gesture = { kind: 'loop', x0: x, from: this.frameAt(x), to: this.frameAt(x), moved: false };
    } else {
      this.gesture = { kind: 'pan', x0: x, start0: this.viewStart, moved: false };
    }
  }

  move(e) {
    if (!this.pointers.has(e.pointerId)) return;
    const x = this.localX(e);
    this.pointers.set(e.pointerId, x);
    const d = this.gesture;
    if (!d) return;
    if (d.kind === 'pinch') {
      const [a, b] = [...this.pointers.values()];
      const distance = Math.max(1, Math.abs(a - b));
      this.framesPerPx = d.fpp * (d.distance / distance);
      this.clampView();
      this.viewStart = d.anchor - ((a + b) / 2) * this.framesPerPx;
      this.changed();
      return;
    }
    if (!d.moved && Math.abs(x - d.x0) < DRAG_THRESHOLD_PX) return;
    d.moved = true;
    if (d.kind === 'marker') {
      const ms = d.ms0 + ((x - d.x0) * this.framesPerPx * 1000) / this.rate;
      const endMs = Math.floor((this.frames / this.rate) * 1000);
      d.ms = Math.max(0, Math.min(endMs, Math.round(ms)));
      this.showDragTime(x, d.ms);
    } else if (d.kind === 'loop') {
      d.to = Math.max(0, Math.min(this.frames, this.frameAt(x)));
      const [lo, hi] = [Math.min(d.from, d.to), Math.max(d.from, d.to)];
      this.showDragTime(x, this.msAt(d.to));
      this.provisionalLoop = { startFrame: lo, endFrame: hi };
    } else if (d.kind === 'pan') {
      this.viewStart = d.start0 - (x - d.x0) * this.framesPerPx;
      this.changed();
      return;
    }
    this.invalidate();
  }

  up(e) {
    if (!this.pointers.has(e.pointerId)) return;
    this.pointers.delete(e.pointerId);
    const d = this.gesture;
    if (!d) return;
    if (d.kind === 'pinch') {
      if (this.pointers.size === 0) this.gesture = null;
      return;
    }
    this.gesture = null;
    this.hideDragTime();
    const x = this.localX(e);
    if (d.kind === 'marker') {
      if (d.moved && d.ms !== d.ms0) this.hooks.onMoveAnchor(d.index, d.ms);
      else if (!d.moved && d.onLabel) {
        // A click on a label plays from its anchor, unless it is the first
        // of a double-click, which renames it.
        clearTimeout(this.playTimer);
        this.playTimer = setTimeout(() => this.hooks.onPlayAnchor(d.index), DOUBLE_CLICK_MS);
      }
      this.invalidate();
    } else if (d.kind === 'loop') {
      this.provisionalLoop = null;
      if (d.moved) {
        const a = this.msAt(Math.min(d.from, d.to));
        const b = this.msAt(Math.max(d.from, d.to));
        if (b > a) this.hooks.onLoop(a, b);
      } else {
        this.hooks.onPlayhead(Math.max(0, Math.min(this.frames, this.frameAt(x))));
      }
      this.invalidate();
    } else if (!d.moved) {
      this.hooks.onPlayhead(Math.max(0, Math.min(this.frames, this.frameAt(x))));
    }
  }

  cancel(e) {
    this.pointers.delete(e.pointerId);
    this.gesture = null;
    this.provisionalLoop = null;
    this.hideDragTime();
    this.invalidate();
  }

  wheel(e) {
    if (!this.frames) return;
    e.preventDefault();
    const x = this.localX(e);
    if (e.shiftKey || Math.abs(e.deltaX) > Math.abs(e.deltaY)) {
      this.scrollBy(e.shiftKey ? e.deltaY : e.deltaX);
    } else {
      this.zoom(Math.exp(-e.deltaY * 0.0025), x);
    }
  }

  showDragTime(x, ms) {
    const t = this.dragTime;
    t.textContent = formatMs(ms);
    t.hidden = false;
    t.style.left = `${Math.max(0, Math.min(this.width - 80, x + 8))}px`;
  }

  hideDragTime() {
    this.dragTime.hidden = true;
  }

  // Double-click on a label: its text in an input in its place.
  rename(e) {
    const index = this.labelAt(this.localX(e), this.localY(e));
    if (index === null) return;
    clearTimeout(this.playTimer);
    const box = this.labelBoxes.find((b) => b.index === index);
    const input = this.renameInput;
    const anchor = this.hooks.anchors()[index];
    input.value = anchor.label;
    input.style.left = `${Math.max(0, box.x)}px`;
    input.hidden = false;
    input.focus();
    input.select();
    const finish = (commit) => {
      input.removeEventListener('keydown', onKey);
      input.removeEventListener('blur', onBlur);
      input.hidden = true;
      this.canvas.focus();
      if (commit && input.value !== anchor.label) this.hooks.onRename(index, input.value);
    };
    const onKey = (k) => {
      if (k.key === 'Enter') { k.preventDefault(); finish(true); }
      if (k.key === 'Escape') { k.preventDefault(); finish(false); }
      k.stopPropagation();
    };
    const onBlur = () => finish(true);
    input.addEventListener('keydown', onKey);
    input.addEventListener('blur', onBlur);
  }
}
