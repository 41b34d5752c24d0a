// The page's row of scripts/bench: the hour opened through the page's file
// picker until its whole-sound waveform is drawn on a canvas 1280 px wide
// (the page's own marks, from the file chosen to the last column drawn),
// against the native `qrb plot --width 1280` of the same file, in turn. The
// row checks that editing and playback were there before the drawing ended,
// and that the page logged no error.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';

const WIDTH_PX = 1280;
const VIEWPORT_HEIGHT = 800;
const DRAWN_TIMEOUT_MS = 600_000;

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

// The width of the waveform's canvas as the page lays it out with a file open.
function canvasWidth(page) {
  return page.evaluate(() => {
    const main = document.getElementById('workspace');
    const hidden = main.hidden;
    main.hidden = false;
    const w = document.getElementById('wave').clientWidth;
    main.hidden = hidden;
    return w;
  });
}

// The viewport width at which the page's waveform canvas is WIDTH_PX wide
// (the list beside it takes the rest).
async function viewportFor(page, site) {
  const probe = 1800;
  await page.setViewportSize({ width: probe, height: VIEWPORT_HEIGHT });
  await page.goto(site);
  return probe - (await canvasWidth(page)) + WIDTH_PX;
}

// One opening: {drawn, editable, playable} in ms from the file chosen.
async function openOnce(page, site, file, viewportWidth) {
  await page.setViewportSize({ width: viewportWidth, height: VIEWPORT_HEIGHT });
  await page.goto(site);
  await page.waitForSelector('body[data-engine=ready]');
  const width = await canvasWidth(page);
  if (width !== WIDTH_PX) throw new Error(`the waveform is ${width} px wide, not ${WIDTH_PX}`);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('label[for=file-input]')]);
  await chooser.setFiles(file);
  await page.waitForFunction(() => ['drawn', 'failed'].includes(document.body.dataset.waveform)
    || document.body.dataset.state === 'failed' || document.querySelector('#messages .error'), null,
  { timeout: DRAWN_TIMEOUT_MS, polling: 50 });
  const failure = await page.evaluate(() => document.querySelector('#messages .error')?.innerText);
  if (failure) throw new Error(`the page: ${failure.replace(/\s+/g, ' ')}`);
  return page.evaluate(() => {
    const at = (name) => performance.getEntriesByName(name, 'mark')[0]?.startTime;
    const open = at('qrb-open');
    return { drawn: at('qrb-waveform-drawn') - open, editable: at('qrb-editable') - open, playable: at('qrb-playable') - open };
  });
}

// {ours, theirs, problem}: medians in ms over `repeat` turns.
export async function pageOpenRow(browser, { site, qrb, hour, repeat, work }) {
  if (!hour) throw new Error('no --hour to open');
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  try {
    const width = await viewportFor(page, site);
    const ours = [];
    const theirs = [];
    let late = '';
    for (let k = 0; k < repeat; ++k) {
      const t = await openOnce(page, site, hour, width);
      if (!(t.drawn > 0)) throw new Error('the page marked no drawn waveform');
      if (!(t.editable < t.drawn)) late = `editing came at ${t.editable.toFixed(0)} ms, after the drawing (${t.drawn.toFixed(0)} ms)`;
      if (!(t.playable < t.drawn)) late = `playback came at ${t.playable.toFixed(0)} ms, after the drawing (${t.drawn.toFixed(0)} ms)`;
      ours.push(t.drawn);
      const started = process.hrtime.bigint();
      const r = spawnSync(qrb, ['plot', hour, '-o', join(work, 'hour-plot.png'), '--width', String(WIDTH_PX)],
        { stdio: ['ignore', 'ignore', 'pipe'] });
      if (r.status !== 0) throw new Error(`native qrb plot failed: ${String(r.stderr).trim() || r.signal}`);
      theirs.push(Number(process.hrtime.bigint() - started) / 1e6);
    }
    const problem = errors.length ? `check: the page logged "${errors[0]}"` : (late ? `check: ${late}` : '');
    return { ours: median(ours), theirs: median(theirs), problem };
  } finally {
    await page.close();
  }
}
