// The page around kt4: the terminal widget, the keyboard, the ports picked for COM1 and
// COM2 (Web Serial), the store behind drive C:, the print view and the page's options.
// The program (kt4.js, kt4.wasm) calls the functions of `host` for all of these.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const wait_for_key = 1, wait_for_serial = 2;

  // ---- Options: -p, -b and -c<n> from the address, else the ones remembered.
  const optionsKey = 'kt4.options';
  function readOptions() {
    const query = new URLSearchParams(location.search);
    const known = ['p', 'b', 'c'].some((name) => query.has(name));
    let stored = {};
    try { stored = JSON.parse(localStorage.getItem(optionsKey) || '{}') || {}; } catch (e) { stored = {}; }
    const flag = (name) => (known ? query.get(name) === '1' : stored[name] === true);
    const com = known ? query.get('c') : stored.c;
    return { p: flag('p'), b: flag('b'), c: com === '2' || com === 2 ? 2 : 1 };
  }
  function optionArguments(options) {
    const args = [];
    if (options.p) args.push('-p');
    if (options.b) args.push('-b');
    if (options.c !== 1) args.push('-c' + options.c);
    return args;
  }
  function addressFor(options) {
    const query = new URLSearchParams();
    if (options.p) query.set('p', '1');
    if (options.b) query.set('b', '1');
    if (options.c !== 1) query.set('c', String(options.c));
    const text = query.toString();
    return location.pathname + (text ? '?' + text : '');
  }
  const options = readOptions();
  localStorage.setItem(optionsKey, JSON.stringify(options));
  history.replaceState(null, '', addressFor(options));
  $('opt-p').checked = options.p;
  $('opt-b').checked = options.b;
  $('opt-c').value = String(options.c);
  $('apply-options').addEventListener('click', () => {
    const chosen = { p: $('opt-p').checked, b: $('opt-b').checked, c: Number($('opt-c').value) };
    localStorage.setItem(optionsKey, JSON.stringify(chosen));
    if (!running || confirm('kt4 starts again: changes not saved to a file are lost.')) {
      running = false;
      location.assign(addressFor(chosen));
    }
  });

  function status(text) { $('status').textContent = text; }

  // ---- The screen: the PC's sixteen colours, 80 x 25 cells.
  const pcPalette = {
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
  };
  const term = new Terminal({
    cols: 80, rows: 25, scrollback: 0, fontSize: 16, cursorStyle: 'underline', cursorBlink: false,
    fontFamily: '"DejaVu Sans Mono", "Cascadia Mono", Consolas, "Liberation Mono", monospace',
    theme: pcPalette,
  });
  term.open($('screen'));
  term.focus();

  // Key bytes the widget produced, waiting for the program.
  let input = [];
  let inputLength = 0;
  const encoder = new TextEncoder();
  term.onData((text) => takeKeys(text));
  // The browser's own function keys (reload, find, help, caret browsing, the address bar)
  // are the program's while its screen has the focus.
  window.addEventListener('keydown', (event) => {
    if (/^F([1-9]|1[0-2])$/.test(event.key) && document.activeElement === term.textarea) event.preventDefault();
    audio.unlock();
  }, true);

  // ---- The one wait: a key, a serial byte on the port waited for, or the time-out.
  let waiter = null;
  function wake(source, port) {
    if (!waiter) return;
    if (!(waiter.sources & source)) return;
    if (source === wait_for_serial && waiter.port !== port) return;
    const done = waiter;
    waiter = null;
    clearTimeout(done.timer);
    done.resolve(source);
  }
  // Work for the program that no source stands for (a file to import): the wait returns
  // and the program comes back to it.
  function wakeForPage() {
    if (!waiter) return;
    const done = waiter;
    waiter = null;
    clearTimeout(done.timer);
    done.resolve(0);
  }
  // A timer's callback that resumes the program runs a new task, so that a timer the
  // program sets next is not slowed by the browser's limit on timers nested in timers.
  const channel = new MessageChannel();
  const hopQueue = [];
  channel.port1.onmessage = () => { const fn = hopQueue.shift(); if (fn) fn(); };
  function hop(fn) { hopQueue.push(fn); channel.port2.postMessage(0); }
  // The browser's timers count whole milliseconds (a fraction is dropped): a wait for a
  // time-out is rounded up, so that it never wakes before its time and has to sleep again.
  function after(ms, fn) { return setTimeout(() => hop(fn), Math.max(0, Math.ceil(ms))); }
  // A paced delay (the 4 ms before each byte sent) needs better than a millisecond. A
  // cross-origin isolated page sleeps on a shared word that nothing wakes, with the time
  // left, fraction and all, as the wait's time-out; elsewhere a timer, rounded up, so a
  // delay may end late but never early. Either way the page sleeps until the deadline.
  const sleeper = self.crossOriginIsolated && typeof Atomics.waitAsync === 'function'
    ? new Int32Array(new SharedArrayBuffer(4)) : null;
  function until(deadline, fn) {
    const left = deadline - performance.now();
    if (left <= 0) { fn(); return; }
    const wait = sleeper && Atomics.waitAsync(sleeper, 0, 0, left);
    if (wait && wait.async) wait.value.then(() => until(deadline, fn));
    else after(left, () => until(deadline, fn));
  }

  // ---- The speaker.
  const audio = {
    context: null, oscillator: null,
    unlock() {
      if (!this.context && typeof AudioContext === 'function') this.context = new AudioContext();
      if (this.context && this.context.state === 'suspended') this.context.resume();
    },
    sound(frequency) {
      if (this.oscillator) { this.oscillator.stop(); this.oscillator = null; }
      if (!frequency || !this.context || this.context.state !== 'running') return;
      const oscillator = this.context.createOscillator();
      const gain = this.context.createGain();
      oscillator.type = 'square';
      oscillator.frequency.value = frequency;
      gain.gain.value = 0.05;
      oscillator.connect(gain).connect(this.context.destination);
      oscillator.start();
      this.oscillator = oscillator;
    },
  };

  // ---- COM1 and COM2 over Web Serial.
  const serial = navigator.serial;
  const bits = { timeout: 0x8000, txEmpty: 0x6000, framing: 0x0800, parity: 0x0400, overrun: 0x0200, dataReady: 0x0100, dsr: 0x0020 };
  // Why a port did not open, as the program's backend reads it.
  const openErrors = { none: 0, noPort: 1, busy: 2, other: 3 };
  const readErrors = { FramingError: bits.framing, BreakError: bits.framing, ParityError: bits.parity, BufferOverrunError: bits.overrun };
  const ports = [0, 1].map((index) => ({
    index, port: null, open: false, opening: null, rx: [], errors: 0, hungUp: false, openError: 0,
    mcr: 0, writer: null, failedWrite: false, dsr: 0, signalsAt: -Infinity, asking: false,
  }));
  const portKey = (index) => 'kt4.com' + (index + 1);
  const portName = (com) => {
    if (!com.port) return '';
    const info = com.port.getInfo ? com.port.getInfo() : {};
    const hex = (n) => n.toString(16).padStart(4, '0');
    return info.usbVendorId !== undefined ? `USB ${hex(info.usbVendorId)}:${hex(info.usbProductId || 0)}` : 'serial port';
  };
  function showPort(com) {
    const button = $('port-' + (com.index + 1));
    button.textContent = `COM${com.index + 1}: ` + (com.port ? portName(com) : 'choose port…');
  }
  function sameInfo(a, b) {
    return a && b && a.usbVendorId === b.usbVendorId && a.usbProductId === b.usbProductId;
  }
  // The port remembered for COM<n>: one the browser has granted, whose USB identity is
  // the one picked last time, and not the other COM's.
  async function rememberedPort(com) {
    if (!serial) return null;
    let wanted = null;
    try { wanted = JSON.parse(localStorage.getItem(portKey(com.index)) || 'null'); } catch (e) { wanted = null; }
    if (!wanted) return null;
    const other = ports[1 - com.index].port;
    const granted = await serial.getPorts();
    return granted.find((p) => p !== other && sameInfo(p.getInfo ? p.getInfo() : {}, wanted)) || null;
  }
  async function choosePort(com) {
    const port = await serial.requestPort({});
    await forget(com);
    com.port = port;
    localStorage.setItem(portKey(com.index), JSON.stringify(port.getInfo ? port.getInfo() : {}));
    showPort(com);
    return port;
  }
  async function forget(com) {
    const port = com.port;
    com.open = false;
    com.port = null;
    com.rx = [];
    if (com.writer) { try { com.writer.releaseLock(); } catch (e) { /* already released */ } com.writer = null; }
    if (port) { try { await port.close(); } catch (e) { /* closed or lost */ } }
  }
  async function readLoop(com, port) {
    while (com.port === port && port.readable) {
      let reader;
      try { reader = port.readable.getReader(); } catch (e) { break; }
      try {
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          if (value && value.length) {
            for (const byte of value) com.rx.push(byte);
            wake(wait_for_serial, com.index);
          }
        }
      } catch (error) {
        if (readErrors[error.name] !== undefined) {
          com.errors |= readErrors[error.name];
          wake(wait_for_serial, com.index);
          continue;
        }
        com.hungUp = true;
        wake(wait_for_serial, com.index);
      } finally {
        try { reader.releaseLock(); } catch (e) { /* gone with its port */ }
      }
      break;
    }
    if (com.port === port && !com.hungUp && com.open) { com.hungUp = true; wake(wait_for_serial, com.index); }
  }
  async function applySignals(com) {
    if (!com.open) return;
    try { await com.port.setSignals({ dataTerminalReady: (com.mcr & 1) !== 0, requestToSend: (com.mcr & 2) !== 0 }); } catch (e) { /* no modem lines */ }
  }
  async function openPort(com, params) {
    const baud = [110, 150, 300, 600, 1200, 2400, 4800, 9600][(params >> 5) & 7];
    const config = {
      baudRate: baud, dataBits: (params & 3) === 3 ? 8 : 7, stopBits: (params & 4) ? 2 : 1,
      parity: (params & 0x18) === 0x18 ? 'even' : (params & 0x08) ? 'odd' : 'none', flowControl: 'none',
    };
    if (com.hungUp) await forget(com);
    if (!com.port) com.port = await rememberedPort(com);
    if (!com.port) {
      if (!serial) { com.openError = openErrors.noPort; return false; }
      try { await choosePort(com); } catch (e) { com.openError = openErrors.noPort; return false; }
    }
    if (com.open) { com.openError = openErrors.none; return true; }
    try {
      await com.port.open(config);
    } catch (error) {
      com.openError = error.name === 'NetworkError' || error.name === 'InvalidStateError' ? openErrors.busy : openErrors.other;
      return false;
    }
    com.open = true;
    com.hungUp = false;
    com.failedWrite = false;
    com.errors = 0;
    com.rx = [];
    com.openError = openErrors.none;
    com.writer = com.port.writable.getWriter();
    readLoop(com, com.port);
    showPort(com);
    return true;
  }
  // DSR as the adapter last told it. Asking the adapter takes a round trip to the
  // browser, too long for the status read after every byte sent: a status read answers
  // from what is known and asks again in the background once that is older than
  // `signalsMaxAge` ms (a lost line is also told by the read loop and "disconnect").
  const signalsMaxAge = 100;
  async function readSignals(com) {
    try {
      const signals = await com.port.getSignals();
      com.dsr = signals.dataSetReady ? bits.dsr : 0;
    } catch (error) {
      // An adapter without modem lines counts as DSR on; a lost one as off.
      if (error.name === 'NetworkError') com.hungUp = true;
      else com.dsr = bits.dsr;
    }
    com.signalsAt = performance.now();
  }
  function dsr(com) {
    if (!com.open || com.hungUp) return 0;
    if (!com.asking && performance.now() - com.signalsAt > signalsMaxAge) {
      com.asking = true;
      readSignals(com).finally(() => { com.asking = false; });
    }
    return com.dsr;
  }
  function lineStatus(com) {
    const errors = com.errors;
    com.errors = 0;
    return errors | (com.rx.length ? bits.dataReady : 0);
  }
  if (serial) {
    serial.addEventListener('disconnect', (event) => {
      for (const com of ports) if (com.port === event.target) { com.hungUp = true; wake(wait_for_serial, com.index); }
    });
  } else {
    $('port-group').hidden = true;
    const notice = $('notice');
    notice.textContent = 'This browser has no Web Serial: reading and writing radios needs Chrome, Edge or another Chromium browser. Editing, files and printing work here.';
    notice.hidden = false;
  }
  for (const com of ports) {
    $('port-' + (com.index + 1)).addEventListener('click', async () => {
      try { await choosePort(com); status(`COM${com.index + 1} is ${portName(com)}.`); } catch (e) { status('No port chosen.'); }
      term.focus();
    });
  }
  (async () => { for (const com of ports) { com.port = await rememberedPort(com); showPort(com); } })();

  // ---- The store: drive C: in IndexedDB, the help file in drive D:.
  let Module = null;
  let persisting = Promise.resolve(true);
  const syncfs = (load) => new Promise((resolve) => Module.FS.syncfs(load, (error) => resolve(!error)));
  // Writes the changes since the last sync to IndexedDB, a request for each file changed.
  // IDBFS does not undo the others when one of them fails, so after a failure the view is
  // loaded again from what the store kept: the program sees each file as the store has
  // it, and not a change that is not there.
  function persist() {
    persisting = persisting.then(async () => (await syncfs(false)) || (await syncfs(true), false));
    return persisting;
  }
  function storeFiles(dir = '/store/c', prefix = '') {
    const FS = Module.FS;
    const names = [];
    for (const name of FS.readdir(dir).sort()) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      const mode = FS.stat(path).mode;
      if (FS.isDir(mode)) names.push(...storeFiles(path, prefix + name + '\\'));
      else if (FS.isFile(mode)) names.push({ shown: prefix + name, path });
    }
    return names;
  }
  function refreshFiles() {
    if (!Module) return;
    const choice = $('save-choice');
    const kept = choice.value;
    choice.replaceChildren();
    for (const file of storeFiles()) {
      const option = document.createElement('option');
      option.value = file.path;
      option.textContent = 'C:\\' + file.shown;
      choice.append(option);
    }
    if ([...choice.options].some((o) => o.value === kept)) choice.value = kept;
    $('save-file').disabled = choice.options.length === 0;
  }
  function download(name, blob) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  $('save-file').addEventListener('click', () => {
    const path = $('save-choice').value;
    if (!path) return;
    download(path.slice(path.lastIndexOf('/') + 1), new Blob([Module.FS.readFile(path)], { type: 'application/octet-stream' }));
    term.focus();
  });
  // Files from the PC on their way into the store, taken by the program in its wait.
  const imports = [];
  // A data file is 664 bytes; anything much larger is not one.
  const maxImport = 1 << 20;
  // Whether the widget shows `needle` within `ms`.
  function screenShows(needle, ms) {
    const shown = () => {
      const buffer = term.buffer.active;
      for (let y = 0; y < term.rows; ++y) if (buffer.getLine(y).translateToString().includes(needle)) return true;
      return false;
    };
    return new Promise((resolve) => {
      if (shown()) { resolve(true); return; }
      const timer = setTimeout(() => { listener.dispose(); resolve(false); }, ms);
      const listener = term.onWriteParsed(() => {
        if (!shown()) return;
        clearTimeout(timer);
        listener.dispose();
        resolve(true);
      });
    });
  }
  function takeKeys(text) {
    const bytes = encoder.encode(text);
    input.push(bytes);
    inputLength += bytes.length;
    wake(wait_for_key, -1);
  }
  // A dropped data file is opened as the user would open it: F3 on the channel grid, then
  // its path typed into the file list (which starts the path editor), then Enter. Only on
  // the grid with nothing open over it, and only for a name that is a DOS name as it is.
  const mainKeys = 'F1 Help F2 Common F3 Load F4 Save F5 Read F6 Write F7 Print F8 Quit F9 L/V/U';
  async function openInEditor(name) {
    if (!/^[A-Za-z0-9_-]{1,8}\.[Cc][Hh]$/.test(name)) return false;
    const bottom = term.buffer.active.getLine(term.rows - 1);
    if (!bottom || bottom.translateToString().trim() !== mainKeys) return false;
    takeKeys('\x1bOR');  // F3, as the widget sends it
    if (!(await screenShows('File to Load', 2000))) return false;
    takeKeys(`C:\\${name}\r`);
    return true;
  }
  async function importFiles(files, open = false) {
    for (const file of files) {
      const name = file.name;
      const exists = storeFiles().some((f) => f.shown.toLowerCase() === name.toLowerCase());
      if (exists && !confirm(`C:\\${name} is in the store already. Replace it?`)) continue;
      if (file.size > maxImport) { status(`${name} is too large for a data file.`); continue; }
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (!running) { status('kt4 has ended: reload the page to put files into its store.'); break; }
      const error = await new Promise((resolve) => {
        imports.push({ name, bytes, resolve });
        wakeForPage();
      });
      const kept = error === 0;
      status(kept ? `C:\\${name} is in the store: F3 loads it.` : `C:\\${name} could not be stored; the store is as it was.`);
      if (kept && open && files.length === 1 && await openInEditor(name)) status(`C:\\${name} is in the store and opened.`);
    }
    refreshFiles();
    term.focus();
  }
  $('open-file').addEventListener('click', () => $('open-input').click());
  $('open-input').addEventListener('change', (event) => { importFiles([...event.target.files]); event.target.value = ''; });
  const area = $('screen-area');
  document.addEventListener('dragover', (event) => { event.preventDefault(); area.classList.add('dropping'); });
  document.addEventListener('dragleave', () => area.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    area.classList.remove('dropping');
    importFiles([...event.dataTransfer.files], true);
  });

  // ---- The print view: the report's pages, printed at once and offered as text.
  let report = '';
  function showReport(text) {
    report = text;
    const pages = $('print-pages');
    pages.replaceChildren();
    for (const page of text.split('\f')) {
      if (!page.trim()) continue;
      const pre = document.createElement('pre');
      pre.textContent = page;
      pages.append(pre);
    }
    $('print-view').hidden = false;
    setTimeout(() => window.print(), 0);
  }
  $('print-again').addEventListener('click', () => window.print());
  $('print-download').addEventListener('click', () => download('kt4-report.txt', new Blob([report], { type: 'text/plain;charset=utf-8' })));
  $('print-close').addEventListener('click', () => { $('print-view').hidden = true; term.focus(); });

  // ---- What the program asks of the page.
  let running = false;
  const host = {
    write(bytes) { term.write(bytes); },
    takeInput(capacity) {
      const out = new Uint8Array(Math.min(capacity, inputLength));
      let filled = 0;
      while (filled < out.length) {
        const chunk = input[0];
        const part = Math.min(chunk.length, out.length - filled);
        out.set(chunk.subarray(0, part), filled);
        filled += part;
        if (part === chunk.length) input.shift(); else input[0] = chunk.subarray(part);
      }
      inputLength -= filled;
      return out;
    },
    wait(sources, timeoutMs, port) {
      return new Promise((resolve) => {
        waiter = { sources, port, resolve, timer: 0 };
        if (timeoutMs >= 0) waiter.timer = after(timeoutMs, () => { if (waiter && waiter.resolve === resolve) { waiter = null; resolve(0); } });
      });
    },
    sleepUntil(deadlineMs) { return new Promise((resolve) => until(deadlineMs, resolve)); },
    sound(frequency) { audio.sound(frequency); },
    serialPorts() { return serial ? 2 : 0; },
    async serialInit(index, params) {
      const com = ports[index];
      if (!com) return bits.timeout;
      if (!(await openPort(com, params))) return bits.timeout;
      await applySignals(com);
      await readSignals(com);
      return lineStatus(com) | bits.txEmpty | dsr(com);
    },
    async serialModemControl(index, mcr) {
      const com = ports[index];
      if (!com) return;
      com.mcr = mcr;
      await applySignals(com);
    },
    serialStatus(index) {
      const com = ports[index];
      if (!com || !com.open) return bits.timeout;
      return lineStatus(com) | bits.txEmpty | dsr(com);
    },
    serialSend(index, byte) {
      const com = ports[index];
      if (!com || !com.open || com.hungUp || com.failedWrite) return bits.timeout;
      com.writer.write(new Uint8Array([byte])).catch(() => { com.failedWrite = true; com.hungUp = true; });
      return bits.txEmpty | (com.hungUp ? 0 : bits.dsr);
    },
    serialTake(index) {
      const com = ports[index];
      if (!com || !com.open) return bits.timeout;
      if (com.errors) return lineStatus(com);
      if (com.rx.length) return com.rx.shift();
      return -1;
    },
    serialDataReady(index) { const com = ports[index]; return !!com && (com.rx.length > 0 || com.errors !== 0); },
    serialDevice(index) { const com = ports[index]; return com && com.port ? `COM${index + 1} (${portName(com)})` : ''; },
    serialOpenError(index) { const com = ports[index]; return com ? com.openError : openErrors.noPort; },
    serialHungUp(index) { const com = ports[index]; return !!com && com.open && com.hungUp; },
    print(text) { showReport(text); },
    importLength() { return imports.length ? imports[0].bytes.length : -1; },
    importTake() { return imports[0]; },
    importDone(error) { imports.shift().resolve(error); },
    async persist() { const kept = await persist(); refreshFiles(); return kept; },
    stdout(text) { status(text.trim()); },
    ended() {
      running = false;
      status('kt4 has ended. Reload the page to start it again.');
    },
  };
  window.addEventListener('beforeunload', (event) => { if (running) event.preventDefault(); });

  // ---- Start: the store loaded, the help file in place, then the program.
  async function start() {
    const helpText = await fetch('KT4.HLP').then((r) => { if (!r.ok) throw new Error('KT4.HLP'); return r.arrayBuffer(); });
    Module = await createKt4({ kt4host: host, print: (t) => console.log(t), printErr: (t) => console.warn(t) });
    const FS = Module.FS;
    FS.mkdir('/store');
    FS.mount(Module.IDBFS, {}, '/store');
    await syncfs(true);
    for (const dir of ['/store/c', '/store/home']) if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    FS.mkdir('/kt4');
    FS.writeFile('/kt4/KT4.HLP', new Uint8Array(helpText));
    FS.chmod('/kt4/KT4.HLP', 0o444);
    FS.chmod('/kt4', 0o555);
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist();
    refreshFiles();
    running = true;
    status('Drop a .ch file on the page to put it into drive C:.');
    Module.callMain(optionArguments(options));
  }
  window.kt4 = { term, host, options, ports, refreshFiles, get module() { return Module; }, get running() { return running; } };
  start().catch((error) => status('kt4 could not start: ' + error.message));
})();
