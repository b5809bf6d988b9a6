// How long the web page takes to start, in headless Chromium: for each run a fresh profile opens the
// page, clicks as soon as it is ready and prints the page's own lines on the start (`page: ...`), then
// the same profile opens it a second time. Needs `scripts/web` and `npm ci` in web/ first.
//   node bench/web-start.mjs [RUNS [BYTES_PER_SECOND]]
//   ZELVANE_WEB_DIR  the page to serve (default build/web)
// With BYTES_PER_SECOND the network is held to that rate (Chromium's emulation, 20 ms latency).
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from '../web/node_modules/playwright-core/index.mjs';
import { chromiumOnPath, kDeadline } from '../web/test/page.mjs';
import { serve } from '../web/test/server.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const pageDir = process.env.ZELVANE_WEB_DIR ?? join(repo, 'build/web');
const runs = Number(process.argv[2] ?? 5);
const rate = Number(process.argv[3] ?? 0);

const server = await serve(pageDir);
const browser = await chromium.launch({ executablePath: chromiumOnPath() });
try {
  for (let run = 1; run <= runs; ++run) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    for (const visit of ['fresh', 'second']) {
      const page = await context.newPage();
      if (rate > 0) {
        const cdp = await context.newCDPSession(page);
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions',
          { offline: false, latency: 20, downloadThroughput: rate, uploadThroughput: rate });
      }
      const ready = page.waitForEvent('console', { predicate: (m) => m.text() === 'zelvane: page ready', timeout: kDeadline });
      const parts = page.waitForEvent('console', { predicate: (m) => /^page: opened/.test(m.text()), timeout: kDeadline });
      await page.goto(server.url + 'index.html');
      await ready;
      await page.mouse.click(512, 384);
      console.log(`run ${run} ${visit}: ${(await parts).text()}`);
      // The next visit finds the user folder as this one left it in IndexedDB.
      await page.waitForFunction(() => !Module.zelvaneSaving(), null, { timeout: kDeadline });
      await page.close();
    }
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
