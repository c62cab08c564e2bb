// The page's figures against its targets, in the system's headless Chromium: opening the
// page to the title, a key to the screen showing its effect, the page's CPU while it
// waits for a key, a radio send's pacing through the serial stand-in and the simulator,
// and what a browser downloads (gzip). Run by `make bench-web`.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { RadioSim, openBrowser, openPage, pageOnGrid, shows, sleep, tempDir, webSite } from '../../tests/web/harness.mjs';
import { bridgeSerial } from '../../tests/web/serial_bridge.mjs';

const results = [];
const report = (what, value, target, ok) => results.push({ what, value, target, ok });
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(q * values.length))];

// Times in the page, from its own clock: when the widget first held the title, and when
// it was drawn after each key.
function timing() {
  let kt4;
  window.__keys = [];
  window.__renders = [];
  Object.defineProperty(window, 'kt4', {
    configurable: true,
    get() { return kt4; },
    set(value) {
      kt4 = value;
      const term = value.term;
      const shows = (needle) => {
        const buffer = term.buffer.active;
        for (let y = 0; y < term.rows; ++y) if (buffer.getLine(y).translateToString().includes(needle)) return true;
        return false;
      };
      term.onWriteParsed(() => { if (!window.__titleAt && shows('Version 3.00')) window.__titleAt = performance.now(); });
      term.onRender(() => window.__renders.push(performance.now()));
    },
  });
  window.addEventListener('keydown', (event) => window.__keys.push(event.timeStamp), true);
}

const session = await openBrowser();
try {
  // ---- Page load to title, five times, each in a fresh browser context.
  const loads = [];
  for (let i = 0; i < 5; ++i) {
    const page = await openPage(session, { init: [timing] });
    loads.push(await page.page.waitForFunction(() => window.__titleAt).then((h) => h.jsonValue()));
    await page.close();
  }
  report('page load to title (median of 5)', `${quantile(loads, 0.5).toFixed(0)} ms`, '< 1000 ms', quantile(loads, 0.5) < 1000);

  // ---- Key to screen: Down and Up on the grid, each to the next frame drawn after it.
  const page = await pageOnGrid(session, { init: [timing] });
  await sleep(500);
  const delays = [];
  for (let i = 0; i < 40; ++i) {
    const before = await page.page.evaluate(() => window.__renders.length);
    await page.keys([i % 2 ? 'Up' : 'Down']);
    const delay = await page.page.waitForFunction((n) => window.__renders.length > n &&
      window.__renders[window.__renders.length - 1] - window.__keys[window.__keys.length - 1], before).then((h) => h.jsonValue());
    delays.push(delay);
    await sleep(50);
  }
  report('key to screen (median of 40)', `${quantile(delays, 0.5).toFixed(1)} ms`, '< 16 ms', quantile(delays, 0.5) < 16);
  report('key to screen (95th percentile)', `${quantile(delays, 0.95).toFixed(1)} ms`, '< 16 ms', quantile(delays, 0.95) < 16);

  // ---- Idle CPU: the main thread's busy time while the grid waits for a key.
  const cdp = await page.context.newCDPSession(page.page);
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const idleSeconds = 10;
  const start = await metrics();
  await sleep(idleSeconds * 1000);
  const end = await metrics();
  const share = (name) => (end[name] - start[name]) / idleSeconds * 100;
  report(`idle: the page's scripts (${idleSeconds} s on the grid)`, `${share('ScriptDuration').toFixed(2)} %`, '0 %', share('ScriptDuration') < 0.01);
  report('idle: all of the main thread (browser too)', `${share('TaskDuration').toFixed(2)} %`, '(shown)', true);
  await page.close();

  // ---- A send through the stand-in port to the radio simulator.
  const radio = new RadioSim(['--save', join(tempDir('kt4-bench-'), 'received.bin')]);
  const context = await session.browser.newContext();
  const line = await bridgeSerial(context, radio.path);
  const sender = await pageOnGrid(session, { context });
  for (const [key, needle] of [['F6', 'CHG Group'], ['y', 'Press [SPACE]'], ['Space', 'MON switch']]) {
    await sender.keys([key]);
    await shows(sender, needle);
  }
  // While it sends, the page is left alone: reading its screen takes its main thread.
  const senderCdp = await sender.context.newCDPSession(sender.page);
  await senderCdp.send('Performance.enable');
  const busy = async () => (await senderCdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const busyBefore = await busy(), sendStarted = Date.now();
  await sender.keys(['Space']);
  await sender.page.waitForFunction(() => window.__kt4Stamps.length >= 469, null, { polling: 500, timeout: 20000 });
  const busyMs = (await busy() - busyBefore) * 1000, sendWindow = Date.now() - sendStarted;
  const stamps = await sender.page.evaluate(() => window.__kt4Stamps);
  const span = stamps[stamps.length - 1] - stamps[0];
  const paced = 468 * 4;
  report(`send: first to last of ${stamps.length} bytes`, `${span.toFixed(1)} ms (${((span / paced - 1) * 100).toFixed(2)} % over 468 x 4 ms)`,
    '+2 %', span / paced - 1 <= 0.02);
  const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
  // The page sleeps between the bytes: what keeps the main thread busy is the work of
  // each byte (the program's, and the stand-in's traffic with the test), not the pauses.
  report('send: main-thread busy during the send', `${busyMs.toFixed(0)} ms of ${sendWindow} ms (${(busyMs / sendWindow * 100).toFixed(1)} %)`,
    '(shown)', true);
  report('send: shortest and longest pause', `${Math.min(...gaps).toFixed(2)} / ${Math.max(...gaps).toFixed(2)} ms`, '>= 4 ms', Math.min(...gaps) >= 3.99);
  line.close();
  await sender.close();
  await radio.close();
} finally {
  await session.close();
}

// ---- What the page downloads, each file gzipped as a server would send it.
const files = ['index.html', 'kt4-page.js', 'kt4-page.css', 'kt4.js', 'kt4.wasm', 'KT4.HLP', 'xterm/xterm.js', 'xterm/xterm.css'];
let total = 0;
for (const f of files) total += gzipSync(readFileSync(join(webSite, f)), { level: 9 }).length;
report('the whole page, gzip', `${(total / 1024).toFixed(0)} KiB`, '< 2 MiB', total < 2 * 1024 * 1024);

const width = Math.max(...results.map((r) => r.what.length));
console.log(`${'measure'.padEnd(width)}  ${'result'.padEnd(36)}  target`);
for (const r of results) console.log(`${r.what.padEnd(width)}  ${r.value.padEnd(36)}  ${r.target}  ${r.ok ? 'met' : 'NOT MET'}`);
