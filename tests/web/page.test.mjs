// What only the page does around the program: the speaker as a WebAudio tone, the paced
// delays, and the end of the program after Quit.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, pageOnGrid, shows, waitFor } from './harness.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });


// An AudioContext that keeps what it was asked to play: each tone's frequency, start and stop.
function recordingAudio() {
  window.__tones = [];
  window.AudioContext = class {
    constructor() { this.state = 'running'; this.destination = {}; }
    resume() { return Promise.resolve(); }
    createGain() { return { gain: { value: 0 }, connect: (next) => next }; }
    createOscillator() {
      const tone = { frequency: 0, started: null, stopped: null };
      window.__tones.push(tone);
      return {
        type: '', frequency: { set value(v) { tone.frequency = v; }, get value() { return tone.frequency; } },
        connect: (next) => next,
        start() { tone.started = performance.now(); },
        stop() { tone.stopped = performance.now(); },
      };
    }
  };
}

describe('the page around the program', () => {
  test('the speaker sounds as a tone that stops again', async () => {
    const page = await pageOnGrid(session, { init: [recordingAudio] });
    try {
      await page.keys(['F6']);  // the loop beeps before its checks
      await shows(page, 'A or B button is set to CHG Group, but');
      const tones = await waitFor('a tone that stopped', () => page.page.evaluate(() =>
        window.__tones.length && window.__tones.every((t) => t.stopped !== null) && window.__tones));
      for (const tone of tones) {
        assert.ok(tone.frequency > 0, `a tone of ${tone.frequency} Hz`);
        assert.ok(tone.stopped > tone.started);
      }
    } finally {
      await page.close();
    }
  });

  // A paced delay sleeps until its deadline, to the fraction of a millisecond: it never
  // ends early, and the page does not look at the clock over and over while it waits.
  for (const [how, init] of [
    ['cross-origin isolated', []],
    ['not isolated', [() => Object.defineProperty(window, 'crossOriginIsolated', { value: false })]],
  ]) {
    test(`a paced delay sleeps to its deadline (${how})`, async () => {
      const page = await pageOnGrid(session, { init });
      try {
        const { early, clockReads } = await page.page.evaluate(async () => {
          const now = performance.now.bind(performance);
          let reads = 0;
          performance.now = () => { reads += 1; return now(); };
          let early = 0;
          for (let i = 0; i < 20; ++i) {
            const deadline = now() + 4 + i / 20;
            await window.kt4.host.sleepUntil(deadline);
            early = Math.max(early, deadline - now());
          }
          performance.now = now;
          return { early, clockReads: reads };
        });
        assert.ok(early <= 0, `a delay ended ${early} ms before its deadline`);
        assert.ok(clockReads <= 20 * 3, `the page read the clock ${clockReads} times in 20 delays`);
      } finally {
        await page.close();
      }
    });
  }

  test('after Quit the page says the program has ended', async () => {
    const page = await pageOnGrid(session);
    try {
      await page.keys(['F8']);
      await shows(page, 'Are you sure you want to quit the Editor?');
      await page.keys(['y']);
      await page.page.waitForFunction(() => !window.kt4.running);
      assert.equal(await page.page.textContent('#status'), 'kt4 has ended. Reload the page to start it again.');
      assert.ok(!(await page.screen()).contains('F1 Help'), 'the screen was cleared as at shutdown');
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
});
