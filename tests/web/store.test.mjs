// Drive C: is the page's store: files put in from the PC (the picker and a drop), saved
// back to the PC as downloads, kept across a reload, and a save that cannot be kept
// leaves the old file as it was.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { kt4Tool, mainBar, openBrowser, pageOnGrid, shows, tempDir, waitFor } from './harness.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session.close(); });


// F4 and Enter: the data saved as noname.ch; its bytes in the store.
async function saveNoname(page) {
  await page.keys(['F4']);
  await shows(page, 'File to Save');
  await page.keys(['Enter']);
  await shows(page, mainBar);
  return waitFor('noname.ch in the store', () => page.storeFile('noname.ch'));
}

// A file of `bytes` dropped on the page as the browser delivers a drop from the desktop.
function dropFile(page, name, bytes) {
  return page.page.evaluate(([fileName, data]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], fileName));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [name, Array.from(bytes)]);
}

function dataFile(band, name) {
  const path = join(tempDir('kt4-store-'), name);
  execFileSync(kt4Tool, ['defaults', band, path]);
  return path;
}

describe('the store behind drive C:', () => {
  test('a file from the PC, by the picker and by a drop, loads with F3 and stays after a reload', async () => {
    const page = await pageOnGrid(session);
    try {
      const radio = dataFile('U', 'RADIO1.CH');
      await page.page.setInputFiles('#open-input', radio);
      await waitFor('RADIO1.CH in the store', async () => (await page.storeFile('RADIO1.CH')) !== null);
      assert.deepEqual(await page.storeFile('RADIO1.CH'), readFileSync(radio));
      assert.equal(await page.page.textContent('#status'), 'C:\\RADIO1.CH is in the store: F3 loads it.');

      // A drop of a file whose name is no plain DOS name: the store keeps the name, the
      // DOS view shows its alias.
      const low = readFileSync(dataFile('L', 'low.ch'));
      await dropFile(page, 'Low band <shop>.ch', low);
      await waitFor('the dropped file in the store', async () => (await page.storeFile('Low band <shop>.ch')) !== null);
      const choices = await page.page.$$eval('#save-choice option', (options) => options.map((o) => o.textContent));
      assert.deepEqual(choices, ['C:\\Low band <shop>.ch', 'C:\\RADIO1.CH']);

      await page.keys(['F3']);
      await shows(page, 'File to Load');
      await shows(page, 'radio1.ch');
      assert.match((await page.screen()).row(11), /lowban~1\.ch +radio1\.ch/);
      // The cursor starts on the first entry; RADIO1.CH is the next one.
      await page.keys(['Right', 'Enter']);
      await shows(page, 'Edit: radio1.ch');
      await shows(page, 'KM214-U');

      // Opened again, the page finds the store as it was left.
      await page.reload();
      assert.deepEqual(await page.storeFile('RADIO1.CH'), readFileSync(radio));
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

  test('a data file dropped on the grid is opened as F3 would open it', async () => {
    const page = await pageOnGrid(session);
    try {
      const low = readFileSync(dataFile('L', 'LOW.CH'));
      await dropFile(page, 'LOW.CH', low);
      await shows(page, 'Edit: low.ch');
      await shows(page, 'KM214-L');
      assert.deepEqual(await page.storeFile('LOW.CH'), low);
      assert.equal(await page.page.textContent('#status'), 'C:\\LOW.CH is in the store and opened.');
    } finally {
      await page.close();
    }
  });

  test('a loaded file replaced from the PC is not saved over without a Y', async () => {
    const page = await pageOnGrid(session);
    page.page.on('dialog', (dialog) => dialog.accept());
    try {
      const radio = dataFile('U', 'RADIO1.CH');
      // The page gives the screen the focus again once it says where the file went.
      const stored = async () => (await page.page.textContent('#status')) === 'C:\\RADIO1.CH is in the store: F3 loads it.';
      await page.page.setInputFiles('#open-input', radio);
      await waitFor('RADIO1.CH in the store', stored);
      await page.keys(['F3']);
      await shows(page, 'radio1.ch');
      await page.keys(['Enter']);
      await shows(page, 'Edit: radio1.ch');

      // Another RADIO1.CH from the PC over the loaded one (the page asks; the user agrees).
      const other = readFileSync(dataFile('L', 'RADIO1.CH'));
      await page.page.evaluate(() => { document.getElementById('status').textContent = ''; });
      await page.page.setInputFiles('#open-input', { name: 'RADIO1.CH', mimeType: 'application/octet-stream', buffer: other });
      await waitFor('the other RADIO1.CH in the store', stored);
      assert.deepEqual(await page.storeFile('RADIO1.CH'), other);

      await page.keys(['F4']);
      await shows(page, 'File to Save');
      await page.keys(['Enter']);
      await shows(page, 'File already exists. Overwrite?');
      await page.keys(['y']);
      await shows(page, 'File was changed by another program since loaded. Overwrite?');
      await page.keys(['n']);
      await waitFor('the question gone', async () => !(await page.screen()).contains('Overwrite?'));
      assert.deepEqual(await page.storeFile('RADIO1.CH'), other, 'anything but Y keeps the imported file');
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

  test('a file saved by the editor goes to the PC as a download of the same bytes', async () => {
    const page = await pageOnGrid(session);
    try {
      const saved = await saveNoname(page);
      assert.equal(saved.length, 664);
      await page.page.waitForFunction(() => [...document.querySelectorAll('#save-choice option')].some((o) => o.textContent === 'C:\\noname.ch'));
      await page.page.selectOption('#save-choice', { label: 'C:\\noname.ch' });
      const [download] = await Promise.all([page.page.waitForEvent('download'), page.page.click('#save-file')]);
      assert.equal(download.suggestedFilename(), 'noname.ch');
      const path = join(tempDir('kt4-download-'), 'noname.ch');
      await download.saveAs(path);
      assert.deepEqual(readFileSync(path), saved);
    } finally {
      await page.close();
    }
  });

  test('a save the store cannot keep fails, and the old file stays as it was', async () => {
    const page = await pageOnGrid(session);
    try {
      const first = await saveNoname(page);

      // Another name on channel 1, and IndexedDB refusing every write from now on.
      await page.keys(['Right']);
      await shows(page, 'Ch Name');
      await page.type('QQQQ');
      await page.keys(['Enter']);
      await shows(page, 'QQQQ');
      await page.page.evaluate(() => {
        IDBObjectStore.prototype.put = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
      });
      await page.keys(['F4']);
      await shows(page, 'File to Save');
      await page.keys(['Enter']);
      await shows(page, 'File already exists. Overwrite?');
      await page.keys(['y']);
      const message = await waitFor('a message that the save failed', async () => {
        const s = await page.screen();
        return !s.contains('Overwrite?') && s.contains('Push a key') && s;
      });
      assert.ok(message.contains('Sorry. Error writing file. Please try again.'), message.text());
      assert.deepEqual(await page.storeFile('noname.ch'), first, 'the view shows the old file again');

      await page.reload();
      assert.deepEqual(await page.storeFile('noname.ch'), first, 'the store kept the old file');
    } finally {
      await page.close();
    }
  });

  test('without Web Serial the page says so, and F5 gives the editor\'s own message', async () => {
    const context = await session.browser.newContext();
    await context.addInitScript(() => { delete Navigator.prototype.serial; });
    const page = await pageOnGrid(session, { context });
    try {
      assert.match(await page.page.textContent('#notice'), /no Web Serial/);
      assert.equal(await page.page.isVisible('#port-group'), false);
      await page.keys(['F5']);
      await shows(page, ' Read Data from Transceiver ');
      await page.keys(['Space']);
      await shows(page, 'Problem detected with connection to');
    } finally {
      await page.close();
    }
  });
});
