// The web build played as a player plays it: a pad the page is handed (headless chromium has none),
// the sound the page sends to its speakers, a setting of the options screen kept across a reload, and
// a replay saved in the page that the native build verifies. Every wait is on what the page says (its
// console, the program's trace and audio log, its files), each with a generous deadline.
//   ZELVANE_WEB_TEST_DIR  the test page (default build/web-test)
//   ZELVANE_NATIVE        the native game that verifies the page's replay (build/default/zelvane)
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  kDeadline,
  kUser,
  lastTraceRecord,
  openPage,
  pageReady,
  servedPage,
  shipOf,
  traceRecords,
  until,
  userBytes,
  userText,
} from './page.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = process.env.ZELVANE_WEB_TEST_DIR ?? join(repo, 'build/web-test');
const native = process.env.ZELVANE_NATIVE ?? join(repo, 'build/default/zelvane');

// The menus' sounds in the audio log (slots 97 and 98 of the effects).
const kCursorSound = /^play 97 secondary 1 0 ok$/;
const kConfirmSound = /^play 98 secondary 1 0 ok$/;

const served = servedPage(pageDir);

// A standard-layout pad the test holds: navigator.getGamepads() lists it once window.testPad.connect()
// has announced it with a gamepadconnected event; press(b, down) and stick(x, y) change it, each change
// with a new timestamp, as a browser reports a pad's changes.
function fakePad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = {
    id: 'Zelvane test pad (STANDARD GAMEPAD)',
    index: 0,
    connected: false,
    mapping: 'standard',
    timestamp: performance.now(),
    axes: [0, 0, 0, 0],
    buttons,
    vibrationActuator: null,
  };
  const changed = () => {
    pad.timestamp = performance.now();
  };
  navigator.getGamepads = () => (pad.connected ? [pad, null, null, null] : [null, null, null, null]);
  window.testPad = {
    connect() {
      pad.connected = true;
      changed();
      const event = new Event('gamepadconnected');
      Object.defineProperty(event, 'gamepad', { value: pad });
      window.dispatchEvent(event);
    },
    press(b, down) {
      buttons[b] = { pressed: down, touched: down, value: down ? 1 : 0 };
      changed();
    },
    stick(x, y) {
      pad.axes[0] = x;
      pad.axes[1] = y;
      changed();
    },
  };
}

// A button of the test's pad held for 100 ms, then let go for as long.
async function padTap(page, button) {
  await page.evaluate((b) => window.testPad.press(b, true), button);
  await page.waitForTimeout(100);
  await page.evaluate((b) => window.testPad.press(b, false), button);
  await page.waitForTimeout(100);
}

// Everything the page sends to its speakers also feeds an analyser; window.audioPeak holds the largest
// sample magnitude it has seen since the test last set it to 0.
function audioTap() {
  window.audioPeak = 0;
  window.audioTaps = 0;
  const connect = AudioNode.prototype.connect;
  const taps = [];
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode) {
      const analyser = this.context.createAnalyser();
      analyser.fftSize = 2048;
      connect.call(this, analyser);
      taps.push({ analyser, samples: new Float32Array(analyser.fftSize) });
      window.audioTaps = taps.length;
    }
    return result;
  };
  setInterval(() => {
    for (const { analyser, samples } of taps) {
      analyser.getFloatTimeDomainData(samples);
      for (const s of samples) if (Math.abs(s) > window.audioPeak) window.audioPeak = Math.abs(s);
    }
  }, 20);
}

// A key held for 50 ms: a few frames see it, and it is let go before any menu's repeat (5 frames for
// a volume, 15 for a cursor) steps again.
function tap(page, key) {
  return page.keyboard.press(key, { delay: 50 });
}

// Confirm pressed until the trace shows the ship under the player's control: the title's screens and
// START are passed; the ship's record is returned.
async function enterGame(page, trace, pressConfirm) {
  const record = await until(
    () => lastTraceRecord(page, trace),
    (r) => shipOf(r) !== null,
    pressConfirm,
    () => 'entering the game',
  );
  return shipOf(record);
}

// Lines of the audio log, [] before it is there.
async function audioLog(page) {
  return ((await userText(page, 'audio.log')) ?? '').split('\n').filter((l) => l);
}

// The menus answer every step that counts with a sound: key is tapped (after first(), when given)
// until the audio log has one more line matching sound than it had, and so the screen took the tap.
async function tapHeard(page, key, sound, first = async () => {}) {
  const before = (await audioLog(page)).filter((l) => sound.test(l)).length;
  await until(
    async () => (await audioLog(page)).filter((l) => sound.test(l)).length,
    (n) => n > before,
    async () => {
      await first();
      await tap(page, key);
    },
    () => `${key} unheard`,
  );
}

// The replays of the user folder, in name order.
function replayNames(page) {
  return page.evaluate((folder) => {
    try {
      return FS.readdir(folder).filter((n) => /^Replay\d\d\.rep$/.test(n)).sort();
    } catch {
      return [];
    }
  }, kUser + '/Replay');
}

// The fields the tests change, from System.dat's 40 bytes: its check value, then the settings record.
function settingsOf(bytes) {
  assert.ok(bytes && bytes.length === 40, `System.dat: ${bytes?.length} bytes`);
  assert.equal(bytes.readInt32LE(0), 840529, 'the settings file check value');
  return { lives: bytes[4], effectVolume: bytes.readInt32LE(8), musicVolume: bytes.readInt32LE(12) };
}

describe('playing the web build', () => {
  // A browser shows a pad to a page only once one of its buttons is pressed, so most pads arrive
  // after the start; one pressed before it is there when the program starts.
  for (const { when, connectsFirst } of [
    { when: 'after the start', connectsFirst: false },
    { when: 'before the start', connectsFirst: true },
  ]) {
    test(`a pad shown to the page ${when} presses through the title into a game, its stick and d-pad move the ship and Start pauses`, async () => {
      const session = await openPage(served.browser, served.server, ['--trace', 'trace.jsonl'], [fakePad]);
      const { page } = session;
      try {
        if (connectsFirst) await page.evaluate(() => window.testPad.connect());
        await page.mouse.click(512, 384);
        await page.waitForFunction(() => getComputedStyle(document.getElementById('cover')).display === 'none',
          null, { timeout: kDeadline });
        if (!connectsFirst) await page.evaluate(() => window.testPad.connect());
        const confirm = 2;  // the confirm button of the default key configuration
        const ship = await enterGame(page, 'trace.jsonl', () => padTap(page, confirm));
        await page.evaluate(() => window.testPad.stick(1, 0));
        const moved = await until(
          async () => shipOf(await lastTraceRecord(page, 'trace.jsonl')),
          (s) => s !== null && s.x > ship.x,
          () => page.waitForTimeout(50),
          () => `the stick held right from x ${ship.x}`,
        );
        await page.evaluate(() => window.testPad.stick(-1, 0));
        const back = await until(
          async () => shipOf(await lastTraceRecord(page, 'trace.jsonl')),
          (s) => s !== null && s.x < moved.x,
          () => page.waitForTimeout(50),
          () => `the stick held left from x ${moved.x}`,
        );
        await page.evaluate(() => window.testPad.stick(0, 0));
        const dpadRight = 15;
        await page.evaluate((b) => window.testPad.press(b, true), dpadRight);
        await until(
          async () => shipOf(await lastTraceRecord(page, 'trace.jsonl')),
          (s) => s !== null && s.x > back.x,
          () => page.waitForTimeout(50),
          () => `the d-pad held right from x ${back.x}`,
        );
        await page.evaluate((b) => window.testPad.press(b, false), dpadRight);
        // Start opens the pause menu (play state 1), as a known pad's Start does on Linux.
        const start = 9;
        await until(
          () => lastTraceRecord(page, 'trace.jsonl'),
          (r) => r.paused === 1 && r.playState === 1,
          () => padTap(page, start),
          () => 'Start pressed in the game',
        );
        assert.deepEqual(session.errors, []);
      } finally {
        await session.context.close();
      }
    });
  }

  test('the sound the page plays is not silent once a game runs', async () => {
    const session = await openPage(served.browser, served.server, ['--trace', 'trace.jsonl', '--audio-log', 'audio.log'],
      [audioTap]);
    const { page } = session;
    try {
      assert.equal(await page.evaluate(() => window.audioTaps), 0, 'no sound before the start');
      await page.keyboard.press('Enter');
      await enterGame(page, 'trace.jsonl', () => tap(page, 'Enter'));
      assert.ok(await page.evaluate(() => window.audioTaps) > 0, 'the page plays into its speakers');
      await page.evaluate(() => { window.audioPeak = 0; });
      // The stage's song: well above the noise of a silent buffer.
      await page.waitForFunction(() => window.audioPeak > 0.02, null, { timeout: kDeadline });
      console.log(`peak ${(await page.evaluate(() => window.audioPeak)).toFixed(3)} once the game ran`);
      const log = await audioLog(page);
      assert.ok(log.some((l) => /^play \d+ \S+ \d+ \d+ ok$/.test(l)), log.join('\n'));
      assert.deepEqual(session.errors, []);
    } finally {
      await session.context.close();
    }
  });

  test('lives and an effect volume set in the options screen are back after a reload', async () => {
    const session = await openPage(served.browser, served.server, ['--trace', 'trace.jsonl', '--audio-log', 'audio.log']);
    const { page } = session;
    try {
      await page.keyboard.press('Enter');
      // Confirm and Down in turn until Down is heard: the title menu is up, its cursor on OPTIONS. The
      // confirm that opens the menu is followed by a Down, so none reaches the menu before it.
      await tapHeard(page, 'ArrowDown', kCursorSound, () => tap(page, 'Enter'));
      await tapHeard(page, 'Enter', kConfirmSound);
      // The effect volume (third row) two steps down; each step sets the volume, which the log shows.
      await tapHeard(page, 'ArrowDown', kCursorSound);
      await tapHeard(page, 'ArrowDown', kCursorSound);
      await tapHeard(page, 'ArrowLeft', /^volume 0 -100 ok$/);
      await tapHeard(page, 'ArrowLeft', /^volume 0 -200 ok$/);
      // Up to the lives and down from 2 to 1: the lowest, so one tap more changes nothing.
      await tapHeard(page, 'ArrowUp', kCursorSound);
      await tapHeard(page, 'ArrowUp', kCursorSound);
      await tap(page, 'ArrowLeft');
      await tap(page, 'ArrowLeft');
      // Down to "back" (the seventh row) and out: the settings are saved as the screen fades out.
      for (let row = 0; row < 6; ++row) await tapHeard(page, 'ArrowDown', kCursorSound);
      await tapHeard(page, 'Enter', kConfirmSound);
      const saved = await until(
        () => userBytes(page, 'System.dat'),
        (b) => b !== null && b.length === 40 && b[4] === 1 && b.readInt32LE(8) === -200,
        () => page.waitForTimeout(50),
        () => 'System.dat with 1 life and the effects at -200',
      );
      assert.deepEqual(settingsOf(saved), { lives: 1, effectVolume: -200, musicVolume: 0 });
      await page.waitForFunction(() => !Module.zelvaneSaving(), null, { timeout: kDeadline });

      const ready = pageReady(page);
      await page.reload();
      await ready;
      assert.deepEqual(settingsOf(await userBytes(page, 'System.dat')), { lives: 1, effectVolume: -200, musicVolume: 0 },
        'the settings file is back before the program starts again');
      // The program takes them: the effects' volume is set from the file, and a game starts with one life.
      await page.keyboard.press('Enter');
      await enterGame(page, 'trace.jsonl', () => tap(page, 'Enter'));
      assert.equal((await lastTraceRecord(page, 'trace.jsonl')).lives, 1);
      const log = await audioLog(page);
      assert.ok(log.some((l) => /^volume 0 -200 ok$/.test(l)), log.join('\n'));
      assert.deepEqual(session.errors, []);
    } finally {
      await session.context.close();
    }
  });

  test('a replay saved in the page verifies in the native build', async () => {
    const session = await openPage(served.browser, served.server, ['--trace', 'trace.jsonl']);
    const { page } = session;
    const work = mkdtempSync(join(tmpdir(), 'zelvane-web-replay-'));
    try {
      await page.keyboard.press('Enter');
      await enterGame(page, 'trace.jsonl', () => tap(page, 'Enter'));
      // The ship sits still until it has lost every life: the continue screen (play state 2).
      const over = await until(
        () => lastTraceRecord(page, 'trace.jsonl'),
        (r) => r.paused === 1 && r.playState === 2,
        () => page.waitForTimeout(200),
        () => 'the continue screen',
      );
      // Give up, which with every credit left asks whether to save the replay (play state 5); save.
      await tap(page, 'ArrowDown');
      await until(() => lastTraceRecord(page, 'trace.jsonl'), (r) => r.playState === 5,
        () => tap(page, 'Enter'), () => 'the save question');
      // The test page's data brings the golden replay as Replay00.rep; the game saves the next number.
      const names = await until(() => replayNames(page), (names) => names.length > 1,
        () => tap(page, 'Enter'), () => 'the saved replay');
      assert.deepEqual(names, ['Replay00.rep', 'Replay01.rep']);
      await page.waitForFunction(() => !Module.zelvaneSaving(), null, { timeout: kDeadline });
      const replay = await userBytes(page, 'Replay/Replay01.rep');
      const sum = await userBytes(page, 'Replay/Replay01.rep.sum');
      assert.ok(sum !== null, 'the checksum file is in place before the replay');

      const data = join(work, 'data');
      for (const folder of ['Data', 'data', 'Sound', 'sound']) {
        cpSync(join(repo, 'build/default/game', folder), join(data, folder), { recursive: true });
      }
      mkdirSync(join(data, 'Replay'));
      writeFileSync(join(data, 'Replay/Replay00.rep'), replay);
      writeFileSync(join(data, 'Replay/Replay00.rep.sum'), sum);
      const out = execFileSync(native, ['-C', data, '--timedemo', 'Replay/Replay00.rep', '--verify'], {
        env: { ...process.env, XDG_RUNTIME_DIR: work },
        encoding: 'utf8',
      });
      assert.match(out, /^timedemo: verify ok, \d+ checkpoints$/m, out);
      const m = /^timedemo: (\d+) frames, [\d.]+ s, [\d.]+ fps, score (\d+), hash [0-9a-f]{16}$/m.exec(out);
      assert.ok(m, out);
      // The native playback ends where the page's game did: at its game over, with its score.
      const gameOver = (await traceRecords(page, 'trace.jsonl')).find((r) => r.playState === 2 && r.paused === 1);
      assert.equal(Number(m[1]), gameOver.frame);
      assert.equal(Number(m[2]), over.score);
      assert.deepEqual(session.errors, []);
    } finally {
      await session.context.close();
      rmSync(work, { recursive: true, force: true });
    }
  });
});
