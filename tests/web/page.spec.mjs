// The page in headless Chromium, driven with real mouse and keyboard events,
// its results held against the native qrb on the same files.
import { test, expect } from '@playwright/test';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  ANCHORS, AXIS_FROM_FOOT, LABEL_Y, RATE, SHOTS, formatMs, listedAnchors, makeFixtures, nativeOutput, openByPicker,
  openedAndDrawn, parseShownTime, waveGeometry, watchErrors, xOfMs,
} from './page-fixtures.mjs';
import { runNative } from './support/native.mjs';

let dir;
test.beforeAll(async () => {
  dir = await makeFixtures();
  mkdirSync(SHOTS, { recursive: true });
});

const fixture = (name) => path.join(dir, name);
// The fixtures of those names, as runNative takes its files.
const fixtures = (...names) => Object.fromEntries(names.map((n) => [n, readFileSync(fixture(n))]));

const [, VERSE, LAST] = ANCHORS.map((a) => a.ms);

// The page at url with a fixture opened through its file picker and drawn;
// what it logs as errors.
async function opened(page, name = 'bursts.qrb', url = '/') {
  const errors = watchErrors(page);
  await page.goto(url);
  await openByPicker(page, fixture(name));
  await openedAndDrawn(page);
  return errors;
}

async function saved(page, buttonName = 'Save QRB') {
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: buttonName, exact: true }).click()]);
  const target = path.join(dir, `page-${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(target);
  return { name: download.suggestedFilename(), bytes: readFileSync(target) };
}

async function playheadMs(page) {
  return parseShownTime(await page.locator('#playhead-time').textContent());
}

function anchorRow(page, label) {
  return page.locator('#anchor-rows tr').filter({ has: page.locator(`input.label[value="${label}"]`) });
}

async function expectAnchors(page, anchors) {
  await expect.poll(() => listedAnchors(page)).toEqual(anchors.map((a) => ({ time: formatMs(a.ms), label: a.label })));
}

test('the anchors edited by mouse and keys save as qrb anchors writes the same edits', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  const errors = await opened(page);
  await expectAnchors(page, ANCHORS);
  await page.screenshot({ path: path.join(SHOTS, 'page.png') });
  const lanesY = async () => { const g = await waveGeometry(page); return g.box.y + g.box.height / 2; };

  // The playhead by a click in the lanes, an anchor there by the A key.
  let g = await waveGeometry(page);
  await page.mouse.click(xOfMs(g, 3200), await lanesY());
  const added = await playheadMs(page);
  expect(Math.abs(added - 3200)).toBeLessThan(10);
  await page.keyboard.press('a');
  await expectAnchors(page, [...ANCHORS, { ms: added, label: 'anchor 4' }]);

  // "verse" dragged by its label 250 ms later, closer in so that a pixel is
  // less than a millisecond, the time shown while dragging.
  g = await waveGeometry(page);
  await page.mouse.click(xOfMs(g, VERSE) + 30, await lanesY());
  for (let i = 0; i < 3; ++i) await page.keyboard.press('+');
  g = await waveGeometry(page);
  const msPerPx = (g.framesPerPx / RATE) * 1000;
  expect(msPerPx).toBeLessThan(1);
  const from = xOfMs(g, VERSE);
  await page.mouse.move(from + 1, g.box.y + LABEL_Y);
  await page.mouse.down();
  let x = from + 1 + 250 / msPerPx;
  await page.mouse.move(x, g.box.y + LABEL_Y, { steps: 8 });
  const dragTime = page.locator('#drag-time');
  await expect(dragTime).toBeVisible();
  for (let tries = 0; tries < 4 && (await dragTime.textContent()) !== formatMs(VERSE + 250); ++tries) {
    x += parseShownTime(await dragTime.textContent()) < VERSE + 250 ? 1 : -1;
    await page.mouse.move(x, g.box.y + LABEL_Y);
  }
  await expect(dragTime).toHaveText(formatMs(VERSE + 250));
  await page.mouse.up();
  await expect(dragTime).toBeHidden();
  await expectAnchors(page, [ANCHORS[0], { ms: VERSE + 250, label: 'verse' }, ANCHORS[2], { ms: added, label: 'anchor 4' }]);

  // "last bar" renamed in the list, "anchor 4" on its marker's label.
  await anchorRow(page, 'last bar').locator('input.label').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('chorus');
  await page.keyboard.press('Enter');
  await page.keyboard.press('0');
  await expectAnchors(page, [ANCHORS[0], { ms: VERSE + 250, label: 'verse' }, { ms: LAST, label: 'chorus' }, { ms: added, label: 'anchor 4' }]);
  g = await waveGeometry(page);
  await page.mouse.dblclick(xOfMs(g, added) + 10, g.box.y + LABEL_Y);
  const rename = page.locator('#marker-rename');
  await expect(rename).toBeFocused();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('outro');
  await page.keyboard.press('Enter');
  await expectAnchors(page, [ANCHORS[0], { ms: VERSE + 250, label: 'verse' }, { ms: LAST, label: 'chorus' }, { ms: added, label: 'outro' }]);

  // "intro" chosen in the list and removed by the Delete key.
  await anchorRow(page, 'intro').locator('td').first().click();
  await page.keyboard.press('Delete');
  await expectAnchors(page, [{ ms: VERSE + 250, label: 'verse' }, { ms: LAST, label: 'chorus' }, { ms: added, label: 'outro' }]);

  // The loop by a drag along the time axis.
  g = await waveGeometry(page);
  const axisY = g.box.y + g.box.height - AXIS_FROM_FOOT;
  await page.mouse.move(xOfMs(g, 500), axisY);
  await page.mouse.down();
  await page.mouse.move(xOfMs(g, 2000), axisY, { steps: 6 });
  await page.mouse.up();
  await expect(page.locator('#loop-now')).toHaveText(/^Loop from /);
  const loopStart = Number(await page.locator('#loop-start').inputValue());
  const loopEnd = Number(await page.locator('#loop-end').inputValue());
  expect(Math.abs(loopStart - 500)).toBeLessThan(10);
  expect(Math.abs(loopEnd - 2000)).toBeLessThan(10);

  // Undo takes back the loop and the removal; redo puts both back.
  const final = [{ ms: VERSE + 250, label: 'verse' }, { ms: LAST, label: 'chorus' }, { ms: added, label: 'outro' }];
  await page.keyboard.press('Control+Z');
  await expect(page.locator('#loop-now')).toHaveText('No loop.');
  await page.keyboard.press('Control+Z');
  await expectAnchors(page, [ANCHORS[0], ...final]);
  await page.keyboard.press('Control+Shift+Z');
  await expectAnchors(page, final);
  await page.keyboard.press('Control+Shift+Z');
  await expect(page.locator('#loop-now')).toHaveText(`Loop from ${formatMs(loopStart)} to ${formatMs(loopEnd)}`);
  await expect(page.getByRole('button', { name: 'Redo' })).toBeDisabled();

  await page.screenshot({ path: path.join(SHOTS, 'page-edited.png') });

  // The saved file is byte for byte what qrb anchors writes for those edits.
  const file = await saved(page);
  expect(file.name).toBe('bursts.qrb');
  const expected = await nativeOutput(['anchors', 'bursts.qrb', '--add', `${added}ms=anchor 4`, '--remove', 'verse',
    '--add', `${VERSE + 250}ms=verse`, '--remove', 'last bar', '--add', `${LAST}ms=chorus`, '--remove', 'anchor 4',
    '--add', `${added}ms=outro`, '--remove', 'intro', '--loop', `${loopStart}ms,${loopEnd}ms`, '-o', 'expected.qrb'],
  fixtures('bursts.qrb'), 'expected.qrb');
  expect(Buffer.compare(file.bytes, expected)).toBe(0);
  expect(errors).toEqual([]);
});

test('labels and CUE sheets go out as qrb anchors --export writes them and come back in through --import', async ({ page }) => {
  const errors = await opened(page);
  for (const [button, extension] of [['Export labels', '.txt'], ['Export CUE', '.cue']]) {
    const file = await saved(page, button);
    expect(file.name).toBe(`bursts${extension}`);
    const expected = await nativeOutput(['anchors', 'bursts.qrb', '--export', `bursts${extension}`], fixtures('bursts.qrb'),
      `bursts${extension}`);
    expect(file.bytes.toString()).toBe(Buffer.from(expected).toString());
  }
  // A label file of other anchors, imported: the saved file is qrb's import.
  writeFileSync(fixture('other.txt'), '0.250000\t0.250000\tone\n3.000000\t3.000000\ttwo\n');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByText('Import labels…').click()]);
  await chooser.setFiles(fixture('other.txt'));
  await expectAnchors(page, [{ ms: 250, label: 'one' }, { ms: 3000, label: 'two' }]);
  const expected = await nativeOutput(['anchors', 'bursts.qrb', '--import', 'other.txt', '-o', 'expected.qrb'],
    fixtures('bursts.qrb', 'other.txt'), 'expected.qrb');
  expect(Buffer.compare((await saved(page)).bytes, expected)).toBe(0);
  expect(errors).toEqual([]);
});

test('playback starts, the playhead moves, pauses, plays from an anchor and keeps to the loop', async ({ page }) => {
  const errors = await opened(page);

  await page.getByRole('button', { name: 'Play', exact: true }).click();
  await expect(page.locator('body')).toHaveAttribute('data-playing', 'true');
  await expect.poll(() => playheadMs(page)).toBeGreaterThan(300);
  await page.locator('#wave').focus();
  await page.keyboard.press(' ');
  await expect(page.locator('body')).toHaveAttribute('data-playing', 'false');
  const paused = await playheadMs(page);
  await page.waitForTimeout(300);
  expect(await playheadMs(page)).toBe(paused);

  // Key 2: from the second anchor on.
  await page.keyboard.press('2');
  await expect(page.locator('body')).toHaveAttribute('data-playing', 'true');
  await expect.poll(() => playheadMs(page)).toBeGreaterThan(VERSE + 200);
  await page.keyboard.press(' ');

  // Loop playback between 1.0 and 1.5 s: past its end it comes round again.
  await page.locator('#loop-start').fill('1000');
  await page.locator('#loop-end').fill('1500');
  await page.getByRole('button', { name: 'Set loop' }).click();
  await expect(page.locator('#loop-now')).toHaveText('Loop from 0:01.000 to 0:01.500');
  await page.getByLabel('Loop playback').check();
  await page.getByRole('button', { name: 'Play', exact: true }).click();
  const seen = [];
  for (let i = 0; i < 20; ++i) { seen.push(await playheadMs(page)); await page.waitForTimeout(60); }
  expect(Math.min(...seen)).toBeGreaterThanOrEqual(1000);
  expect(Math.max(...seen)).toBeLessThanOrEqual(1500);
  expect(seen.some((t, i) => i > 0 && t < seen[i - 1])).toBe(true);
  expect(errors).toEqual([]);
});

test('a damaged file shows what qrb verify says and is repaired as qrb repair does', async ({ page }) => {
  const errors = await opened(page, 'damaged.qrb');
  const verify = await runNative(['verify', 'damaged.qrb'], fixtures('damaged.qrb'));
  expect(verify.code).toBe(1);
  await expect(page.locator('#verify-text')).toHaveText(verify.stdout.trim());
  const repair = await runNative(['repair', 'damaged.qrb', '-o', 'repaired.qrb'], fixtures('damaged.qrb'));
  expect(repair.code).toBe(0);
  await page.getByRole('button', { name: 'Repair' }).click();
  await expect(page.locator('#repair-text')).toHaveText(repair.stdout.trim());
  await expect(page.locator('#verify-text')).toHaveText('damaged.qrb: ok');
  await openedAndDrawn(page);
  expect(Buffer.compare((await saved(page)).bytes, repair.files['repaired.qrb'])).toBe(0);
  expect(errors).toEqual([]);
});

test('a file that is not QRB shows one readable message with the engine\'s line', async ({ page }) => {
  await page.goto('/');
  await openByPicker(page, fixture('note.txt'));
  const line = (await runNative(['anchors', 'note.txt', '--json'], fixtures('note.txt'))).stderr.trim();
  expect(line).toMatch(/^qrb: note\.txt: /);
  await expect(page.locator('#messages .message')).toHaveCount(1);
  await expect(page.locator('#messages .message.error')).toContainText('Could not open note.txt');
  await expect(page.locator('#messages .message.error')).toContainText(line);
  await expect(page.locator('#workspace')).toBeHidden();
});

// The dialog's choice of an encode at that rate and bit rate.
const encodeAt = (rate, kbps) => async (dialog) => {
  await dialog.getByLabel('Sample rate').selectOption(String(rate));
  await dialog.getByLabel('Bit rate').selectOption(String(kbps));
};

// Sound files that are not QRB files, made into QRB files through the dialog.
const SOUND_FILES = [
  {
    what: 'a WAV file is encoded at the rate and bit rate chosen, its cue points as anchors',
    file: 'bursts.wav',
    choose: encodeAt(44100, 128),
    anchors: ANCHORS,
  },
  {
    what: 'an AIFF file is encoded at the rate and bit rate chosen, its markers as anchors',
    file: 'bursts.aiff',
    choose: encodeAt(22050, 64),
    anchors: ANCHORS,
  },
  {
    what: 'an MP3 file\'s frames are wrapped as qrb wrap wraps them',
    file: 'bursts.mp3',
    choose: async (dialog) => { await expect(dialog.getByLabel('Wrap them as they are')).toBeChecked(); },
    anchors: [],
    native: ['wrap', 'bursts.mp3', '-o', 'bursts.qrb'],
  },
];
for (const sound of SOUND_FILES) {
  test(sound.what, async ({ page }) => {
    const errors = watchErrors(page);
    await page.goto('/');
    await openByPicker(page, fixture(sound.file));
    const dialog = page.getByRole('dialog');
    await expect(dialog).toBeVisible();
    await sound.choose(dialog);
    await dialog.getByRole('button', { name: 'Make QRB' }).click();
    await openedAndDrawn(page);
    await expectAnchors(page, sound.anchors);
    await expect(page.locator('#verify-text')).toHaveText('bursts.qrb: ok');
    if (sound.native) {
      const expected = await nativeOutput(sound.native, fixtures(sound.file), 'bursts.qrb');
      expect(Buffer.compare((await saved(page)).bytes, expected)).toBe(0);
    }
    expect(errors).toEqual([]);
  });
}

test('the loop set from two anchors saves as qrb anchors --loop writes it', async ({ page }) => {
  const errors = await opened(page);
  await page.getByLabel('Loop start at an anchor').selectOption({ index: 1 });
  await page.getByLabel('Loop end at an anchor').selectOption({ index: 3 });
  await page.getByRole('button', { name: 'Set loop' }).click();
  await expect(page.locator('#loop-now')).toHaveText(`Loop from ${formatMs(ANCHORS[0].ms)} to ${formatMs(LAST)}`);
  const expected = await nativeOutput(['anchors', 'bursts.qrb', '--loop', `${ANCHORS[0].ms}ms,${LAST}ms`, '-o', 'expected.qrb'],
    fixtures('bursts.qrb'), 'expected.qrb');
  expect(Buffer.compare((await saved(page)).bytes, expected)).toBe(0);
  expect(errors).toEqual([]);
});

test('at a phone\'s width the page fits and the file opens', async ({ page }) => {
  await page.setViewportSize({ width: 390, height: 844 });
  const errors = await opened(page);
  await expectAnchors(page, ANCHORS);
  expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(390);
  await page.screenshot({ path: path.join(SHOTS, 'page-phone.png'), fullPage: true });
  expect(errors).toEqual([]);
});

test('a long sound decoded in parts side by side plays and draws the samples of the whole decode', async ({ page }) => {
  const errors = watchErrors(page);
  const long = fixture('long.qrb');
  writeFileSync(long, await nativeOutput(['encode', 'long.wav', '-o', 'long.qrb', '--rate', '22050', '--bitrate', '64'],
    fixtures('long.wav'), 'long.qrb'));
  await page.goto('/?decoders=3');
  await openByPicker(page, long);
  await openedAndDrawn(page);
  const bytes = readFileSync(long).toString('base64');
  const difference = await page.evaluate(async (text) => {
    const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const { load } = await import('/qrb.js');
    const engine = await load();
    const r = await engine.run(['decode', 'long.qrb', '-o', 'long.wav'], { 'long.qrb': bytes });
    const wav = r.files['long.wav'];
    const view = new DataView(wav.buffer, wav.byteOffset);
    let at = 12;
    while (String.fromCharCode(...wav.subarray(at, at + 4)) !== 'data') at += 8 + view.getUint32(at + 4, true);
    const whole = new Int16Array(wav.slice(at + 8, at + 8 + view.getUint32(at + 4, true)).buffer);
    const played = window.qrbPage.samples();
    if (played.length !== whole.length) return `${played.length} samples; the whole decode has ${whole.length}`;
    const first = played.findIndex((v, i) => v !== whole[i]);
    if (first >= 0) return `sample ${first} is ${played[first]}; the whole decode's is ${whole[first]}`;
    // The waveform's min and max over spans of whole blocks (of the fine
    // blocks and of the coarse ones), across the parts' seams too, against
    // the whole decode's samples.
    const channels = 2;
    const frames = whole.length / channels;
    for (const span of [4096, 4096 * 8]) {
      for (let from = 0; from < frames; from += span) {
        const to = Math.min(frames, from + span);
        for (let c = 0; c < channels; ++c) {
          let lo = 32767;
          let hi = -32768;
          for (let f = from; f < to; ++f) {
            lo = Math.min(lo, whole[f * channels + c]);
            hi = Math.max(hi, whole[f * channels + c]);
          }
          const drawn = window.qrbPage.peaks(c, from, to);
          if (!drawn || drawn[0] !== lo || drawn[1] !== hi)
            return `frames ${from} to ${to} of channel ${c} are drawn as ${drawn}; the whole decode's span is ${lo},${hi}`;
        }
      }
    }
    return '';
  }, bytes);
  expect(difference).toBe('');
  expect(errors).toEqual([]);
});

// The other two ways in: a file dropped on the page, and ?file= naming one
// on the same site.
const OPENERS = [
  {
    way: 'dropped on the page',
    open: async (page, bytes) => {
      await page.goto('/');
      const drop = await page.evaluateHandle((text) => {
        const data = new DataTransfer();
        data.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], 'bursts.qrb'));
        return data;
      }, bytes.toString('base64'));
      await page.dispatchEvent('main', 'dragover', { dataTransfer: drop });
      await page.dispatchEvent('body', 'drop', { dataTransfer: drop });
    },
  },
  {
    way: 'named by ?file=',
    open: async (page, bytes) => {
      await page.route('**/sounds/bursts.qrb', (route) => route.fulfill({ status: 200, body: bytes }));
      await page.goto('/?file=sounds/bursts.qrb');
    },
  },
];
for (const { way, open } of OPENERS) {
  test(`a QRB file ${way} opens with its anchors`, async ({ page }) => {
    const errors = watchErrors(page);
    await open(page, readFileSync(fixture('bursts.qrb')));
    await openedAndDrawn(page);
    await expectAnchors(page, ANCHORS);
    expect(errors).toEqual([]);
  });
}

test('an edit the engine refuses shows its line, and the file stays as it was', async ({ page }) => {
  await page.goto('/');
  await openByPicker(page, fixture('bursts.qrb'));
  await openedAndDrawn(page);
  const time = page.getByLabel('Time of anchor 2');
  await time.fill('0:09.000');
  await time.press('Enter');
  const refused = await runNative(['anchors', 'bursts.qrb', '--remove', 'verse', '--add', '9000ms=verse'], fixtures('bursts.qrb'));
  expect(refused.code).toBe(1);
  await expect(page.locator('#messages .message.error')).toContainText(refused.stderr.trim());
  await expectAnchors(page, ANCHORS);
  await expect(page.getByRole('button', { name: 'Undo' })).toBeDisabled();
  expect(Buffer.compare((await saved(page)).bytes, readFileSync(fixture('bursts.qrb')))).toBe(0);
});

test('the wheel and the keys zoom down to single samples and scroll, and every control has a name', async ({ page }) => {
  const errors = await opened(page);
  const scale = async () => (await waveGeometry(page)).framesPerPx;
  const whole = await scale();
  const g = await waveGeometry(page);
  await page.mouse.move(g.box.x + g.box.width / 2, g.box.y + g.box.height / 2);
  await page.mouse.wheel(0, -400);
  await expect.poll(scale).toBeLessThan(whole / 2);
  // + until a sample spans many pixels; then → scrolls the view on.
  await page.locator('#wave').focus();
  for (let i = 0; i < 16; ++i) await page.keyboard.press('+');
  expect(await scale()).toBeLessThanOrEqual(1 / 16);
  const start = (await waveGeometry(page)).viewStart;
  await page.keyboard.press('ArrowRight');
  await expect.poll(async () => (await waveGeometry(page)).viewStart).toBeGreaterThan(start);
  await page.keyboard.press('0');
  await expect.poll(scale).toBeCloseTo(whole, 6);
  // Every button, field and list has a name that a screen reader says.
  const unnamed = await page.locator('button:visible, input:not([type=file]):visible, select:visible, canvas')
    .evaluateAll((controls) => controls.filter((c) => !(c.getAttribute('aria-label') || (c.labels && c.labels.length)
      || c.textContent.trim())).map((c) => c.outerHTML.slice(0, 80)));
  expect(unnamed).toEqual([]);
  expect(errors).toEqual([]);
});

test('two fingers pinch the waveform closer and a finger drags it along, at a phone\'s width', async ({ browser }) => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const errors = await opened(page);
  const scale = async () => (await waveGeometry(page)).framesPerPx;
  const whole = await scale();
  const g = await waveGeometry(page);
  const y = g.box.y + g.box.height / 2;
  const mid = g.box.x + g.box.width / 2;
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((x, id) => ({ x, y, id })),
  });
  // Fingers 20 px apart moved to 120 px apart: six times closer.
  await touch('touchStart', [mid - 10, mid + 10]);
  for (let d = 10; d <= 60; d += 10) await touch('touchMove', [mid - d, mid + d]);
  await touch('touchEnd', []);
  await expect.poll(scale).toBeLessThan(whole / 4);
  const start = (await waveGeometry(page)).viewStart;
  await touch('touchStart', [mid]);
  for (let x = mid; x >= mid - 100; x -= 20) await touch('touchMove', [x]);
  await touch('touchEnd', []);
  await expect.poll(async () => (await waveGeometry(page)).viewStart).toBeGreaterThan(start);
  expect(errors).toEqual([]);
  await context.close();
});
