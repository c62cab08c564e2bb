// What the page's tests share: the built page served on 127.0.0.1, the system's Chromium
// driven headless by playwright-core, the page's 80 x 25 cells read from its terminal
// widget, and the terminal build run in a tmux pane of its own with the same keys, read
// back cell by cell with capture-pane.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { copyFileSync, chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = dirname(fileURLToPath(import.meta.url));
export const root = join(here, '..', '..');
const require = createRequire(join(root, 'web', 'package.json'));
const { chromium } = require('playwright-core');
const { serve } = await import(join(root, 'web', 'serve.mjs'));

export const build = resolve(process.env.KT4_BUILD || join(root, 'build'));
export const webSite = resolve(process.env.KT4_WEB_SITE || join(root, 'build-web', 'site'));
export const kt4 = join(build, 'bin', 'kt4');
export const kt4Tool = join(build, 'bin', 'kt4-tool');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

export const columns = 80, rows = 25;
const settleMs = 10000;

export function tempDir(prefix = 'kt4-web-') { return mkdtempSync(join(tmpdir(), prefix)); }

// ---- The browser and the page.

// The flags that keep Chromium off the network it has no use for here.
const chromiumFlags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-extensions'];

export async function openBrowser() {
  const { server, url } = await serve(webSite);
  const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumFlags });
  return { browser, url, async close() { await browser.close(); server.close(); } };
}

// Keys by the names tmux knows, as the browser's keyboard names them.
const browserKeys = {
  Enter: 'Enter', Escape: 'Escape', BSpace: 'Backspace', Space: ' ', Tab: 'Tab', Up: 'ArrowUp', Down: 'ArrowDown',
  Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End', PPage: 'PageUp', NPage: 'PageDown',
  IC: 'Insert', DC: 'Delete',
};
const browserKey = (name) => browserKeys[name] || name;

// One page of kt4 in a fresh browser context (a store of its own), `query` its address's
// options; `init` scripts run before the page's own (the serial stand-in, the print hook).
export async function openPage(session, { query = '', init = [], context = null } = {}) {
  const ctx = context || await session.browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await ctx.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.addInitScript(() => {
    window.__prints = 0;
    window.print = () => { window.__prints += 1; };
  });
  for (const script of init) await page.addInitScript(script);
  await page.goto(session.url + query);
  await page.waitForFunction(() => window.kt4 && window.kt4.running);
  return new Kt4Page(page, ctx, problems);
}

export class Kt4Page {
  constructor(page, context, problems) { this.page = page; this.context = context; this.problems = problems; }
  async keys(names) { for (const name of names) await this.page.keyboard.press(browserKey(name)); }
  // Opened again (at `address`, else where it is): the program started on the store it left.
  async reload(address) {
    if (address) await this.page.goto(address); else await this.page.reload();
    await this.page.waitForFunction(() => window.kt4 && window.kt4.running);
  }
  async type(text) { await this.page.keyboard.type(text); }
  // The widget's cells once it has taken everything written to it.
  async screen() {
    const cells = await this.page.evaluate(async ([width, height]) => {
      const term = window.kt4.term;
      await new Promise((resolve) => term.write('', resolve));
      const buffer = term.buffer.active;
      const out = [];
      for (let y = 0; y < height; ++y) {
        const line = buffer.getLine(buffer.viewportY + y);
        const row = [];
        for (let x = 0; x < width; ++x) {
          const cell = line && line.getCell(x);
          if (!cell) { row.push({ glyph: ' ', fg: -1, bg: -1, bold: false, blink: false, reverse: false }); continue; }
          row.push({
            glyph: cell.getChars() || ' ',
            fg: cell.isFgDefault() ? -1 : cell.getFgColor(),
            bg: cell.isBgDefault() ? -1 : cell.getBgColor(),
            bold: !!cell.isBold(), blink: !!cell.isBlink(), reverse: !!cell.isInverse(),
          });
        }
        out.push(row);
      }
      return out;
    }, [columns, rows]);
    return new Screen(cells);
  }
  async text() { return (await this.screen()).text(); }
  // A file of the store, by its path below drive C: ("NONAME.CH", "SUB/X.CH"); null when absent.
  async storeFile(path) {
    const bytes = await this.page.evaluate((p) => {
      const FS = window.kt4.module.FS;
      const full = '/store/c/' + p;
      return FS.analyzePath(full).exists ? Array.from(FS.readFile(full)) : null;
    }, path);
    return bytes && Buffer.from(bytes);
  }
  async close() { await this.context.close(); }
}

// ---- Screens, cell by cell.

export class Screen {
  constructor(cells) { this.cells = cells; }
  cell(column, row) { return (this.cells[row - 1] || [])[column - 1] || blankCell; }
  row(row) { return (this.cells[row - 1] || []).map((c) => c.glyph).join(''); }
  text() { return this.cells.map((r, i) => String(i + 1).padStart(2) + '|' + r.map((c) => c.glyph).join('')).join('\n'); }
  contains(needle) { return this.cells.some((_, i) => this.row(i + 1).includes(needle)); }
}
const blankCell = { glyph: ' ', fg: -1, bg: -1, bold: false, blink: false, reverse: false };

// The first cells where two screens differ, as lines for a failure message; '' when the
// screens are the same in characters, colours and styles.
export function differences(expected, actual, limit = 12) {
  const found = [];
  for (let row = 1; row <= rows; ++row) {
    for (let column = 1; column <= columns; ++column) {
      const a = expected.cell(column, row), b = actual.cell(column, row);
      const same = a.glyph === b.glyph && a.fg === b.fg && a.bg === b.bg && a.bold === b.bold &&
        a.blink === b.blink && a.reverse === b.reverse;
      if (!same && found.length < limit) found.push(`(${column},${row}) terminal ${JSON.stringify(a)} page ${JSON.stringify(b)}`);
    }
  }
  if (!found.length) return '';
  return found.join('\n') + '\nterminal:\n' + expected.text() + '\npage:\n' + actual.text();
}

// tmux's capture-pane -e: text with SGR sequences; cells past a line's end are blank.
export function parseCapture(capture) {
  const cells = [];
  let row = [];
  let style = { ...blankCell };
  const apply = (params) => {
    const list = params === '' ? [0] : params.split(';').map(Number);
    for (let i = 0; i < list.length; ++i) {
      const p = list[i];
      if (p === 0) style = { ...blankCell };
      else if (p === 1) style.bold = true;
      else if (p === 5) style.blink = true;
      else if (p === 7) style.reverse = true;
      else if (p === 22) style.bold = false;
      else if (p === 25) style.blink = false;
      else if (p === 27) style.reverse = false;
      else if (p >= 30 && p <= 37) style.fg = p - 30;
      else if (p >= 90 && p <= 97) style.fg = p - 90 + 8;
      else if (p >= 40 && p <= 47) style.bg = p - 40;
      else if (p >= 100 && p <= 107) style.bg = p - 100 + 8;
      else if (p === 39) style.fg = -1;
      else if (p === 49) style.bg = -1;
      else if ((p === 38 || p === 48) && list[i + 1] === 5) { style[p === 38 ? 'fg' : 'bg'] = list[i + 2]; i += 2; }
    }
  };
  const chars = Array.from(capture);
  for (let i = 0; i < chars.length; ++i) {
    const c = chars[i];
    if (c === '\n') { cells.push(row); row = []; continue; }
    if (c === '\x1b') {
      if (chars[i + 1] === '[') {
        let end = i + 2;
        while (end < chars.length && !/[A-Za-z]/.test(chars[end])) ++end;
        if (chars[end] === 'm') apply(chars.slice(i + 2, end).join(''));
        i = end;
      } else {
        i += chars[i + 1] === '(' || chars[i + 1] === ')' ? 2 : 1;
      }
      continue;
    }
    row.push({ ...style, glyph: c });
  }
  if (row.length) cells.push(row);
  for (const r of cells) while (r.length < columns) r.push({ ...blankCell });
  while (cells.length < rows) cells.push(Array.from({ length: columns }, () => ({ ...blankCell })));
  return new Screen(cells.slice(0, rows).map((r) => r.slice(0, columns)));
}

// ---- The terminal build in tmux.

function shellQuote(text) { return "'" + String(text).replace(/'/g, "'\\''") + "'"; }

let paneCount = 0;
// kt4 of the terminal build in an 80 x 25 pane, with drive C: a fresh folder of its own
// (as the page's store starts), drive D: the help file's read-only folder, the printer a
// file and the transfer log in the session's home.
export class TerminalSession {
  constructor({ args = [], env = {} } = {}) {
    this.dir = tempDir('kt4-term-');
    this.c = join(this.dir, 'c');
    this.d = join(this.dir, 'd');
    this.home = join(this.dir, 'home');
    this.printer = join(this.dir, 'prn.txt');
    this.log = join(this.dir, 'transfers.log');
    for (const dir of [this.c, this.d, this.home]) mkdirSync(dir);
    copyFileSync(join(build, 'bin', 'KT4.HLP'), join(this.d, 'KT4.HLP'));
    chmodSync(join(this.d, 'KT4.HLP'), 0o444);
    chmodSync(this.d, 0o555);
    this.socket = `kt4-web-${process.pid}-${++paneCount}`;
    this.config = join(this.dir, 'tmux.conf');
    // /bin/sh runs the pane's command: with SHELL unset, tmux would take the user's login
    // shell, nologin for the test user.
    writeFileSync(this.config, 'set-option -g default-shell /bin/sh\n');
    const vars = {
      HOME: this.home, PATH: `${this.d}:${process.env.PATH}`, TERM: 'xterm-256color', LC_ALL: 'C.UTF-8',
      KT4_DRIVE_C: this.c, KT4_DRIVE_D: this.d, KT4_PRN: this.printer, KT4_LOG: this.log, ...env,
    };
    const exports = Object.entries(vars).map(([k, v]) => `${k}=${shellQuote(v)}`).join(' ');
    const script = `for v in $(env | sed -n 's/^\\(KT4_[A-Za-z0-9_]*\\)=.*/\\1/p'); do unset "$v"; done\n` +
      `export ${exports}\ncd ${shellQuote(this.c)} && exec ${shellQuote(kt4)} ${args.map(shellQuote).join(' ')}\n`;
    writeFileSync(join(this.dir, 'run.sh'), script);
    this.tmux(['new-session', '-d', '-s', 't', '-x', String(columns), '-y', String(rows), `sh ${shellQuote(join(this.dir, 'run.sh'))}`]);
  }
  tmux(args) {
    return execFileSync('tmux', ['-u', '-L', this.socket, '-f', this.config, ...args], { encoding: 'utf8' });
  }
  async keys(names) { for (const name of names) this.tmux(['send-keys', '-t', 't', name]); }
  async type(text) { this.tmux(['send-keys', '-t', 't', '-l', text]); }
  async screen() { return parseCapture(this.tmux(['capture-pane', '-p', '-e', '-N', '-t', 't'])); }
  close() {
    spawnSync('tmux', ['-L', this.socket, 'kill-server']);
    spawnSync('chmod', ['-R', 'u+w', this.dir]);
    rmSync(this.dir, { recursive: true, force: true });
  }
}

// ---- Waiting.

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(what, check, timeoutMs = settleMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// Both show `needle`, then the same cells; the screens when they do, else the failure.
export async function sameScreens(terminal, page, needle) {
  const term = await shows(terminal, needle);
  let last = '';
  try {
    await waitFor(`the page to show the terminal's screen after "${needle}"`, async () => {
      const [t, p] = [await terminal.screen(), await page.screen()];
      last = differences(t, p);
      return last === '';
    });
  } catch (error) {
    throw new Error(error.message + '\n' + last);
  }
  return term;
}

export const mainBar = '  F1 Help F2 Common F3 Load F4 Save F5 Read F6 Write F7 Print F8 Quit F9 L/V/U';
// From the start to the grid: the title, skipped with Space.
export const toGrid = [{ shows: 'Version 3.00' }, { keys: ['Space'], shows: mainBar }];
// F5 up to the radio's first byte, PTT pressed on `radios`.
export const readSteps = (radios, after) => [
  { keys: ['F5'], shows: ' Read Data from Transceiver ' },
  { keys: ['Space'], shows: '  Press the PTT switch on the radio.' },
  { ptt: radios, shows: after },
];

// Waits for `needle` on one screen (a page's or the terminal's); the screen when it shows.
export function shows(side, needle) {
  return waitFor(`"${needle}"`, async () => { const s = await side.screen(); return s.contains(needle) && s; })
    .catch(async (error) => { throw new Error(error.message + '\n' + (await side.screen()).text()); });
}

// A page opened (options as openPage's) and brought past the title to the grid.
export async function pageOnGrid(session, options) {
  const page = await openPage(session, options);
  await shows(page, 'Version 3.00');
  await page.keys(['Space']);
  await shows(page, mainBar);
  return page;
}

// Runs `steps` on both: each sends its keys (or types its text, or presses PTT on its
// simulators) and then waits for `shows` on the terminal and for the page to show the very
// same screen. A step that only waits takes no key: a key typed before the screen that
// reads it is drawn may be dropped, as the program discards waiting keys.
export async function journey(terminal, page, steps) {
  for (const step of steps) {
    for (const side of [terminal, page]) {
      if (step.keys) await side.keys(step.keys);
      if (step.type) await side.type(step.type);
    }
    if (step.ptt) for (const radio of step.ptt) radio.pressPtt();
    await sameScreens(terminal, page, step.shows);
  }
}

// The radio simulator of this build on a pseudo-terminal: its path, and its end.
export class RadioSim {
  constructor(options) {
    this.process = spawn(kt4Tool, ['radio-sim', '-q', ...options], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.process.stderr.on('data', (d) => { this.stderr += d; });
    this.exited = new Promise((resolve) => this.process.on('exit', (code) => resolve(code)));
    this.path = new Promise((resolve, reject) => {
      let out = '';
      this.process.stdout.on('data', (d) => {
        out += d;
        const line = out.indexOf('\n');
        if (line >= 0) resolve(out.slice(0, line));
      });
      this.process.on('exit', () => reject(new Error('radio-sim ended before its path: ' + this.stderr)));
    });
  }
  pressPtt() { this.process.stdin.write('\n'); }
  async close() {
    if (this.process.exitCode === null && this.process.signalCode === null) this.process.kill('SIGTERM');
    await this.exited;
  }
}

export function readIfThere(path) { try { return readFileSync(path); } catch (e) { return null; } }
