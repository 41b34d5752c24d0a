// The waveform view's drawing: the lanes, the samples' min and max per
// column (or the samples themselves, close in), the loop, the time axis, the
// markers and the playhead; and the overview strip of the whole sound.

import { formatMs } from './timefmt.js';
import { AXIS_BAND, LABEL_BAND } from './wave-layout.js';

const DOT_PX_PER_FRAME = 6;
const TICK_MIN_PX = 96;
const TICK_STEPS_MS = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 30000,
  60000, 120000, 300000, 600000, 900000, 1800000, 3600000];

// The view's colours, from the page's style sheet.
export function cssColors(element) {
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

function laneBox(view, height) {
  const top = LABEL_BAND;
  const laneHeight = (height - LABEL_BAND - AXIS_BAND) / view.channels;
  return { top, laneHeight };
}

export function paintView(view) {
  const { g, width, height } = fitCanvas(view.canvas);
  const c = view.colors;
  g.fillStyle = c.background;
  g.fillRect(0, 0, width, height);
  const { top, laneHeight } = laneBox(view, height);
  const axisTop = height - AXIS_BAND;

  for (let ch = 0; ch < view.channels; ++ch) {
    g.fillStyle = c.lane;
    g.fillRect(0, top + ch * laneHeight + 1, width, laneHeight - 2);
  }

  const loop = view.provisionalLoop || view.hooks.loop();
  if (loop) {
    const x0 = view.xAt(loop.startFrame);
    const x1 = view.xAt(loop.endFrame);
    g.fillStyle = c.loop;
    g.fillRect(x0, top, x1 - x0, axisTop - top);
    g.fillStyle = c.loopAxis;
    g.fillRect(x0, axisTop, x1 - x0, AXIS_BAND);
  }

  drawWave(view, g, width, top, laneHeight);
  drawAxis(view, g, width, axisTop);
  drawMarkers(view, g, width, axisTop);

  const p = view.xAt(view.hooks.playhead());
  if (p >= -1 && p <= width + 1) {
    g.fillStyle = c.playhead;
    g.fillRect(Math.round(p) - 1, 0, 2, height);
  }
}

function drawWave(view, g, width, top, laneHeight) {
  const c = view.colors;
  const peaks = view.peaks;
  for (let ch = 0; ch < view.channels; ++ch) {
    const mid = top + ch * laneHeight + laneHeight / 2;
    const scale = (laneHeight / 2 - 2) / 32768;
    if (!peaks) continue;
    if (view.framesPerPx < 1) {
      drawSamples(view, g, width, ch, mid, scale);
      continue;
    }
    g.fillStyle = c.wave;
    for (let x = 0; x < width && view.frameAt(x) < view.frames; ++x) {
      const r = peaks.range(ch, view.frameAt(x), view.frameAt(x + 1));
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
function drawSamples(view, g, width, ch, mid, scale) {
  const { samples } = view.peaks.sound;
  const first = Math.max(0, Math.floor(view.frameAt(0)));
  const last = Math.min(view.frames - 1, Math.ceil(view.frameAt(width)));
  if (!view.peaks.sound.coverage.covers(first, last + 1)) return;
  g.strokeStyle = view.colors.wave;
  g.lineWidth = 1;
  g.beginPath();
  for (let f = first; f <= last; ++f) {
    const x = view.xAt(f + 0.5);
    const y = mid - samples[f * view.channels + ch] * scale;
    if (f === first) g.moveTo(x, y); else g.lineTo(x, y);
  }
  g.stroke();
  if (1 / view.framesPerPx >= DOT_PX_PER_FRAME) {
    g.fillStyle = view.colors.wave;
    for (let f = first; f <= last; ++f) {
      g.fillRect(view.xAt(f + 0.5) - 2, mid - samples[f * view.channels + ch] * scale - 2, 4, 4);
    }
  }
}

function drawAxis(view, g, width, axisTop) {
  const c = view.colors;
  g.fillStyle = c.axis;
  g.fillRect(0, axisTop, width, 1);
  const msPerPx = (view.framesPerPx / view.rate) * 1000;
  const step = TICK_STEPS_MS.find((s) => s / msPerPx >= TICK_MIN_PX) || TICK_STEPS_MS[TICK_STEPS_MS.length - 1];
  const firstMs = Math.ceil(((view.viewStart / view.rate) * 1000) / step) * step;
  g.font = '11px system-ui, sans-serif';
  g.textBaseline = 'top';
  g.fillStyle = c.text;
  for (let ms = firstMs; ; ms += step) {
    const x = view.xAt(view.frameOfMs(ms));
    if (x > width) break;
    g.fillRect(Math.round(x), axisTop, 1, 6);
    g.fillText(formatMs(ms), Math.round(x) + 3, axisTop + 7);
  }
}

function drawMarkers(view, g, width, axisTop) {
  const c = view.colors;
  const selected = view.hooks.selected();
  view.labelBoxes = [];
  g.font = '12px system-ui, sans-serif';
  g.textBaseline = 'middle';
  view.hooks.anchors().forEach((a, i) => {
    const frame = markerFrame(view, i, a);
    const x = Math.round(view.xAt(frame));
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
    view.labelBoxes.push({ index: i, x, w });
  });
}

// Where a marker stands: where it is being dragged to, else the frame the
// module reads for its anchor.
function markerFrame(view, i, a) {
  const d = view.gesture;
  if (d && d.kind === 'marker' && d.moved && d.index === i) return view.frameOfMs(d.ms);
  return a.frame;
}

export function paintOverview(view) {
  const { g, width, height } = fitCanvas(view.overview);
  const c = view.colors;
  g.fillStyle = c.lane;
  g.fillRect(0, 0, width, height);
  if (!view.frames) return;
  const fpp = view.frames / width;
  const loop = view.hooks.loop();
  if (loop) {
    g.fillStyle = c.loop;
    g.fillRect(loop.startFrame / fpp, 0, (loop.endFrame - loop.startFrame) / fpp, height);
  }
  const peaks = view.peaks;
  if (peaks) {
    const laneHeight = height / view.channels;
    g.fillStyle = c.wave;
    for (let ch = 0; ch < view.channels; ++ch) {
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
  for (const a of view.hooks.anchors()) g.fillRect(Math.round(a.frame / fpp), 0, 1, height);
  g.strokeStyle = c.text;
  g.lineWidth = 1;
  const vx = view.viewStart / fpp;
  const vw = Math.max(3, (view.width * view.framesPerPx) / fpp);
  g.strokeRect(vx + 0.5, 0.5, vw - 1, height - 1);
  g.fillStyle = c.playhead;
  g.fillRect(Math.round(view.hooks.playhead() / fpp), 0, 1, height);
}
