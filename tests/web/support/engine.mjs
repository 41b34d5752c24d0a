// The engine's run() in the browser page, for many commands in one call:
// the files cross into the page and back as base64 text.
const toBase64 = (bytes) => Buffer.from(bytes).toString('base64');
const fromBase64 = (text) => new Uint8Array(Buffer.from(text, 'base64'));

// Opens a page of the site with the engine loaded.
export async function openEngine(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto('qrb.js');
  await page.evaluate(async () => {
    const { load } = await import('/qrb.js');
    window.qrbEngine = await load();
  });
  return errors;
}

// jobs: [{ args, files }]; results as runNative gives them.
export async function runEngineAll(page, jobs) {
  const wire = jobs.map(({ args, files = {} }) => ({
    args,
    files: Object.fromEntries(Object.entries(files).map(([n, b]) => [n, toBase64(b)])),
  }));
  const results = await page.evaluate(async (wireJobs) => {
    const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const encode = (bytes) => {
      let text = '';
      const chunk = 0x8000;
      for (let i = 0; i < bytes.length; i += chunk) text += String.fromCharCode(...bytes.subarray(i, i + chunk));
      return btoa(text);
    };
    const out = [];
    for (const job of wireJobs) {
      const files = Object.fromEntries(Object.entries(job.files).map(([n, t]) => [n, decode(t)]));
      try {
        const r = await window.qrbEngine.run(job.args, files);
        out.push({ ...r, files: Object.fromEntries(Object.entries(r.files).map(([n, b]) => [n, encode(b)])) });
      } catch (e) {
        out.push({ failure: String(e && e.message ? e.message : e) });
      }
    }
    return out;
  }, wire);
  return results.map((r) => (r.failure ? r : { ...r, files: Object.fromEntries(Object.entries(r.files).map(([n, t]) => [n, fromBase64(t)])) }));
}

export async function runEngine(page, args, files = {}) {
  return (await runEngineAll(page, [{ args, files }]))[0];
}
