// The page's start in a real browser (Debian's chromium through playwright-core, the test page from a
// server on 127.0.0.1): the title is drawn and the page says how long the start took; the songs'
// recordings come after the data, and a song asked for before its recording came starts when it
// does. Every wait is on what the page says, with a generous deadline; no time is checked.
//   ZELVANE_WEB_TEST_DIR  the test page (default build/web-test)
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { consoleLine, kDeadline, kUser, openPage as openSessionPage, servedPage, untilLit } from './page.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = process.env.ZELVANE_WEB_TEST_DIR ?? join(repo, 'build/web-test');
const served = servedPage(pageDir);

// A page in a fresh profile, its recordings held back until release() when hold is set; resolves
// once the page waits for its start.
async function openPage(args, { hold = false } = {}) {
  let release = () => {};
  const held = new Promise((resolve) => { release = resolve; });
  const holdRecordings = async (context) => {
    if (!hold) return;
    await context.route('**/music/**', async (route) => {
      await held;
      await route.continue();
    });
  };
  const session = await openSessionPage(served.browser, served.server, args, [], holdRecordings);
  return { ...session, release };
}

const recordings = JSON.parse(readFileSync(join(pageDir, 'music.json'), 'utf8'));

// Which of the recordings the program's file system holds now.
function recordingsInPlace(page) {
  return page.evaluate((names) => names.filter((n) => {
    try {
      FS.stat('/game/' + n);
      return true;
    } catch {
      return false;
    }
  }), recordings);
}

describe('the page start', () => {
  test('draws the title and prints how long each part of the start took', async () => {
    const session = await openPage([]);
    try {
      await session.page.mouse.click(512, 384);
      const title = await consoleLine(session, /^page: title after /);
      assert.match(title, /^page: title after \d+ ms$/);
      const parts = await consoleLine(session, /^page: opened to data /);
      assert.match(parts, /^page: opened to data \d+ ms, ready \d+ ms, start \d+ ms; then loading done \d+ ms, logo \d+ ms, title \d+ ms$/);
      const [loading, logo, shown] = /loading done (\d+) ms, logo (\d+) ms, title (\d+) ms/.exec(parts)
        .slice(1).map(Number);
      assert.ok(loading <= logo && logo <= shown, parts);
      // The title fades in from black: most of the picture is lit once it has.
      await untilLit(session.page);
      assert.deepEqual(session.errors, []);
    } finally {
      await session.context.close();
    }
  });

  test('ships the recordings apart from the data, and a song asked for before its recording came plays once it has', async () => {
    assert.ok(recordings.includes('Sound/syutujin.ogg'), JSON.stringify(recordings));
    const session = await openPage(['--audio-log', 'audio.log'], { hold: true });
    const { page } = session;
    try {
      assert.deepEqual(await recordingsInPlace(page), [], 'the data package holds no recording');
      await page.mouse.click(512, 384);
      await consoleLine(session, /^page: title after /);
      // The title's song was loaded and asked to play while its recording was still held back.
      const log = await page.evaluate((f) => FS.readFile(f, { encoding: 'utf8' }), kUser + '/audio.log');
      assert.match(log, /^load \d+ midi Sound\/syutujin\.mid ok$/m);
      assert.match(log, /^play \d+ primary \d+ \d+ ok$/m);
      session.release();
      assert.equal(await consoleLine(session, /^page: \d+ song/),
        'page: 1 song(s) that waited for their recording start now');
      await page.waitForFunction((n) => {
        return n.every((name) => {
          try {
            FS.stat('/game/' + name);
            return true;
          } catch {
            return false;
          }
        });
      }, recordings, { timeout: kDeadline });
      assert.ok(!session.lines.some((l) => /recording did not (load|come)/.test(l)), session.lines.join('\n'));
      assert.deepEqual(session.errors, []);
    } finally {
      await session.context.close();
    }
  });
});
