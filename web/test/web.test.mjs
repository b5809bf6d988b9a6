// The web build in a real browser: Debian's chromium driven by playwright-core, the page served from
// 127.0.0.1 by a server the tests start and stop. Every wait is on what the page says (its console,
// its canvas, the program's trace), each with a generous deadline.
//   ZELVANE_WEB_TEST_DIR  the test page (default build/web-test)
//   ZELVANE_NATIVE        the native game whose timedemo line the page must equal (build/default/zelvane)
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { consoleLine, kDeadline, kUser, litPixels, openPage as openSessionPage, servedPage, untilLit } from './page.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = process.env.ZELVANE_WEB_TEST_DIR ?? join(repo, 'build/web-test');
const native = process.env.ZELVANE_NATIVE ?? join(repo, 'build/default/zelvane');

const served = servedPage(pageDir);

function openPage(args) {
  return openSessionPage(served.browser, served.server, args);
}

// Fields of a timedemo summary line that must agree between builds (not the seconds or the rate).
function summary(line) {
  const m = /^timedemo: (\d+) frames, [\d.]+ s, [\d.]+ fps, score (\d+), hash ([0-9a-f]{16})$/.exec(line);
  assert.ok(m, `not a timedemo line: ${line}`);
  return { frames: Number(m[1]), score: Number(m[2]), hash: m[3] };
}

function nativeTimedemo() {
  const work = mkdtempSync(join(tmpdir(), 'zelvane-web-native-'));
  try {
    const data = join(work, 'data');
    cpSync(join(repo, 'build/web-data/test'), data, { recursive: true });
    const out = execFileSync(native, ['-C', data, '--timedemo', 'Replay/Replay00.rep', '--verify'], {
      env: { ...process.env, XDG_RUNTIME_DIR: work },
      encoding: 'utf8',
    });
    return out.trim().split('\n');
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

describe('the web build', () => {
  test('plays the golden replay to the same frames, score and hash as the native build', async () => {
    const session = await openPage(['--timedemo', 'Replay/Replay00.rep', '--verify']);
    try {
      await session.page.keyboard.press('Space');
      const line = await consoleLine(session, /^timedemo: \d+ frames/);
      const verified = await consoleLine(session, /^timedemo: verify/);
      await consoleLine(session, /^zelvane: exit /);
      const expected = nativeTimedemo();
      assert.deepEqual(summary(line), summary(expected[0]));
      assert.deepEqual(summary(line), { frames: 4425, score: 319390, hash: 'd028f4b0871a895d' });
      assert.equal(verified, expected[1]);
      assert.match(verified, /^timedemo: verify ok, \d+ checkpoints$/);
      assert.ok(session.lines.includes('zelvane: exit 0'), session.lines.join('\n'));
      assert.deepEqual(session.errors, []);
    } finally {
      await session.context.close();
    }
  });

  test('shows the title on a canvas at a whole multiple of 320x240', async () => {
    const session = await openPage([]);
    try {
      await session.page.mouse.click(512, 384);
      const started = Date.now();
      await session.page.waitForFunction(
        () => {
          const c = document.getElementById('canvas');
          return c.width > 0 && getComputedStyle(document.getElementById('cover')).display === 'none';
        },
        null,
        { timeout: kDeadline },
      );
      // The title is drawn once the loading scene has run: most of the picture is lit then.
      const deadline = Date.now() + kDeadline;
      let lit = 0;
      while ((lit = await litPixels(session.page)) < 320 * 240 * 0.5 && Date.now() < deadline) {
        await session.page.waitForTimeout(50);
      }
      assert.ok(lit >= 320 * 240 * 0.5, `the canvas stayed dark (${lit} lit pixels)`);
      console.log(`# title ${Date.now() - session.opened} ms after the page was opened, ` +
        `${Date.now() - started} ms after the start`);
      const box = await session.page.locator('#canvas').boundingBox();
      assert.equal(box.width % 320, 0, `canvas width ${box.width}`);
      assert.equal(box.width / 320, box.height / 240);
      assert.equal(box.width, 960, 'the largest multiple that fits 1024x768 is 3x');
      assert.deepEqual(session.errors, []);
    } finally {
      await session.context.close();
    }
  });

  test('keys start a game whose trace shows the ship moving right and left, with its song playing, and a focus loss pauses it', async () => {
    const session = await openPage(['--trace', 'trace.jsonl', '--audio-log', 'audio.log']);
    const { page } = session;
    // The ship: the player's side's object that the controls drive (phase 1).
    const shipX = () =>
      page.evaluate((file) => {
        let text;
        try {
          text = FS.readFile(file, { encoding: 'utf8' });
        } catch {
          return null;
        }
        const lines = text.trim().split('\n');
        for (let i = lines.length - 1; i >= 0; --i) {
          let record;
          try {
            record = JSON.parse(lines[i]);
          } catch {
            continue;  // a line being written
          }
          const ship = record.objects.find((o) => o.side === 0 && o.phase === 1);
          if (ship) return ship.x;
        }
        return null;
      }, kUser + '/trace.jsonl');
    const until = async (what, holding, done) => {
      const deadline = Date.now() + kDeadline;
      for (;;) {
        const x = await shipX();
        if (done(x)) return x;
        assert.ok(Date.now() < deadline, `${what}: the ship is at ${x}`);
        if (holding) {
          await page.keyboard.down(holding);
          await page.waitForTimeout(100);
        } else {
          await page.keyboard.press('Enter', { delay: 100 });
          await page.waitForTimeout(100);
        }
      }
    };
    try {
      await page.keyboard.press('Enter');
      const start = await until('entering the game', null, (x) => x !== null);
      const right = await until('holding Right', 'ArrowRight', (x) => x > start);
      await page.keyboard.up('ArrowRight');
      await until('holding Left', 'ArrowLeft', (x) => x < right);
      await page.keyboard.up('ArrowLeft');
      // Leaving the page's window opens the pause menu, as losing the focus does on Linux.
      await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
      await page.waitForFunction(
        (file) => /"paused":1,/.test(FS.readFile(file, { encoding: 'utf8' }).trim().split('\n').pop()),
        kUser + '/trace.jsonl',
        { timeout: kDeadline },
      );
      // Every song loads and plays from its recording: no MIDI line of the audio log fails.
      const log = await page.evaluate((file) => FS.readFile(file, { encoding: 'utf8' }), kUser + '/audio.log');
      const midi = log.split('\n').filter((l) => / midi /.test(l) || /^play .* \S+\.mid /.test(l));
      assert.ok(midi.some((l) => /^load \d+ midi sound\/Stage1\.mid ok$/.test(l)), log);
      assert.ok(midi.every((l) => / ok$/.test(l)), midi.join('\n'));
      assert.ok(!session.lines.some((l) => /recording did not load/.test(l)), session.lines.join('\n'));
      assert.deepEqual(session.errors, []);
    } finally {
      await session.context.close();
    }
  });

  test('keeps the user folder in IndexedDB across a reload', async () => {
    const session = await openPage([]);
    const { page } = session;
    const saved = () =>
      page.evaluate((folder) => {
        try {
          return FS.readdir(folder).filter((n) => n === 'zelvane.cfg' || /\.tbl2$/.test(n)).length;
        } catch {
          return 0;
        }
      }, kUser);
    try {
      assert.equal(await saved(), 0, 'a new page starts with an empty user folder');
      await page.keyboard.press('Enter');
      // The first start writes zelvane.cfg and then, a turn later, the blend tables; each write waits
      // for its store, and the first picture comes after the last of them.
      await page.waitForFunction((folder) => FS.readdir(folder).includes('zelvane.cfg'), kUser, {
        timeout: kDeadline,
      });
      await untilLit(page);
      await page.waitForFunction(() => !Module.zelvaneSaving(), null, { timeout: kDeadline });
      const before = await saved();
      const ready = page.waitForEvent('console', {
        predicate: (m) => m.text() === 'zelvane: page ready',
        timeout: kDeadline,
      });
      await page.reload();
      await ready;
      assert.equal(await saved(), before, 'the files are back before the program starts again');
      const cfg = await page.evaluate((f) => FS.readFile(f, { encoding: 'utf8' }), kUser + '/zelvane.cfg');
      assert.match(cfg, /^scale = /m);
      assert.deepEqual(session.errors, []);
    } finally {
      await session.context.close();
    }
  });

  test('keeps a settings save that the tab was closed on at the very next picture', async () => {
    const session = await openPage(['--keys', 'options.keys']);
    const { page, context } = session;
    // The options from the title menu, lives up to 3, then "back", which saves System.dat and draws
    // the next picture in the same scene call. Each key is held two calls, so that a call the
    // 16 ms gate lets by cannot lose it, and every screen gets time to spare.
    const presses = [[5, 28], [15, 28], [30, 208], [45, 28], [330, 205], [345, 208], [360, 208],
      [375, 208], [390, 208], [405, 208], [420, 208], [440, 28]];
    const keys = presses.map(([call, key]) => `${call} ${key}\n${call + 2}\n`).join('');
    await page.evaluate(([file, text]) => FS.writeFile(file, text), [kUser + '/options.keys', keys]);
    // The first picture shown after System.dat changed freezes the tab for good, before anything
    // else of the page can run, and the test closes it: what the game had saved by then must be
    // in IndexedDB.
    await page.evaluate((file) => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      const read = () => {
        try {
          return Array.from(FS.readFile(file)).join(',');
        } catch {
          return null;
        }
      };
      let before = null;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        const now = read();
        if (before !== null && now !== before) {
          console.log('System.dat at the next picture: ' + now);
          for (;;);
        }
        before = now;
        return put.apply(this, args);
      };
    }, kUser + '/System.dat');
    let reopened;
    try {
      await page.keyboard.press('Enter');
      const line = await consoleLine(session, /^System\.dat at the next picture: /);
      const saved = line.slice(line.indexOf(': ') + 2);
      assert.equal(saved.split(',')[4], '3', `lives 3 in the saved settings: ${saved}`);
      await page.close();
      reopened = await context.newPage();
      const ready = reopened.waitForEvent('console', {
        predicate: (m) => m.text() === 'zelvane: page ready',
        timeout: kDeadline,
      });
      await reopened.goto(served.server.url + 'index.html');
      await ready;
      const stored = await reopened.evaluate(
        (file) => Array.from(FS.readFile(file)).join(','), kUser + '/System.dat');
      assert.equal(stored, saved, 'System.dat as the game had saved it');
      assert.deepEqual(session.errors, []);
    } finally {
      await context.close();
    }
  });

  test('reports a save that IndexedDB refuses as not saved, as a failed fsync is, and plays on', async () => {
    const session = await openPage([]);
    const { page } = session;
    try {
      // The folder is mounted by now; from here on every store fails, as a full disk would.
      await page.evaluate(() => {
        IDBFS.reconcile = (from, to, done) => done(new Error('no room left'));
      });
      await page.keyboard.press('Enter');
      // The first start saves the default settings before anything else.
      await consoleLine(session, /^zelvane: System\.dat could not be saved$/);
      assert.ok(session.lines.some((l) => /^zelvane: saving to IndexedDB failed: .*no room left/.test(l)),
        session.lines.join('\n'));
      await untilLit(page);
      assert.deepEqual(session.errors, []);
    } finally {
      await session.context.close();
    }
  });

  test('runs the game in one tab at a time and tells a second tab so', async () => {
    const first = await openPage([]);
    try {
      await first.page.keyboard.press('Enter');
      await first.page.waitForFunction(() => getComputedStyle(document.getElementById('cover')).display === 'none',
        null, { timeout: kDeadline });
      // The second tab shares the first's browser profile (and so its IndexedDB and its locks).
      const second = await first.context.newPage();
      const ready = second.waitForEvent('console', {
        predicate: (m) => m.text() === 'zelvane: page ready',
        timeout: kDeadline,
      });
      await second.goto(served.server.url + 'index.html');
      await ready;
      await second.keyboard.press('Enter');
      await second.waitForFunction(
        () => /another tab/.test(document.getElementById('status').textContent), null, { timeout: kDeadline });
      assert.equal(await second.evaluate(() => getComputedStyle(document.getElementById('cover')).display), 'flex');
      assert.deepEqual(first.errors, []);
    } finally {
      await first.context.close();
    }
  });
});
