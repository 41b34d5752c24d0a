// Playback through Web Audio of the decoded samples as they are: the audio
// context runs at the sound's own rate, and the samples go out in short
// buffers scheduled one after the other, so that even an hour's sound needs
// no buffer of its whole length. With a loop, the buffers run from the loop's
// end straight on at its start.

const BUFFER_SECONDS = 0.5;
const AHEAD_SECONDS = 1.5;
const TICK_MS = 100;

export class Player {
  constructor(sound) {
    this.sound = sound;
    this.context = null;
    this.segments = [];
    this.timer = 0;
    this.playing = false;
    this.onEnd = () => {};
  }

  ensureContext() {
    if (!this.context) {
      try {
        this.context = new AudioContext({ sampleRate: this.sound.rate, latencyHint: 'interactive' });
      } catch {
        // A rate the browser refuses: it resamples.
        this.context = new AudioContext();
      }
    }
    return this.context;
  }

  // Plays from frame `from`; loop: {startFrame, endFrame} or null.
  async play(from, loop) {
    this.stop();
    const context = this.ensureContext();
    if (context.state !== 'running') await context.resume();
    this.loop = loop && loop.endFrame > loop.startFrame ? loop : null;
    if (this.loop && (from < this.loop.startFrame || from >= this.loop.endFrame)) from = this.loop.startFrame;
    this.nextFrame = Math.max(0, Math.min(Math.floor(from), this.sound.frames));
    this.nextTime = context.currentTime + 0.05;
    this.startedFrame = this.nextFrame;
    this.startedTime = this.nextTime;
    this.playing = true;
    this.schedule();
    this.timer = setInterval(() => this.schedule(), TICK_MS);
  }

  schedule() {
    const context = this.context;
    const { rate, channels, samples, frames } = this.sound;
    const chunk = Math.max(1, Math.round(rate * BUFFER_SECONDS));
    while (this.playing && this.nextTime < context.currentTime + AHEAD_SECONDS) {
      const end = this.loop ? this.loop.endFrame : frames;
      if (this.nextFrame >= end) {
        if (!this.loop) break;
        this.nextFrame = this.loop.startFrame;
      }
      // Frames still being decoded: wait for them.
      const reach = this.sound.coverage.reach(this.nextFrame);
      if (reach <= this.nextFrame) {
        this.nextTime = Math.max(this.nextTime, context.currentTime + TICK_MS / 1000);
        break;
      }
      const count = Math.min(chunk, (this.loop ? this.loop.endFrame : frames) - this.nextFrame, reach - this.nextFrame);
      const buffer = context.createBuffer(channels, count, rate);
      for (let c = 0; c < channels; ++c) {
        const out = buffer.getChannelData(c);
        for (let i = 0, at = this.nextFrame * channels + c; i < count; ++i, at += channels) {
          out[i] = samples[at] / 32768;
        }
      }
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      source.start(this.nextTime);
      this.segments.push({ source, time: this.nextTime, frame: this.nextFrame, count });
      this.nextTime += count / rate;
      this.nextFrame += count;
    }
    const now = context.currentTime;
    while (this.segments.length > 1 && this.segments[1].time <= now) this.segments.shift();
    if (!this.loop && this.nextFrame >= frames && now >= this.nextTime) {
      this.stop();
      this.onEnd(frames);
    }
  }

  // The frame that sounds now.
  get position() {
    if (!this.playing || !this.segments.length) return null;
    const now = this.context.currentTime;
    const s = this.segments.find((seg) => now < seg.time + seg.count / this.sound.rate) || this.segments[this.segments.length - 1];
    const into = Math.max(0, Math.min(s.count, (now - s.time) * this.sound.rate));
    return s.frame + into;
  }

  stop() {
    clearInterval(this.timer);
    this.timer = 0;
    for (const s of this.segments) {
      try { s.source.stop(); } catch { /* not started yet */ }
      s.source.disconnect();
    }
    this.segments = [];
    this.playing = false;
  }

  close() {
    this.stop();
    if (this.context) this.context.close();
  }
}
