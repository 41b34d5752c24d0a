// Playwright's test runner for qrb's engine and page, in Debian's Chromium
// (no browser of Playwright's own: none can be downloaded). The site is served
// by scripts/web; QRB_WEB_URL names it. The engine's tests run the native qrb
// beside it (QRB_NATIVE).
import { defineConfig } from '@playwright/test';

const chromium = process.env.QRB_CHROMIUM || '/usr/bin/chromium';
const results = process.env.QRB_WEB_RESULTS || 'results.json';

export default defineConfig({
  testDir: '.',
  testMatch: /.*\.spec\.mjs$/,
  outputDir: process.env.QRB_WEB_OUTPUT || 'test-results',
  timeout: 120_000,
  workers: Number(process.env.QRB_WEB_WORKERS || 2),
  reporter: [['list'], ['json', { outputFile: results }]],
  use: {
    baseURL: process.env.QRB_WEB_URL || 'http://127.0.0.1:8080/',
    browserName: 'chromium',
    launchOptions: {
      executablePath: chromium,
      // Chromium's fake audio output lets playback run headless; the rest
      // keeps it off a network this machine does not have.
      args: ['--autoplay-policy=no-user-gesture-required', '--use-fake-ui-for-media-stream',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--no-first-run', '--disable-quic'],
    },
  },
});
