// SPDX-License-Identifier: MIT
// The page's programs against the native ones: for each session, standard
// output, standard error and the exit code of the browser's run (read
// through a link, with chromium --dump-dom) equal those of the native
// program on the same bytes, with only the date stamp's ten digits masked.
//
// The sessions: VELM5 and VELM5-24; every VELM3 and VELM4 transcript under
// tests/interactive/cases (failure reports with their catalogue messages
// among them), one of them with CR LF line ends; the solver's cases as VELM4
// sessions, among them systems whose elimination meets an update that
// extended precision evaluates differently from plain float, double and a
// fused multiply-add; the command line: --accuracy (VELM5's plot file
// compared too), --help, an unknown option; and links whose input the
// console does not draw as it is (escape sequences, a link to another
// site); no request carries a session's input, which is in the fragment.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { serve } from './server.mjs';
import { Tally, difference, dumpSession, maskDate, runNative, sessionLink, setting } from './browser.mjs';

// A VELM4 session for the system A x = B: rows of A with their constants
// (`vectors` of them), then "n" to the question whether to go on.
function velm4Session(name, rows, vectors) {
  const lines = [String(rows.length), String(vectors)];
  for (const row of rows) lines.push(...row.map(String));
  lines.push('n');
  return { name, program: 'velm4', input: Buffer.from(lines.join('\n') + '\n') };
}

// The solver tests' systems that can be typed, each row its coefficients
// and then its constants.
const solverSessions = [
  velm4Session('solver: equal magnitudes, all alike', [[1, 1, 2], [1, -1, 0]], 1),
  velm4Session('solver: equal magnitudes in different places', [[1, 2, 0], [-2, 1, 5]], 1),
  velm4Session('solver: exact cancellation', [[2, 1, 2], [1, 1, 1]], 1),
  velm4Session('solver: unscrambling', [[0, 1, 3, 1], [2, 0, 0, 2], [1, 0, 1, 3]], 1),
  velm4Session('solver: zero column', [[1, 2, 1], [0, 0, 1]], 1),
  velm4Session('solver: singular found late', [[1, 2, 1], [2, 4, 1]], 1),
  velm4Session('solver: two right-hand sides', [[2, 1, 2, 3], [1, 1, 1, 2]], 2),
  velm4Session('solver: no right-hand side (inverse)', [[2, 1], [1, 1]], 0),
  // 1E39 is beyond single precision and is read as an infinity.
  velm4Session('solver: infinite pivot', [[2, 1, 3], ['1E39', 1, 4]], 1),
  velm4Session('solver: reduction in extended precision', [[4, '0.1', 1], ['1.2', 1, 1]], 1),
  // A(2,2) - A(2,1) * A(1,2) = 1 - 0.1f * 0.3f: 0x1.f0a3d6p-1 in extended
  // precision, 0x1.f0a3d8p-1 in plain float.
  velm4Session('extended: 1 - 0.1 * 0.3, inverse', [[1, '0.3'], ['0.1', 1]], 0),
  // The pivot 3 normalises the first row to 0x1.555556p-2 and 1; then
  // 1 - 0x1.555556p-2 * 3 is -2^-25 in extended precision, double and fmaf
  // alike, but 0 in plain float, which would call the matrix singular.
  velm4Session('extended: 1 - (1/3) * 3, inverse', [[1, 3], [1, 3]], 0),
  velm4Session('extended: 1 - (1/3) * 3, three vectors', [[1, 3, 1, 0, 2], [1, 3, 0, 1, 2]], 3),
];

function sessions(source) {
  const list = [
    { name: 'velm5', program: 'velm5', input: Buffer.alloc(0) },
    { name: 'velm5-24', program: 'velm5-24', input: Buffer.alloc(0) },
  ];
  const cases = path.join(source, 'tests/interactive/cases');
  for (const file of readdirSync(cases).filter((f) => f.endsWith('.in')).sort()) {
    list.push({ name: `transcript ${file}`, program: file.split('-')[0], input: readFileSync(path.join(cases, file)) });
  }
  const crlf = readFileSync(path.join(cases, 'velm3-two-evaluations.in')).toString('latin1').replace(/\n/g, '\r\n');
  list.push({ name: 'transcript velm3-two-evaluations.in, CR LF lines', program: 'velm3', input: Buffer.from(crlf, 'latin1') });
  const read = (name) => readFileSync(path.join(cases, name));
  const optionSessions = [
    { name: 'velm5 --accuracy, with its plot', program: 'velm5', input: Buffer.alloc(0), args: ['--accuracy'],
      files: ['velm5-plot.svg'] },
    { name: 'velm5-24 --accuracy, with its plot', program: 'velm5-24', input: Buffer.alloc(0), args: ['--accuracy'],
      files: ['velm5-plot.svg'] },
    { name: 'velm3 --accuracy, two evaluations', program: 'velm3', input: read('velm3-two-evaluations.in'),
      args: ['--accuracy'] },
    { name: 'velm4 --accuracy, the inverse', program: 'velm4', input: read('velm4-inverse.in'), args: ['--accuracy'] },
    { name: 'velm4 --accuracy, three vectors', program: 'velm4', input: read('velm4-three-vectors-eight.in'),
      args: ['--accuracy'] },
    { name: 'velm3 --help', program: 'velm3', input: Buffer.alloc(0), args: ['--help'] },
    { name: 'velm4 with an unknown option', program: 'velm4', input: Buffer.alloc(0), args: ['--bogus'] },
  ];
  const linkSessions = [
    { name: 'a link whose input redraws the screen', program: 'velm3',
      input: Buffer.from('2\n1\n1\n3\n1\n-1\n1\n\x1b[3A\x1b[2K\r 7.0000E+00  5.0000E+00\x1b[3B\rn\n', 'latin1') },
    { name: 'a link whose input makes a link to another site', program: 'velm3',
      input: Buffer.from('\x1b]8;;https://evil.example/\x07CLICK ME\x1b]8;;\x07', 'latin1') },
  ];
  return [...list, ...solverSessions, ...optionSessions, ...linkSessions];
}

// The arguments the page gives a program for the words of its link: VELM5
// with --accuracy also draws its plot (page.js, argumentsFor).
function pageArguments({ program, args = [] }) {
  return program.startsWith('velm5') && args.includes('--accuracy') ? [...args, '--plot=velm5-plot.svg'] : args;
}

async function compare(base, session) {
  const page = await dumpSession(sessionLink(base, session));
  if (!page.done) return ['the page did not reach data-state="done"'];
  const native = runNative(session.program, session.input, pageArguments(session));
  const problems = [];
  // A run prints the date first; --help and a bad command line do not.
  const dated = maskDate(native.stdout) !== null;
  const pageOut = dated ? maskDate(page.stdout) : page.stdout;
  if (pageOut === null) problems.push('the browser\'s standard output does not begin with CR LF and the date');
  const d = pageOut && difference(pageOut, dated ? maskDate(native.stdout) : native.stdout);
  if (d) problems.push(`standard output: ${d}`);
  const e = difference(page.stderr, native.stderr);
  if (e) problems.push(`standard error: ${e}`);
  if (page.exit !== native.exit) problems.push(`exit code ${page.exit}, native ${native.exit}`);
  const names = [...new Set([...(session.files ?? []), ...page.files.keys(), ...native.files.keys()])];
  for (const name of names) {
    if (!page.files.has(name) || !native.files.has(name)) {
      problems.push(`the file ${name} was written by only one of them`);
      continue;
    }
    const f = difference(page.files.get(name), native.files.get(name));
    if (f) problems.push(`the file ${name}: ${f}`);
  }
  return problems;
}

// The stamp's ten digits YYMMDDHHMM of a moment in a time zone.
function stamp(date, timeZone) {
  const parts = Object.fromEntries(new Intl.DateTimeFormat('en-GB', {
    timeZone, year: '2-digit', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', hourCycle: 'h23',
  }).formatToParts(date).map((p) => [p.type, p.value]));
  return parts.year + parts.month + parts.day + parts.hour + parts.minute;
}

// The date stamp is the browser's local time: a browser in a zone 14 hours
// ahead of UTC prints that zone's date and time.
async function localTime(base) {
  const zone = 'Pacific/Kiritimati';
  const before = new Date();
  const page = await dumpSession(sessionLink(base, { program: 'velm5', input: Buffer.alloc(0) }),
                                 { env: { ...process.env, TZ: zone } });
  const after = new Date();
  const printed = page.stdout.subarray(2, 12).toString('latin1');
  const expected = new Set([stamp(before, zone), stamp(after, zone)]);
  return expected.has(printed) ? [] : [`the stamp is ${printed}; ${[...expected].join(' or ')} in ${zone}`];
}

const server = await serve(setting('VELM_WEB_DIR'));
const tally = new Tally();
const queue = sessions(setting('VELM_SOURCE_DIR'));
// A few browsers at a time.
await Promise.all(Array.from({ length: 4 }, async () => {
  for (let s = queue.shift(); s; s = queue.shift()) tally.check(s.name, await compare(server.url, s));
}));
tally.check('the date stamp is the browser\'s local time', await localTime(server.url));
const carried = server.requests.filter((url) => url.includes('input='));
tally.check('no request carries a session\'s input',
            carried.map((url) => `requested ${url.length > 80 ? url.slice(0, 80) + '...' : url}`));
await server.close();
tally.finish();
