// SPDX-License-Identifier: MIT
// What the browser tests share: where things are, headless Chromium, the
// native programs, the links that run a session, and the closing tally.
//
// The CTest entries (tests.cmake) set:
//   VELM_WEB_DIR       build-wasm/web, the folder the page is served from
//   VELM_NATIVE_BIN    the native build's bin/ (the programs to compare with)
//   VELM_SOURCE_DIR    the source tree (the transcripts under tests/)
//   VELM_CHROMIUM      the browser
//   VELM_NODE_MODULES  node_modules of the npm install (puppeteer-core)
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

export function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (run the browser tests through ctest --preset wasm)`);
  return value;
}

export const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;
// Chromium's sandbox does not run as root.
export const chromiumFlags = ['--headless', '--disable-gpu', '--no-first-run', '--hide-scrollbars',
                              ...(isRoot ? ['--no-sandbox'] : [])];

export function requireFromNpm(name) {
  return createRequire(path.join(setting('VELM_NODE_MODULES'), 'index.js'))(name);
}

// RFC 3986 percent-encoding of every byte but the unreserved ones, as the
// page's Share button writes it.
export function percentEncode(bytes) {
  let text = '';
  for (const b of bytes) {
    const c = String.fromCharCode(b);
    text += /[A-Za-z0-9\-_.~]/.test(c) ? c : '%' + b.toString(16).toUpperCase().padStart(2, '0');
  }
  return text;
}

// The link of a session as Share writes it, the input in the fragment; with
// `inQuery`, the older form that carries it in the query.
export function sessionLink(base, { program, input, args = [] }, { inQuery = false } = {}) {
  const query = `${base}index.html?program=${program}` +
                (args.length ? `&args=${percentEncode(Buffer.from(args.join(' ')))}` : '');
  return query + (inQuery ? '&' : '#') + `input=${percentEncode(input)}`;
}

// Runs chromium --dump-dom on a link and returns what the page put in its
// result elements: { done, stdout, stderr, exit, files } (Buffers, a number,
// and a Map from path to Buffer).
export function dumpSession(url, { budgetMs = 60000, timeoutMs = 90000, env = process.env } = {}) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'velm-chromium-'));
  return new Promise((resolve, reject) => {
    const child = spawn(setting('VELM_CHROMIUM'),
                        [...chromiumFlags, `--user-data-dir=${profile}`, `--virtual-time-budget=${budgetMs}`,
                         '--dump-dom', url], { stdio: ['ignore', 'pipe', 'pipe'], env });
    const out = [];
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', () => {});
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('error', reject);
    child.on('close', () => {
      clearTimeout(timer);
      rmSync(profile, { recursive: true, force: true });
      const dom = Buffer.concat(out).toString('utf8');
      const element = (id) => {
        const m = new RegExp(`<output id="${id}">([^<]*)</output>`).exec(dom);
        return m ? m[1] : null;
      };
      resolve({
        done: /<body[^>]*data-state="done"/.test(dom),
        stdout: Buffer.from(element('velm-stdout') ?? '', 'base64'),
        stderr: Buffer.from(element('velm-stderr') ?? '', 'base64'),
        exit: element('velm-exit') === null ? null : Number(element('velm-exit')),
        files: new Map([...dom.matchAll(/<output data-path="([^"]*)">([^<]*)<\/output>/g)]
                         .map((m) => [m[1], Buffer.from(m[2], 'base64')])),
      });
    });
  });
}

// The native program on the same bytes and arguments, in a fresh directory;
// `files` are the files it leaves there, by name.
export function runNative(program, input, args = []) {
  const executable = path.join(setting('VELM_NATIVE_BIN'), program);
  if (!existsSync(executable)) throw new Error(`${executable} is missing: build the default preset first`);
  const env = { ...process.env };
  delete env.VELM_MESSAGES;  // the catalogue beside the executable, as in the page
  const cwd = mkdtempSync(path.join(os.tmpdir(), 'velm-native-'));
  try {
    const r = spawnSync(executable, args, { input, env, cwd, maxBuffer: 1 << 24 });
    const files = new Map(readdirSync(cwd).map((name) => [name, readFileSync(path.join(cwd, name))]));
    return { stdout: r.stdout, stderr: r.stderr, exit: r.status, files };
  } finally {
    rmSync(cwd, { recursive: true, force: true });
  }
}

// Every run starts with CR LF and the date stamp's ten digits: masked, so
// that two runs compare equal byte for byte otherwise. false if absent.
export function maskDate(stdout) {
  const masked = Buffer.from(stdout);
  if (masked.length < 12 || masked[0] !== 13 || masked[1] !== 10) return null;
  for (let i = 2; i < 12; i++) {
    if (masked[i] < 48 || masked[i] > 57) return null;
    masked[i] = 68;  // 'D'
  }
  return masked;
}

// Bytes as text with the control characters spelled out.
export function visible(bytes, from = 0, to = bytes.length) {
  let text = '';
  for (const b of bytes.subarray(from, to)) {
    text += b === 13 ? '\\r' : b === 10 ? '\\n' : b === 12 ? '\\f' : b < 32 || b > 126 ? `\\x${b.toString(16)}` : String.fromCharCode(b);
  }
  return text;
}

// Where two byte strings first differ, with some context; null if equal.
export function difference(got, want) {
  if (got.equals(want)) return null;
  let i = 0;
  while (i < got.length && i < want.length && got[i] === want[i]) i++;
  const from = Math.max(0, i - 40);
  return `first difference at byte ${i} of ${got.length} (native: ${want.length}):\n` +
         `    browser: ...${visible(got, from, i + 40)}\n    native:  ...${visible(want, from, i + 40)}`;
}

// The closing tally that ctest shows; exits non-zero when anything failed.
export class Tally {
  constructor() { this.passed = 0; this.failed = 0; }
  check(name, problems) {
    if (problems.length === 0) {
      this.passed++;
      console.log(`ok - ${name}`);
    } else {
      this.failed++;
      console.log(`not ok - ${name}\n  ${problems.join('\n  ')}`);
    }
  }
  finish() {
    console.log(`${this.passed} passed, ${this.failed} failed`);
    process.exitCode = this.failed === 0 && this.passed > 0 ? 0 : 1;
  }
}
