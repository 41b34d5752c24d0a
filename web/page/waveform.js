// The waveform view: one lane per channel, the anchors as labelled markers,
// the loop shaded, the time axis, the playhead; zoom down to single samples,
// scrolling, and the pointer's work on all of them. An overview strip shows
// the whole sound and where the view is.

import { formatMs } from './timefmt.js';

const LABEL_BAND = 22;
const AXIS_BAND = 24;
const MARKER_GRAB_PX = 5;
const DRAG_THRESHOLD_PX = 3;
const MIN_FRAMES_PER_PX = 1 / 32;
const DOT_PX_PER_FRAME = 6;
const TICK_MIN_PX = 96;
const TICK_STEPS_MS = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 30000,
  60000, 120000, 300000, 600000, 900000, 1800000, 3600000];
const ZOOM_STEP = 2;
const DOUBLE_CLICK_MS = 250;

function cssColors(element) {
  const style = getComputedStyle(element);
  const get = (name, fallback) => style.getPropertyValue(name).trim() || fallback;
  return {
    background: get('--wave-bg', '#fff'),
    lane: get('--wave-lane', '#f4f6f8'),
    wave: get('--wave-fg', '#2b5d8a'),
    axis: get('--wave-axis', '#555'),
    loop: get('--wave-loop', 'rgba(255,190,0,0.22)'),
    loopAxis: get('--wave-loop-axis', 'rgba(255,160,0,0.6)'),
    marker: get('--wave-marker', '#c0262d'),
    selected: get('--wave-selected', '#7a1de0'),
    playhead: get('--wave-playhead', '#0a8a2a'),
    text: get('--wave-text', '#222'),
    pending: get('--wave-pending', '#e8ebef'),
  };
}

// Sizes a canvas to its box at the screen's pixel density; returns its
// context scaled to CSS pixels and the box's size.
function fitCanvas(canvas) {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, canvas.clientWidth);
  const height = Math.max(1, canvas.clientHeight);
  if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
  }
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  return { g, width, height };
}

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

  // --- drawing ---------------------------------------------------------------

  laneBox(height) {
    const top = LABEL_BAND;
    const laneHeight = (height - LABEL_BAND - AXIS_BAND) / this.channels;
    return { top, laneHeight };
  }

  draw() {
    const { g, width, height } = fitCanvas(this.canvas);
    const c = this.colors;
    g.fillStyle = c.background;
    g.fillRect(0, 0, width, height);
    const { top, laneHeight } = this.laneBox(height);
    const axisTop = height - AXIS_BAND;

    for (let ch = 0; ch < this.channels; ++ch) {
      g.fillStyle = c.lane;
      g.fillRect(0, top + ch * laneHeight + 1, width, laneHeight - 2);
    }

    const loop = this.provisionalLoop || this.hooks.loop();
    if (loop) {
      const x0 = this.xAt(loop.startFrame);
      const x1 = this.xAt(loop.endFrame);
      g.fillStyle = c.loop;
      g.fillRect(x0, top, x1 - x0, axisTop - top);
      g.fillStyle = c.loopAxis;
      g.fillRect(x0, axisTop, x1 - x0, AXIS_BAND);
    }

    this.drawWave(g, width, top, laneHeight);
    this.drawAxis(g, width, axisTop);
    this.drawMarkers(g, width, axisTop);

    const p = this.xAt(this.hooks.playhead());
    if (p >= -1 && p <= width + 1) {
      g.fillStyle = c.playhead;
      g.fillRect(Math.round(p) - 1, 0, 2, height);
    }
  }

  drawWave(g, width, top, laneHeight) {
    const c = this.colors;
    const peaks = this.peaks;
    for (let ch = 0; ch < this.channels; ++ch) {
      const mid = top + ch * laneHeight + laneHeight / 2;
      const scale = (laneHeight / 2 - 2) / 32768;
      if (!peaks) continue;
      if (this.framesPerPx < 1) {
        this.drawSamples(g, width, ch, mid, scale);
        continue;
      }
      g.fillStyle = c.wave;
      for (let x = 0; x < width && this.frameAt(x) < this.frames; ++x) {
        const r = peaks.range(ch, this.frameAt(x), this.frameAt(x + 1));
        if (!r) {
          // Not decoded yet.
          g.fillStyle = c.pending;
          g.fillRect(x, mid - laneHeight / 2 + 2, 1, laneHeight - 4);
          g.fillStyle = c.wave;
          continue;
        }
        const y0 = mid - r[1] * scale;
        const y1 = mid - r[0] * scale;
        g.fillRect(x, y0, 1, Math.max(1, y1 - y0));
      }
    }
  }

  // Close in: the samples themselves, joined, with a dot on each when they
  // stand far enough apart.
  drawSamples(g, width, ch, mid, scale) {
    const { samples } = this.peaks.sound;
    const first = Math.max(0, Math.floor(this.frameAt(0)));
    const last = Math.min(this.frames - 1, Math.ceil(this.frameAt(width)));
    if (!this.peaks.sound.coverage.covers(first, last + 1)) return;
    g.strokeStyle = this.colors.wave;
    g.lineWidth = 1;
    g.beginPath();
    for (let f = first; f <= last; ++f) {
      const x = this.xAt(f + 0.5);
      const y = mid - samples[f * this.channels + ch] * scale;
      if (f === first) g.moveTo(x, y); else g.lineTo(x, y);
    }
    g.stroke();
    if (1 / this.framesPerPx >= DOT_PX_PER_FRAME) {
      g.fillStyle = this.colors.wave;
      for (let f = first; f <= last; ++f) {
        g.fillRect(this.xAt(f + 0.5) - 2, mid - samples[f * this.channels + ch] * scale - 2, 4, 4);
      }
    }
  }

  drawAxis(g, width, axisTop) {
    const c = this.colors;
    g.fillStyle = c.axis;
    g.fillRect(0, axisTop, width, 1);
    const msPerPx = (this.framesPerPx / this.rate) * 1000;
    const step = TICK_STEPS_MS.find((s) => s / msPerPx >= TICK_MIN_PX) || TICK_STEPS_MS[TICK_STEPS_MS.length - 1];
    const firstMs = Math.ceil(((this.viewStart / this.rate) * 1000) / step) * step;
    g.font = '11px system-ui, sans-serif';
    g.textBaseline = 'top';
    g.fillStyle = c.text;
    for (let ms = firstMs; ; ms += step) {
      const x = this.xAt(this.frameOfMs(ms));
      if (x > width) break;
      g.fillRect(Math.round(x), axisTop, 1, 6);
      g.fillText(formatMs(ms), Math.round(x) + 3, axisTop + 7);
    }
  }

  drawMarkers(g, width, axisTop) {
    const c = this.colors;
    const selected = this.hooks.selected();
    this.labelBoxes = [];
    g.font = '12px system-ui, sans-serif';
    g.textBaseline = 'middle';
    this.hooks.anchors().forEach((a, i) => {
      const frame = this.markerFrame(i, a);
      const x = Math.round(this.xAt(frame));
      if (x < -200 || x > width + 1) return;
      const color = i === selected ? c.selected : c.marker;
      g.fillStyle = color;
      g.fillRect(x, LABEL_BAND, 1, axisTop - LABEL_BAND);
      const text = `${i + 1} ${a.label}`;
      const w = Math.min(220, g.measureText(text).width + 8);
      g.fillRect(x, 2, w, LABEL_BAND - 4);
      g.fillStyle = '#fff';
      g.save();
      g.beginPath();
      g.rect(x, 2, w, LABEL_BAND - 4);
      g.clip();
      g.fillText(text, x + 4, LABEL_BAND / 2);
      g.restore();
      this.labelBoxes.push({ index: i, x, w });
    });
  }

  // Where a marker stands: where it is being dragged to, else the frame the
  // module reads for its anchor.
  markerFrame(i, a) {
    const d = this.gesture;
    if (d && d.kind === 'marker' && d.moved && d.index === i) return this.frameOfMs(d.ms);
    return a.frame;
  }

  drawOverview() {
    const { g, width, height } = fitCanvas(this.overview);
    const c = this.colors;
    g.fillStyle = c.lane;
    g.fillRect(0, 0, width, height);
    if (!this.frames) return;
    const fpp = this.frames / width;
    const loop = this.hooks.loop();
    if (loop) {
      g.fillStyle = c.loop;
      g.fillRect(loop.startFrame / fpp, 0, (loop.endFrame - loop.startFrame) / fpp, height);
    }
    const peaks = this.peaks;
    if (peaks) {
      const laneHeight = height / this.channels;
      g.fillStyle = c.wave;
      for (let ch = 0; ch < this.channels; ++ch) {
        const mid = ch * laneHeight + laneHeight / 2;
        const scale = (laneHeight / 2 - 1) / 32768;
        for (let x = 0; x < width; ++x) {
          const r = peaks.range(ch, x * fpp, (x + 1) * fpp);
          if (!r) continue;
          g.fillRect(x, mid - r[1] * scale, 1, Math.max(1, (r[1] - r[0]) * scale));
        }
      }
    }
    g.fillStyle = c.marker;
    for (const a of this.hooks.anchors()) g.fillRect(Math.round(a.frame / fpp), 0, 1, height);
    g.strokeStyle = c.text;
    g.lineWidth = 1;
    const vx = this.viewStart / fpp;
    const vw = Math.max(3, (this.width * this.framesPerPx) / fpp);
    g.strokeRect(vx + 0.5, 0.5, vw - 1, height - 1);
    g.fillStyle = c.playhead;
    g.fillRect(Math.round(this.hooks.playhead() / fpp), 0, 1, height);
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
