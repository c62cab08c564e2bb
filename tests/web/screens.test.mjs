// The same keys through the terminal build (tmux) and the page give the same 80 x 25
// screens, cell for cell, characters and colours; a save and a load through the store
// give the terminal build's file; the report is the terminal build's printed text.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { TerminalSession, journey, mainBar, openBrowser, openPage, readIfThere, toGrid, waitFor } from './harness.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });

const commonBar = 'F2 Enviro F3 Tone';

// The terminal build and the page with the same options, closed after `body`.
async function sideBySide({ args = [], query = '' }, body) {
  const terminal = new TerminalSession({ args });
  const page = await openPage(session, { query });
  try {
    await body(terminal, page);
  } finally {
    terminal.close();
    await page.close();
  }
}

describe('the page shows what the terminal build shows', () => {
  test('title, grid, a typed frequency, common data, hardware, tones and help', () => sideBySide({}, async (terminal, page) => {
    await journey(terminal, page, [
      ...toGrid,
      { keys: ['Right'], shows: 'Ch Name' },
      { keys: ['Right'], shows: 'Receive Freq.' },
      { type: '146.52', shows: '146.52   ' },
      { keys: ['Enter'], shows: '146.52000  off' },
      { keys: ['F2'], shows: commonBar },
      { keys: ['F2'], shows: ' HARDWARE ENVIRONMENT ' },
      { keys: ['Escape'], shows: commonBar },
      { keys: ['F3'], shows: ' 2-Tone Decode     Tone  ' },
      { keys: ['Escape'], shows: commonBar },
      { keys: ['Escape'], shows: mainBar },
      { keys: ['Left'], shows: 'Ch Name' },
      { keys: ['Left'], shows: 'Set/Clear Priority Channel' },
      { keys: ['F1'], shows: 'CHANNEL NUMBER AND PRIORITY CHANNEL' },
      { keys: ['Escape'], shows: mainBar },
    ]);
    assert.deepEqual(page.problems, []);
  }));

  test('the hardware environment with -p and monochrome with -b, as page options', () => sideBySide({ args: ['-p', '-b'], query: '?p=1&b=1' }, async (terminal, page) => {
    await journey(terminal, page, [
      ...toGrid,
      { keys: ['F2'], shows: commonBar },
      { keys: ['F2'], shows: ' HARDWARE ENVIRONMENT ' },
      { keys: ['Space'], shows: '1/128' },
      { keys: ['Down'], shows: 'Channel Step' },
      { keys: ['BSpace'], shows: '10.0,12.5kHz' },
      { keys: ['Escape'], shows: 'NOTE!! Changing the step may' },
      { keys: ['y'], shows: commonBar },
      { keys: ['Escape'], shows: 'Step: 10.0,12.5kHz' },
    ]);
    // The options stay with the page: opened again without them, it starts with them.
    await page.reload(page.page.url().split('?')[0]);
    assert.equal(new URL(page.page.url()).search, '?p=1&b=1');
    assert.deepEqual(await page.page.evaluate(() => window.kt4.options), { p: true, b: true, c: 1 });
  }));

  test('a save and a load through the store, the file selector and the report', () => sideBySide({}, async (terminal, page) => {
    await journey(terminal, page, [
      ...toGrid,
      { keys: ['Right'], shows: 'Ch Name' },
      { type: 'WXYZ', shows: 'WXYZ' },
      { keys: ['Enter'], shows: mainBar },
      { keys: ['F4'], shows: 'File to Save' },
      { keys: ['Enter'], shows: mainBar },
    ]);
    const saved = await waitFor('the terminal build\'s noname.ch', () => {
      const bytes = readIfThere(join(terminal.c, 'noname.ch'));
      return bytes && bytes.length === 664 && bytes;
    });
    assert.deepEqual(await page.storeFile('noname.ch'), saved, 'the store holds the same data file');

    // Another name on screen, then the saved one loaded back from the list.
    await journey(terminal, page, [
      { type: 'ABCD', shows: 'ABCD' },
      { keys: ['Enter'], shows: mainBar },
      { keys: ['F3'], shows: 'File to Load' },
      { keys: ['Right'], shows: 'noname.ch' },
      { keys: ['Enter'], shows: 'Current data not yet saved' },
      { keys: ['y'], shows: 'WXYZ' },
      { keys: ['F7'], shows: 'Channel Data will be printed. Is printer ready?' },
      { keys: ['y'], shows: mainBar },
    ]);
    const printed = await waitFor('the terminal build\'s report', () => {
      const bytes = readIfThere(terminal.printer);
      return bytes && bytes.includes(0x0c) && bytes;
    });
    const report = await page.page.evaluate(() => document.getElementById('print-pages').innerText);
    const pages = execFileSync('iconv', ['-f', 'CP437', '-t', 'UTF-8'], { input: printed }).toString()
      .split('\f').filter((p) => p.trim());
    assert.equal(pages.length, 3);
    const shown = await page.page.$$eval('#print-pages pre', (pres) => pres.map((p) => p.textContent));
    assert.deepEqual(shown, pages, 'the print view shows the terminal build\'s three pages');
    assert.ok(report.includes('WXYZ'));
    assert.equal(await page.page.evaluate(() => window.__prints), 1, 'window.print was called once');
    assert.deepEqual(page.problems, []);
  }));
});
