// A test-only navigator.serial for the page: one USB adapter whose line is the test's
// bridge to `kt4-tool radio-sim` (window.__kt4Line* bindings, see serial.test.mjs). It
// keeps, per byte written, the time the page handed it over (window.__kt4Stamps), and
// behaves as Chromium's Web Serial does where the tests look: the port must be chosen
// before getPorts returns it, bytes arrive on `readable`, a lost device fails the read
// and getSignals with a NetworkError and fires "disconnect".
(() => {
  const disconnectListeners = [];
  let granted = false;
  let controller = null;
  let lost = false;
  window.__kt4Stamps = [];
  window.__kt4Signals = [];

  const port = {
    readable: null,
    writable: null,
    getInfo() { return { usbVendorId: 0x0403, usbProductId: 0x6001 }; },
    async open(options) {
      if (this.readable) throw new DOMException('The port is already open.', 'InvalidStateError');
      const answer = await window.__kt4LineOpen(options);
      if (!answer.ok) throw new DOMException(answer.message, answer.name);
      lost = false;
      this.readable = new ReadableStream({ start(c) { controller = c; } });
      this.writable = new WritableStream({
        write(chunk) {
          if (lost) throw new DOMException('The device has been lost.', 'NetworkError');
          for (let i = 0; i < chunk.length; ++i) window.__kt4Stamps.push(performance.now());
          // Passed on once the page's task is done, as a real port hands its bytes to
          // the browser's serial service.
          const bytes = Array.from(chunk);
          queueMicrotask(() => window.__kt4LineWrite(bytes));
        },
      });
    },
    async close() { this.readable = null; this.writable = null; },
    async getSignals() {
      if (lost) throw new DOMException('The device has been lost.', 'NetworkError');
      return { dataSetReady: true, clearToSend: true, ringIndicator: false, dataCarrierDetect: false };
    },
    async setSignals(signals) {
      if (lost) throw new DOMException('The device has been lost.', 'NetworkError');
      window.__kt4Signals.push(signals);
    },
  };

  window.__kt4LineData = (bytes) => { if (controller) controller.enqueue(new Uint8Array(bytes)); };
  window.__kt4LineLost = () => {
    lost = true;
    if (controller) controller.error(new DOMException('The device has been lost.', 'NetworkError'));
    for (const listener of disconnectListeners) listener({ type: 'disconnect', target: port });
  };

  const serial = {
    async getPorts() { return granted ? [port] : []; },
    async requestPort() { granted = true; return port; },
    addEventListener(type, listener) { if (type === 'disconnect') disconnectListeners.push(listener); },
    removeEventListener() {},
  };
  Object.defineProperty(Navigator.prototype, 'serial', { get: () => serial, configurable: true });
})();
