// A write and a read over the page's serial port, backed by the project's radio simulator
// through the stand-in for navigator.serial, beside the terminal build on a simulator of
// its own: the same screens, the same bytes at the radio, the bytes paced 4 ms apart, and
// the same messages when the line drops.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { RadioSim, TerminalSession, journey, kt4Tool, mainBar, openBrowser, openPage, readIfThere, readSteps, sameScreens, tempDir, toGrid, waitFor } from './harness.mjs';
import { bridgeSerial } from './serial_bridge.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });

// The terminal build with one simulator as COM1, the page with another behind its port.
async function pair(simOptions) {
  const dir = tempDir('kt4-radio-');
  const radios = [0, 1].map((i) => new RadioSim([...simOptions, '--save', join(dir, `received-${i}.bin`)]));
  const terminal = new TerminalSession({ env: { KT4_COM1: await radios[0].path } });
  const context = await session.browser.newContext();
  const line = await bridgeSerial(context, radios[1].path);
  const page = await openPage(session, { context });
  return {
    dir, radios, terminal, page, line,
    received: (i) => readIfThere(join(dir, `received-${i}.bin`)),
    async close() {
      terminal.close();
      line.close();
      await page.close();
      for (const radio of radios) await radio.close();
    },
  };
}

describe('the page talks to the radio simulator as the terminal build does', () => {
  test('a write: the same bytes, paced, and the log', async () => {
    const p = await pair([]);
    try {
      await journey(p.terminal, p.page, [
        ...toGrid,
        { keys: ['F6'], shows: 'A or B button is set to CHG Group, but' },
        { keys: ['y'], shows: '  shown on radio then Press [SPACE]. ' },
        { keys: ['Space'], shows: '  Press the MON switch on the radio,  then press [SPACE].' },
      ]);
      for (const side of [p.terminal, p.page]) await side.keys(['Space']);
      await sameScreens(p.terminal, p.page, '  DONE!');
      await sameScreens(p.terminal, p.page, mainBar);

      const sent = await waitFor('both simulators to hold an image', () => {
        const [a, b] = [p.received(0), p.received(1)];
        return a && b && a.length === 469 && b.length === 469 && [a, b];
      });
      assert.deepEqual(sent[1], sent[0], 'the page sent the terminal build\'s bytes');
      const stamps = await p.page.page.evaluate(() => window.__kt4Stamps);
      assert.equal(stamps.length, 469);
      const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
      // The stamps come from the clock the backend paces by: no tolerance beyond rounding.
      assert.ok(Math.min(...gaps) >= 3.99, `a byte followed the one before it after ${Math.min(...gaps)} ms`);
      const opened = await p.page.page.evaluate(() => window.__kt4Signals);
      assert.deepEqual(opened[0], { dataTerminalReady: true, requestToSend: true }, 'DTR and RTS raised');
      assert.deepEqual(p.line.opened[0], { baudRate: 9600, dataBits: 8, stopBits: 2, parity: 'none', flowControl: 'none' });

      // The log in the store says what the terminal build's log says, the digest included.
      const log = await p.page.page.evaluate(() => {
        const FS = window.kt4.module.FS;
        return new TextDecoder().decode(FS.readFile('/store/home/.local/state/kt4/transfers.log'));
      });
      const entry = JSON.parse(log.trim().split('\n').pop());
      const terminalEntry = JSON.parse(readIfThere(p.terminal.log).toString().trim().split('\n').pop());
      assert.equal(entry.result, 'ok');
      assert.equal(entry.operation, terminalEntry.operation);
      assert.equal(entry.sha256, createHash('sha256').update(sent[1]).digest('hex'));
      assert.equal(entry.sha256, terminalEntry.sha256);

      assert.deepEqual(p.page.problems, []);
    } finally {
      await p.close();
    }
  });

  test('a read of another band', async () => {
    const image = join(tempDir('kt4-image-'), 'radio-u.ch');
    execFileSync(kt4Tool, ['defaults', 'U', image]);
    const p = await pair(['--image', image]);
    try {
      await journey(p.terminal, p.page, [
        ...toGrid,
        ...readSteps(p.radios, '  DONE!'),
      ]);
      await sameScreens(p.terminal, p.page, 'KM214-U');
      await sameScreens(p.terminal, p.page, mainBar);
      assert.deepEqual(p.page.problems, []);
    } finally {
      await p.close();
    }
  });

  test('a line that drops while reading ends with the terminal build\'s message', async () => {
    const p = await pair(['--band', 'U', '--drop-dsr-after', '0']);
    try {
      await journey(p.terminal, p.page, [
        ...toGrid,
        ...readSteps(p.radios, 'Problem detected with connection to'),
        { keys: ['x'], shows: mainBar },
      ]);
      // The data stayed the start-up data of band V.
      assert.ok((await p.page.screen()).contains('KM214-V'));
    } finally {
      await p.close();
    }
  });

  test('a port the user does not choose is a port that cannot be opened', async () => {
    const terminal = new TerminalSession({ env: { KT4_COM1: join(tempDir(), 'no-such-device') } });
    const context = await session.browser.newContext();
    await context.addInitScript(() => {
      const serial = {
        async getPorts() { return []; },
        async requestPort() { throw new DOMException('No port selected by the user.', 'NotFoundError'); },
        addEventListener() {},
      };
      Object.defineProperty(Navigator.prototype, 'serial', { get: () => serial, configurable: true });
    });
    const page = await openPage(session, { context });
    try {
      await journey(terminal, page, [
        ...toGrid,
        { keys: ['F5'], shows: ' Read Data from Transceiver ' },
        { keys: ['Space'], shows: 'Problem detected with connection to' },
      ]);
      const log = await page.page.evaluate(() => new TextDecoder().decode(
        window.kt4.module.FS.readFile('/store/home/.local/state/kt4/transfers.log')));
      assert.match(JSON.parse(log.trim()).detail, /no such device/);
    } finally {
      terminal.close();
      await page.close();
    }
  });
});
