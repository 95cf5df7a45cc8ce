// SPDX-License-Identifier: MIT
// The console the programs were written for, in a web page: a terminal that
// echoes and edits what is typed and shows what the programs write, and the
// host of one run of a program module (its standard streams, its break key,
// its files and its exit code). The module side of the host is
// records/platform_browser.cpp.
'use strict';

const BYTE = { BS: 8, LF: 10, FF: 12, CR: 13, CTRL_C: 3, CTRL_Z: 26, DEL: 127 };

const utf8 = new TextEncoder();

function concatBytes(chunks) {
  const total = chunks.reduce((n, c) => n + c.length, 0);
  const all = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}

function bytesToBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

// One run of a program: what the module reads and writes, as the module's
// Module.velmHost. The page feeds it with send(), endInput() and
// requestBreak(); the callbacks tell the page what the program did.
class VelmHost {
  constructor({ onWrite = () => {}, onConsume = () => {}, onFile = () => {}, onExit = () => {} } = {}) {
    Object.assign(this, { onWrite, onConsume, onFile, onExit });
    this.queue = [];          // Uint8Arrays not yet read
    this.inputEnded = false;  // no more input after the queue
    this.breakPending = false;
    this.waiter = null;       // resolves a pending waitInput()
    this.output = [[], [], []];  // chunks written to each stream (1: output, 2: error)
    this.files = new Map();   // handle -> { path, chunks }
    this.nextHandle = 3;
    this.exitCode = null;
    this.abandoned = false;
  }

  // --- From the page -------------------------------------------------------
  send(bytes) {
    if (bytes.length > 0) this.queue.push(bytes);
    this.wake();
  }
  endInput() {
    this.inputEnded = true;
    this.wake();
  }
  requestBreak() {
    this.breakPending = true;
    this.wake();
  }
  // The page has started another run: this one is dropped where it waits.
  abandon() {
    this.abandoned = true;
    this.waiter = null;
  }
  bytes(stream) { return concatBytes(this.output[stream]); }

  // --- From the module -------------------------------------------------------
  write(stream, bytes) {
    if (this.abandoned) return;
    this.output[stream].push(bytes);
    this.onWrite(stream, bytes);
  }
  // Up to `max` bytes; an empty array at the end of input; null when none is there yet.
  takeInput(max) {
    if (this.queue.length === 0) return this.inputEnded ? new Uint8Array(0) : null;
    const head = this.queue[0];
    const taken = head.subarray(0, Math.min(max, head.length));
    if (taken.length === head.length) this.queue.shift();
    else this.queue[0] = head.subarray(taken.length);
    this.onConsume(taken);
    return taken;
  }
  waitInput(timeoutMs) {
    if (this.queue.length > 0 || this.inputEnded || this.breakPending) return Promise.resolve(true);
    return new Promise((resolve) => {
      let timer = null;
      this.waiter = () => {
        if (timer !== null) clearTimeout(timer);
        resolve(true);
      };
      if (timeoutMs >= 0) timer = setTimeout(() => { this.waiter = null; resolve(false); }, timeoutMs);
    });
  }
  breakRequested() { return this.breakPending; }
  createFile(path) {
    const handle = this.nextHandle++;
    this.files.set(handle, { path, chunks: [] });
    return handle;
  }
  writeFile(handle, bytes) {
    const file = this.files.get(handle);
    if (file) file.chunks.push(bytes);
  }
  closeFile(handle) {
    const file = this.files.get(handle);
    if (file && !this.abandoned) this.onFile(file.path, concatBytes(file.chunks));
  }
  exited(code) {
    this.exitCode = code;
    if (!this.abandoned) this.onExit(code);
  }

  wake() {
    const w = this.waiter;
    this.waiter = null;
    if (w) w();
  }
}

// The terminal as the programs' console. Output bytes are shown as they
// come: CR returns to the start of the line, LF moves down, and FF, a new
// page, draws a rule across the terminal and starts a new line. Typed
// characters echo; Backspace edits the line; Enter echoes CR LF and hands
// the line, ended by LF, to onLine; Ctrl-C is the break key (onBreak);
// Ctrl-Z at the start of a line is the end of input (onEnd). The bytes the
// program wrote are never altered: only what the terminal draws differs.
class ConsoleTerminal {
  constructor(element, { columns = 80, rows = 30 } = {}) {
    this.term = new Terminal({
      cols: columns, rows, convertEol: false, cursorBlink: true, scrollback: 5000,
      fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace', fontSize: 15,
      theme: { background: '#101418', foreground: '#d8dee4', cursor: '#f0c674' },
    });
    this.term.open(element);
    this.columns = columns;
    this.column = 0;       // where the next drawn character lands
    this.line = '';        // the line being typed
    this.accepting = false;
    this.onLine = () => {};
    this.onBreak = () => {};
    this.onEnd = () => {};
    // Tab is left to the page, so the keyboard can leave the terminal.
    this.term.attachCustomKeyEventHandler((e) => e.key !== 'Tab');
    this.term.onData((data) => this.typed(data));
  }

  focus() { this.term.focus(); }
  hideCursor() { this.term.write('\x1b[?25l'); }
  reset() {
    this.term.reset();
    this.column = 0;
    this.line = '';
  }

  // Draws program output (a Uint8Array).
  show(bytes) {
    let text = '';
    for (const b of bytes) {
      if (b === BYTE.FF) {
        text += (this.column > 0 ? '\r\n' : '') + '\x1b[2m' + '\u2500'.repeat(this.columns) + '\x1b[0m\r\n';
        this.column = 0;
      } else if (b === BYTE.CR) {
        text += '\r';
        this.column = 0;
      } else if (b === BYTE.LF) {
        text += '\n';
      } else if (b < 32 || b === BYTE.DEL) {
        continue;  // no other control byte moves the console's cursor
      } else {
        text += String.fromCharCode(b);
        this.column = Math.min(this.column + 1, this.columns);
      }
    }
    this.term.write(text);
  }

  // Draws text as echo of input (not program output).
  echo(text) {
    this.term.write(text);
    for (const c of text) {
      if (c === '\r' || c === '\n') this.column = 0;
      else if (c === '\b') this.column = Math.max(0, this.column - 1);
      else if (c >= ' ') this.column = Math.min(this.column + 1, this.columns);
    }
  }

  typed(data) {
    if (!this.accepting) return;
    if (data.startsWith('\x1b')) return;  // cursor and function keys
    for (const c of data) {
      const code = c.codePointAt(0);
      if (code === BYTE.CR) {
        const line = this.line;
        this.line = '';
        this.echo('\r\n');
        this.onLine(utf8.encode(line + '\n'));
      } else if (code === BYTE.DEL || code === BYTE.BS) {
        if (this.line.length > 0) {
          this.line = [...this.line].slice(0, -1).join('');
          this.echo('\b \b');
        }
      } else if (code === BYTE.CTRL_C) {
        this.echo('^C');
        this.onBreak();
      } else if (code === BYTE.CTRL_Z) {
        if (this.line.length === 0) {
          this.echo('^Z');
          this.onEnd();
        }
      } else if (code >= 32) {
        this.line += c;
        this.echo(c);
      }
    }
  }

  // Resolves once the terminal has taken in everything written so far (it
  // parses what it is given in a later task).
  flushed() { return new Promise((resolve) => this.term.write('', resolve)); }

  // The text on the screen and above it, a line that wrapped at the right
  // edge joined again, trailing blanks removed (for tests).
  screenText() {
    const buffer = this.term.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; i++) {
      const row = buffer.getLine(i);
      const text = row.translateToString(false);
      if (row.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
      else lines.push(text);
    }
    const trimmed = lines.map((l) => l.replace(/ +$/, ''));
    while (trimmed.length > 0 && trimmed[trimmed.length - 1] === '') trimmed.pop();
    return trimmed.join('\n');
  }
}

// The program modules: each script is loaded and its WebAssembly compiled
// once; every run is a new instance, so that a run starts from static
// storage that holds zeros, as a new process does.
const programModules = new Map();  // name -> Promise<{ factory, module }>

function loadProgram(name) {
  if (!programModules.has(name)) {
    const factoryName = 'create_' + name.replace(/-/g, '_');
    const script = new Promise((resolve, reject) => {
      const tag = document.createElement('script');
      tag.src = name + '.js';
      tag.onload = () => resolve(window[factoryName]);
      tag.onerror = () => reject(new Error('cannot load ' + tag.src));
      document.head.appendChild(tag);
    });
    // A server that does not send .wasm as application/wasm defeats the
    // streaming compile; the bytes compile all the same.
    const compiled = WebAssembly.compileStreaming(fetch(name + '.wasm')).catch(
        () => fetch(name + '.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)));
    programModules.set(name, Promise.all([script, compiled]).then(([factory, module]) => ({ factory, module })));
  }
  return programModules.get(name);
}

async function startProgram(name, args, host) {
  const { factory, module } = await loadProgram(name);
  return factory({
    velmHost: host,
    arguments: args,
    print: () => {},
    printErr: () => {},
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
  });
}

// A run ends with an exit, which unwinds the module by throwing its
// ExitStatus; after a suspended read that throw surfaces as a rejected
// promise with nobody to catch it.
window.addEventListener('unhandledrejection', (event) => {
  if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
});
