// What the browser tests share: Debian's chromium found on PATH, a fresh page of the game with the
// program's arguments, its console lines, and the user folder's files and trace read through the
// page's file system. Every wait is on what the page says, with a generous deadline.
import { execFileSync } from 'node:child_process';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

export const kDeadline = 120_000;
export const kUser = '/home/web_user/zelvane';

export function chromiumOnPath() {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const candidate = `${dir}/chromium`;
    try {
      execFileSync(candidate, ['--version'], { stdio: 'ignore' });
      return candidate;
    } catch {
      // not here
    }
  }
  throw new Error('no chromium on PATH (Debian package chromium)');
}

// The test page's server and the browser, started before a file's tests and stopped after them:
// served.server and served.browser while the tests run. The browser keeps its own autoplay policy, so
// a page's sound starts from the key or click that starts the program.
export function servedPage(pageDir) {
  const served = {};
  before(async () => {
    served.server = await serve(pageDir);
    served.browser = await chromium.launch({ executablePath: chromiumOnPath() });
  });
  after(async () => {
    await served.browser?.close();
    await served.server?.close();
  });
  return served;
}

// A fresh page (its own IndexedDB) at index.html with the program's arguments; lines: every console
// line so far. initScripts run in the page before its own scripts; prepare(context) may set up the
// context's routes before the page opens. Resolves once the data has loaded and the page waits for its
// start.
export async function openPage(browser, server, args, initScripts = [], prepare = async () => {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  for (const script of initScripts) await context.addInitScript(script);
  await prepare(context);
  const page = await context.newPage();
  const lines = [];
  const errors = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  const query = args.map((a) => 'arg=' + encodeURIComponent(a)).join('&');
  const opened = Date.now();
  const ready = pageReady(page);
  await page.goto(server.url + 'index.html' + (query ? '?' + query : ''));
  await ready;
  return { context, page, lines, errors, opened };
}

// Resolves when the page has loaded its data again (after a goto or a reload begun after this call).
export function pageReady(page) {
  return page.waitForEvent('console', {
    predicate: (m) => m.text() === 'zelvane: page ready',
    timeout: kDeadline,
  });
}

// The first console line matching pattern, waiting for it if it has not come yet.
export async function consoleLine(session, pattern) {
  const seen = session.lines.find((l) => pattern.test(l));
  if (seen) return seen;
  const m = await session.page.waitForEvent('console', {
    predicate: (msg) => pattern.test(msg.text()),
    timeout: kDeadline,
  });
  return m.text();
}

// A text file of the user folder, or null while it is not there.
export function userText(page, name) {
  return page.evaluate((file) => {
    try {
      return FS.readFile(file, { encoding: 'utf8' });
    } catch {
      return null;
    }
  }, kUser + '/' + name);
}

// A file of the user folder as a Buffer, or null while it is not there.
export async function userBytes(page, name) {
  const bytes = await page.evaluate((file) => {
    try {
      return Array.from(FS.readFile(file));
    } catch {
      return null;
    }
  }, kUser + '/' + name);
  return bytes === null ? null : Buffer.from(bytes);
}

// The last whole record of a --trace file in the user folder, or null before the first game frame.
export function lastTraceRecord(page, name) {
  return page.evaluate((file) => {
    let text;
    try {
      text = FS.readFile(file, { encoding: 'utf8' });
    } catch {
      return null;
    }
    const lines = text.trim().split('\n');
    for (let i = lines.length - 1; i >= 0; --i) {
      try {
        return JSON.parse(lines[i]);
      } catch {
        // a line being written
      }
    }
    return null;
  }, kUser + '/' + name);
}

// Every whole record of a --trace file in the user folder.
export async function traceRecords(page, name) {
  const text = (await userText(page, name)) ?? '';
  const records = [];
  for (const line of text.split('\n')) {
    try {
      records.push(JSON.parse(line));
    } catch {
      // the empty last line, or one being written
    }
  }
  return records;
}

// The player's ship in a trace record (the player's side's object the controls drive), or null.
export function shipOf(record) {
  return record?.objects.find((o) => o.side === 0 && o.phase === 1) ?? null;
}

// Calls step until done(value of probe) holds, polling; fails with what() once the deadline passes.
export async function until(probe, done, step, what) {
  const deadline = Date.now() + kDeadline;
  for (;;) {
    const value = await probe();
    if (done(value)) return value;
    if (Date.now() >= deadline) throw new Error(`${what()}: ${JSON.stringify(value)?.slice(0, 400)}`);
    await step();
  }
}

// How many pixels of the canvas are not black.
export async function litPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    if (!canvas.width || !canvas.height) return 0;
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const ctx = copy.getContext('2d');
    ctx.drawImage(canvas, 0, 0);
    const pixels = ctx.getImageData(0, 0, copy.width, copy.height).data;
    let lit = 0;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i] | pixels[i + 1] | pixels[i + 2]) ++lit;
    return lit;
  });
}

// Until most of the canvas is lit: the loading scene has run and its first picture is shown.
export async function untilLit(page) {
  const deadline = Date.now() + kDeadline;
  let lit = 0;
  while ((lit = await litPixels(page)) < 320 * 240 * 0.5) {
    if (Date.now() >= deadline) throw new Error(`the canvas stayed dark (${lit} lit pixels)`);
    await page.waitForTimeout(50);
  }
}
