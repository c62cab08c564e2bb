// The node side of the serial stand-in: the page's port opened on a radio simulator's
// pseudo-terminal through socat (raw, no echo), bytes both ways, and the line's loss told
// to the page when the simulator hangs its terminal up.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const standIn = readFileSync(join(fileURLToPath(new URL('.', import.meta.url)), 'serial_stand_in.js'), 'utf8');

// Installs the stand-in in the page's context before it loads; `linePath` resolves to the
// simulator's terminal. Returns what the test reads afterwards.
export async function bridgeSerial(context, linePath) {
  const state = { opened: [], socat: null, page: null, delivery: Promise.resolve() };
  await context.addInitScript(standIn);
  await context.exposeBinding('__kt4LineOpen', async (source, options) => {
    state.page = source.page;
    state.opened.push(options);
    const path = await linePath;
    const socat = spawn('socat', ['-b', '512', `FILE:${path},raw,echo=0`, 'STDIO'], { stdio: ['pipe', 'pipe', 'ignore'] });
    state.socat = socat;
    // What came while the page took the last bytes goes over in one call, so the line
    // lags by one call at most, as a real adapter's does by its latency.
    let pending = [];
    let inFlight = false;
    const deliver = async () => {
      inFlight = true;
      while (pending.length) {
        const bytes = pending;
        pending = [];
        await source.page.evaluate((b) => window.__kt4LineData(b), bytes).catch(() => {});
      }
      inFlight = false;
    };
    socat.stdout.on('data', (data) => {
      pending.push(...data);
      if (!inFlight) state.delivery = deliver();
    });
    socat.on('exit', () => {
      if (state.socat !== socat) return;
      state.delivery = state.delivery.then(() => source.page.evaluate(() => window.__kt4LineLost())).catch(() => {});
    });
    return { ok: true };
  });
  await context.exposeBinding('__kt4LineWrite', (source, bytes) => {
    if (state.socat) state.socat.stdin.write(Buffer.from(bytes));
  });
  state.close = () => {
    const socat = state.socat;
    state.socat = null;
    if (socat && socat.exitCode === null) socat.kill('SIGTERM');
  };
  return state;
}
