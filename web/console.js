// SPDX-License-Identifier: MIT
// The console the programs were written for, in a web page: a terminal that
// echoes and edits what is typed and shows what the programs write, and the
// host of one run of a program module (its standard streams, its break key,
// its files and its exit code). The module side of the host is
// records/os/platform_browser.cpp.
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

// What the console draws of input, typed or from a link: printable text and
// LF as a new line. Every other C0 control, CR, DEL and U+0080-U+009F is
// left out (the program still receives every byte), so that no input can
// move the cursor or redraw what the programs wrote.
function drawableInput(text) {
  return text.replace(/[\u0000-\u0009\u000b-\u001f\u007f-\u009f]/g, '');
}

// The programs' console, drawn by the page itself: lines of text in an
// element, as many rows high as the run needs to keep a table and its
// heading in view, with the lines above kept for scrolling back. Output
// bytes are shown as they come: CR returns to the start of the line, LF
// starts a new line (also without CR, as --help's text has it), and FF, a
// new page, draws a rule across the console and starts a new line; no other
// control byte and no byte from 0x80 to 0x9F draws anything. Typed
// characters echo; Backspace edits the line; Enter hands the line, ended by
// LF, to onLine; Ctrl-C is the break key (onBreak); Ctrl-Z at the start of
// a line is the end of input (onEnd). The bytes the program wrote are never
// altered: only what the console draws differs.
class ConsoleTerminal {
  constructor(element, { columns = 80, rows = 40, scrollback = 5000 } = {}) {
    this.element = element;
    this.columns = columns;
    this.scrollback = scrollback;
    element.classList.add('console');
    element.style.setProperty('--columns', String(columns));
    element.style.setProperty('--rows', String(rows));
    this.screen = document.createElement('div');
    this.screen.className = 'console-screen';
    // Typing goes to a textarea kept out of sight: it takes keys, pastes and
    // composed characters alike, and is what the focus rests on. It joins the
    // console at the first animation frame (or when focused, if sooner): a
    // form control in the page when its parse ends has the browser's form
    // filling lay the whole page out there and then, before that frame.
    this.input = document.createElement('textarea');
    this.input.className = 'console-input';
    this.input.setAttribute('aria-label', 'Answer to the program');
    for (const [name, value] of [['autocomplete', 'off'], ['autocapitalize', 'off'], ['spellcheck', 'false']]) {
      this.input.setAttribute(name, value);
    }
    element.replaceChildren(this.screen);
    requestAnimationFrame(() => this.attachInput());
    this.accepting = false;
    this.onLine = () => {};
    this.onBreak = () => {};
    this.onEnd = () => {};
    this.input.addEventListener('keydown', (e) => this.key(e));
    this.input.addEventListener('input', (e) => {
      if (e.isComposing) return;
      this.takeTyped();
    });
    this.input.addEventListener('compositionend', () => this.takeTyped());
    // A click in the console gives it the keyboard, unless it selected text.
    element.addEventListener('click', () => {
      if (String(window.getSelection()) === '') this.focus();
    });
    this.reset();
  }

  attachInput() {
    if (this.input.parentNode !== this.element) this.element.appendChild(this.input);
  }
  focus() {
    this.attachInput();
    this.input.focus({ preventScroll: true });
  }
  hideCursor() {
    this.cursorShown = false;
    this.dirty.add(this.row);
    this.draw();
  }
  reset() {
    this.lines = [{ text: '', rule: false }];
    this.row = 0;
    this.column = 0;       // where the next drawn character lands
    this.typedLine = '';   // the line being typed
    this.cursorShown = true;
    this.elements = [];    // one per line, in step with this.lines
    this.screen.replaceChildren();
    this.dirty = new Set([0]);
    this.draw();
  }

  // Draws program output (a Uint8Array).
  show(bytes) {
    for (const b of bytes) {
      if (b === BYTE.FF) {
        if (this.column > 0) this.newLine();
        this.lines[this.row] = { text: '\u2500'.repeat(this.columns), rule: true };
        this.newLine();
      } else if (b === BYTE.CR) {
        this.column = 0;
      } else if (b === BYTE.LF) {
        this.newLine();
      } else if (b >= 32 && b !== BYTE.DEL && (b < 0x80 || b > 0x9f)) {
        this.put(String.fromCharCode(b));
      }
    }
    this.draw();
  }

  // Draws text as echo of input (not program output), filtered as above.
  echo(text) {
    for (const c of drawableInput(text)) {
      if (c === '\n') this.newLine();
      else this.put(c);
    }
    this.draw();
  }

  // Removes the last character the echo drew on this line.
  unecho() {
    if (this.column === 0) return;
    this.column--;
    const line = this.lines[this.row];
    line.text = line.text.slice(0, this.column) + ' ' + line.text.slice(this.column + 1);
    this.dirty.add(this.row);
    this.draw();
  }

  put(c) {
    const line = this.lines[this.row];
    const text = line.rule ? '' : line.text;
    line.rule = false;
    line.text = text.padEnd(this.column, ' ').slice(0, this.column) + c + text.slice(this.column + 1);
    this.column++;
    this.dirty.add(this.row);
  }

  newLine() {
    this.dirty.add(this.row);
    this.row++;
    this.column = 0;
    if (this.row === this.lines.length) this.lines.push({ text: '', rule: false });
    this.dirty.add(this.row);
    if (this.lines.length > this.scrollback) {
      const drop = this.lines.length - this.scrollback;
      this.lines.splice(0, drop);
      for (const element of this.elements.splice(0, drop)) element.remove();
      this.row -= drop;
      this.dirty = new Set([...this.dirty].map((r) => r - drop).filter((r) => r >= 0));
    }
  }

  // Brings the elements of the lines that changed up to date, the cursor
  // drawn on its line, and scrolls to the end.
  draw() {
    while (this.elements.length < this.lines.length) {
      this.elements.push(this.screen.appendChild(document.createElement('div')));
    }
    for (const r of this.dirty) {
      const element = this.elements[r];
      const { text, rule } = this.lines[r];
      element.className = rule ? 'rule' : '';
      if (r === this.row && this.cursorShown) {
        const cursor = document.createElement('span');
        cursor.className = 'cursor';
        cursor.textContent = text[this.column] ?? ' ';
        element.replaceChildren(text.slice(0, this.column), cursor, text.slice(this.column + 1));
      } else {
        element.textContent = text;
      }
    }
    this.dirty = new Set([this.row]);  // the cursor leaves this line when it moves
    // To the end, once a frame: reading the height lays the page out.
    if (!this.scrolling) {
      this.scrolling = true;
      requestAnimationFrame(() => {
        this.scrolling = false;
        this.element.scrollTop = this.element.scrollHeight;
      });
    }
  }

  key(e) {
    if (e.isComposing) return;
    const ctrl = e.ctrlKey && !e.altKey && !e.metaKey;
    let data = null;
    if (e.key === 'Enter') data = '\r';
    else if (e.key === 'Backspace') data = '\x7f';
    else if (ctrl && e.code === 'KeyC') data = '\x03';
    else if (ctrl && e.code === 'KeyZ') data = '\x1a';
    if (data === null) return;  // Tab leaves the console; other keys type or do nothing
    e.preventDefault();
    this.typed(data);
  }

  // What arrived in the textarea: typed or pasted text, a pasted line end
  // being Enter.
  takeTyped() {
    const text = this.input.value;
    this.input.value = '';
    if (text !== '') this.typed(text.replace(/\r?\n/g, '\r'));
  }

  typed(data) {
    if (!this.accepting) return;
    for (const c of data) {
      const code = c.codePointAt(0);
      if (code === BYTE.CR) {
        const line = this.typedLine;
        this.typedLine = '';
        this.echo('\n');
        this.onLine(utf8.encode(line + '\n'));
      } else if (code === BYTE.DEL || code === BYTE.BS) {
        if (this.typedLine.length > 0) {
          const last = [...this.typedLine].pop();
          this.typedLine = this.typedLine.slice(0, -last.length);
          if (drawableInput(last) !== '') this.unecho();
        }
      } else if (code === BYTE.CTRL_C) {
        this.echo('^C');
        this.onBreak();
      } else if (code === BYTE.CTRL_Z) {
        if (this.typedLine.length === 0) {
          this.echo('^Z');
          this.onEnd();
        }
      } else if (code >= 32) {
        this.typedLine += c;
        this.echo(c);
      }
    }
  }

  // Resolves once everything written so far is drawn (at once, here).
  flushed() { return Promise.resolve(); }

  // The text of the console's lines, trailing blanks removed, the empty
  // lines at the end left out (for tests).
  screenText() {
    const trimmed = this.lines.map((l) => l.text.replace(/ +$/, ''));
    while (trimmed.length > 0 && trimmed[trimmed.length - 1] === '') trimmed.pop();
    return trimmed.join('\n');
  }
}

// The program modules (NAME and NAME-plain, index.html's programModule):
// each script is loaded and its WebAssembly compiled once; every run is a
// new instance, so that a run starts from static storage that holds zeros,
// as a new process does.
const programModules = new Map();  // name -> { ready: Promise<{ factory, module }>, loaded }

// The bytes of a module the page holds itself (base64 in a <script
// type="application/wasm" id="NAME.wasm">), or null.
function heldModule(name) {
  const element = document.getElementById(name + '.wasm');
  if (element === null || element.type !== 'application/wasm') return null;
  const text = element.textContent.trim();
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// A module the page holds compiles here and now: lazily compiled, it is
// little more than validated, and the run can start in the same task.
function compileHeld(name) {
  const bytes = heldModule(name);
  if (bytes === null) return null;
  try {
    return new WebAssembly.Module(bytes);
  } catch {
    return WebAssembly.compile(bytes);  // a browser that compiles only asynchronously on the main thread
  }
}

function loadProgram(name) {
  if (!programModules.has(name)) {
    // The page may hold the factory the plain modules share (the build puts
    // it there when their scripts differ only in name); else it is in NAME.js.
    const shared = name.endsWith('-plain') && typeof create_velm_program === 'function';
    const script = shared ? create_velm_program :
      new Promise((resolve, reject) => {
        const tag = document.createElement('script');
        tag.src = name + '.js';
        tag.onload = () => resolve(window['create_' + name.replace(/-/g, '_')]);
        tag.onerror = () => reject(new Error(`cannot load ${tag.src}`));
        document.head.appendChild(tag);
      });
    // The page's head may have started compiling the program a link names.
    // A server that does not send .wasm as application/wasm defeats the
    // streaming compile; the bytes compile all the same.
    const early = window.earlyModule?.name === name ? window.earlyModule.compiled : null;
    const compiled = compileHeld(name) ??
      (early ?? WebAssembly.compileStreaming(fetch(name + '.wasm'))).catch(
        () => fetch(name + '.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)));
    const entry = { loaded: null };
    if (typeof script === 'function' && compiled instanceof WebAssembly.Module) {
      entry.loaded = { factory: script, module: compiled };
    }
    entry.ready = Promise.all([script, compiled]).then(([factory, module]) => (entry.loaded = { factory, module }));
    programModules.set(name, entry);
  }
  return programModules.get(name).ready;
}

// Starts a run: at once, in this task, when the module is ready (its output
// is then in the console before the next frame is drawn), else once it is.
async function startProgram(name, args, host) {
  loadProgram(name);
  const { factory, module } = programModules.get(name).loaded ?? await programModules.get(name).ready;
  return factory({
    velmHost: host,
    arguments: args,
    print: () => {},
    printErr: () => {},
    instantiateWasm(imports, receive) {
      receive(new WebAssembly.Instance(module, imports), module);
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
