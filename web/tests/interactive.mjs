// SPDX-License-Identifier: MIT
// The page as a person uses it, through the DevTools protocol: VELM3
// started from the keyboard, a whole session typed (with a Backspace edit),
// its link shared and replayed; a typo that ends in a failure report; the
// break key at a prompt; Ctrl-Z at the start of a line; what the console
// draws of hostile input and of --help; the forms of a link, a new fragment
// on an open page and a link of 70 KB; the example menu; VELM5's accuracy
// table in view. Checks what the console shows and the exit code the page
// reports, and measures how soon the first prompt shows after Run.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { serve } from './server.mjs';
import { Tally, chromiumFlags, maskDate, requireFromNpm, runNative, sessionLink, setting } from './browser.mjs';

const puppeteer = requireFromNpm('puppeteer-core');

const rule = '\u2500'.repeat(80);
const opening = ['', 'DDDDDDDDDD', rule, ' SIMULTANEOUS SOLUTION BY GAUSS-JORDAN ELIMINATION'];

// The session of README's "A VELM3 session", as the terminal shows it.
const sessionScreen = [
  ...opening,
  'HOW MANY EQUATIONS?  2', '',
  ' EQUATION   1', '   1: 1', '   2: 1', '  C: 3', '',
  ' EQUATION   2', '   1: 1', '   2: -1', '  C: 1', '',
  ' 1.0000E+00  1.0000E+00  3.0000E+00',
  ' 1.0000E+00 -1.0000E+00  1.0000E+00',
  '    SOLUTION',
  ' 2.0000E+00  1.0000E+00',
  ' EVALUATE MORE?  <ENTER Y OR N >   n', '',
  'Execution terminated : END VELM3 PROGRAM',
].join('\n');

// The catalogue's text for an error number, as the failure report shows it.
function message(number) {
  const catalogue = readFileSync(path.join(setting('VELM_SOURCE_DIR'), 'messages/velm-messages.txt'), 'latin1');
  const line = catalogue.split('\n').find((l) => l.startsWith(`${number} `));
  return '      ' + line.slice(String(number).length + 1).trim();
}

const MAX_FIRST_PROMPT_MS = 500;

const tally = new Tally();
const server = await serve(setting('VELM_WEB_DIR'));
const browser = await puppeteer.launch({ executablePath: setting('VELM_CHROMIUM'), headless: true,
                                         args: chromiumFlags.filter((f) => f !== '--headless') });
const firstPrompts = [];

async function openPage(url = server.url + 'index.html') {
  const page = await browser.newPage();
  await page.setViewport({ width: 1366, height: 768 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  return { page, errors };
}

const screen = (page) => page.evaluate(async () => {
  await terminal.flushed();
  return terminal.screenText().replace(/^(\n?)\d{10}\n/, '$1DDDDDDDDDD\n');
});
const state = (page) => page.evaluate(() => ({
  status: document.getElementById('status').textContent,
  exit: document.getElementById('velm-exit').textContent,
  stdout: document.getElementById('velm-stdout').textContent,
}));
const waitDone = (page) => page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 20000 });
const bytes = (text) => Buffer.from(text, 'latin1');
const masked = (b64) => maskDate(Buffer.from(b64, 'base64'));
const lastFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
// The session typed below makes, as a link's bytes.
const sessionInput = bytes('2\n1\n1\n3\n1\n-1\n1\nn\n');

// Run from the keyboard: Tab to the Run button (the program list comes
// first), Enter; then the terminal has the focus.
async function runFromKeyboard(page, program) {
  await page.select('#program', program);
  await page.focus('#program');
  await page.keyboard.press('Tab');  // the --accuracy switch
  await page.keyboard.press('Tab');  // Run
  const focused = await page.evaluate(() => document.activeElement.id);
  // From the key press to the prompt in the terminal's buffer (drawn at the
  // next frame).
  const pressed = performance.now();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => terminal.screenText().includes('HOW MANY EQUATIONS?'),
                             { timeout: 20000, polling: 'raf' });
  firstPrompts.push(Math.round(performance.now() - pressed));
  return focused;
}

async function typeLines(page, lines) {
  for (const line of lines) {
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
}

async function control(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

{
  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.body.dataset.state === 'idle');
  const problems = [];
  const focused = await runFromKeyboard(page, 'velm3');
  if (focused !== 'run') problems.push(`Tab from the program list reached #${focused}, not the Run button`);
  // "2" is first typed as "27" and corrected with Backspace.
  await page.keyboard.type('27');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  await typeLines(page, ['1', '1', '3', '1', '-1', '1', 'n']);
  await waitDone(page);
  const back = await page.evaluate(() => document.activeElement.id);
  if (back !== 'run') problems.push(`at the end the keyboard is at #${back}, not back at Run`);
  const shown = await screen(page);
  if (shown !== sessionScreen) problems.push(`the terminal shows:\n${shown}\n  instead of:\n${sessionScreen}`);
  const { status, exit, stdout } = await state(page);
  if (status !== 'VELM3 ended normally: exit code 1 (END VELM3 PROGRAM)') problems.push(`status "${status}"`);
  if (exit !== '1') problems.push(`#velm-exit holds "${exit}"`);
  problems.push(...errors);
  tally.check('a whole VELM3 session typed, with a Backspace edit', problems);

  // Share gives the link of the bytes typed; the link replays the session.
  await page.click('#share');
  const link = await page.$eval('#share-link', (e) => e.value);
  const sharedProblems = [];
  if (!link.endsWith('/index.html?program=velm3#input=2%0A1%0A1%0A3%0A1%0A-1%0A1%0An%0A')) {
    sharedProblems.push(`link ${link}`);
  }
  const replay = await openPage(link);
  await waitDone(replay.page);
  const again = await state(replay.page);
  if (!masked(again.stdout)?.equals(masked(stdout))) sharedProblems.push('the shared link printed other bytes');
  if (again.exit !== '1') sharedProblems.push(`the shared link's run ended with ${again.exit}`);
  const replayed = await screen(replay.page);
  if (replayed !== sessionScreen) sharedProblems.push(`the shared link's terminal shows:\n${replayed}`);
  tally.check('Share copies a link that runs the same session', sharedProblems);
  await replay.page.close();

  // A typo: "1,5" is no real number, and the run ends with the report.
  await runFromKeyboard(page, 'velm3');
  await typeLines(page, ['2', '1,5']);
  await waitDone(page);
  const report = await screen(page);
  const typo = [];
  for (const line of ['   1: 1,5', '', 'Error at line 122 in INPUT     Error number 2519',
                      message(2519),
                      'Called at VELM3    + 0x00010']) {
    if (!report.split('\n').includes(line)) typo.push(`no line "${line}" in:\n${report}`);
  }
  const failed = await state(page);
  if (failed.status !== 'VELM3 ended with a failure report: exit code 255') typo.push(`status "${failed.status}"`);
  tally.check('a typo ends the run with the failure report and its message', typo);

  // Run pressed from the keyboard hands the keyboard to the console in the
  // same task, before the program can show a prompt: an answer typed at once
  // must not reach Run (whose Enter would start the run again).
  await waitDone(page);
  const handedOver = await page.evaluate(() => {
    document.getElementById('run').focus();
    document.getElementById('run').click();
    return document.getElementById('terminal').contains(document.activeElement);
  });
  await typeLines(page, ['n']);
  await waitDone(page);
  tally.check('Run hands the keyboard to the console at once', handedOver ? [] : ['the focus stayed on Run']);

  // Ctrl-C at the first prompt, after the keyboard has left the terminal
  // (Shift+Tab: Share is disabled while a program runs, so Run) and come back.
  await runFromKeyboard(page, 'velm3');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  const left = await page.evaluate(() => document.activeElement.id);
  await page.click('#terminal');
  await control(page, 'KeyC');
  await waitDone(page);
  const broken = await screen(page);
  const stop = left === 'run' ? [] : [`Shift+Tab in the terminal went to #${left}, not to Run`];
  const want = [...opening, 'HOW MANY EQUATIONS?  ^C', 'Execution terminated because of CTRL-BREAK'].join('\n');
  if (broken !== want) stop.push(`the terminal shows:\n${broken}\n  instead of:\n${want}`);
  const interrupted = await state(page);
  if (interrupted.status !== 'VELM3 was stopped by the break key: exit code 254') stop.push(`status "${interrupted.status}"`);
  if (interrupted.exit !== '254') stop.push(`#velm-exit holds "${interrupted.exit}"`);
  tally.check('Ctrl-C at a prompt is the break key: exit code 254', stop);

  // Ctrl-Z at the start of a line ends the input.
  await runFromKeyboard(page, 'velm4');
  await typeLines(page, ['3']);
  await control(page, 'KeyZ');
  await waitDone(page);
  const ended = await screen(page);
  const eof = [];
  if (!ended.includes('HOW MAY CONSTANT VECTORS?  ^Z\nError at line 124 in INPUT     Error number -1')) {
    eof.push(`the terminal shows:\n${ended}`);
  }
  if ((await state(page)).exit !== '255') eof.push('the run did not end with exit code 255');
  tally.check('Ctrl-Z at the start of a line is the end of input', eof);
  await page.close();
}

// VELM5 with --accuracy draws its plot under the terminal.
{
  const { page, errors } = await openPage(server.url + 'index.html?program=velm5&args=--accuracy');
  await waitDone(page);
  await page.waitForFunction(() => document.querySelector('#plot img')?.naturalWidth > 0, { timeout: 10000 })
    .catch(() => {});
  const plot = await page.evaluate(() => {
    const figure = document.getElementById('plot');
    const image = figure.querySelector('img');
    return { hidden: figure.hidden, width: image ? image.naturalWidth : 0, complete: image ? image.complete : false };
  });
  const problems = [...errors];
  if (plot.hidden || plot.width === 0) problems.push(`the plot is not shown: ${JSON.stringify(plot)}`);
  if (!(await page.$eval('#accuracy', (e) => e.checked))) problems.push('the --accuracy switch is not on');
  tally.check('VELM5 --accuracy shows its plot under the terminal', problems);

  // At the end of the run the last table, the errors, is in view in the
  // console, its heading and its last row alike; the conditioning table
  // above it is there to scroll back to.
  await lastFrame(page);
  const view = await page.evaluate(() => {
    const box = document.getElementById('terminal').getBoundingClientRect();
    const rows = [...document.querySelectorAll('#terminal .console-screen div')];
    const where = (test) => {
      const row = rows.filter((r) => test.test(r.textContent)).pop();
      if (!row) return null;
      const r = row.getBoundingClientRect();
      return r.top >= box.top && r.bottom <= box.bottom;
    };
    return { conditioning: where(/CONDITION +CONDITION OF/), errors: where(/BACKWARD +ESTIMATED +GUARANTEED/),
             last: where(/^ +32 .*E[-+]\d\d +\d+$/) };
  });
  tally.check('VELM5 --accuracy: the errors table, its heading and its last row are in view at the end',
              view.errors && view.last && view.conditioning !== null ? [] : [`in view: ${JSON.stringify(view)}`]);
  await page.close();
}


// Each run gets the module it needs: the plain one without the accuracy
// report's options, the whole program with any of them; VELM3's plain
// module, the page's own choice, is in the page and fetched by no run. A
// plain module that is given them anyway ends with a refusal (exit code 2),
// not with a report it cannot make; its classic output before that is the
// program's.
{
  const fetched = (page) => page.evaluate(() => performance.getEntriesByType('resource')
    .map((e) => e.name.replace(/^.*\//, '')).filter((n) => n.endsWith('.wasm')));
  const problems = [];
  for (const [link, wanted] of [['program=velm3', []], ['program=velm5&args=--help', ['velm5-plain.wasm']],
                                ['program=velm4&args=--accuracy', ['velm4.wasm']],
                                ['program=velm3&args=--json%20out.json', ['velm3.wasm']]]) {
    const { page, errors } = await openPage(server.url + `index.html?${link}#input=`);
    await waitDone(page);
    const got = await fetched(page);
    if (JSON.stringify(got) !== JSON.stringify(wanted)) problems.push(`${link}: fetched ${JSON.stringify(got)}`);
    problems.push(...errors);
    await page.close();
  }
  const { page, errors } = await openPage(server.url + 'index.html');
  for (const [module, args, input, stop] of [
    ['velm3-plain', ['--accuracy'], sessionInput, 'velm3: this build has no accuracy report (--accuracy, --json)'],
    ['velm4-plain', ['--json', 'out.json'], bytes('2\n1\n1\n1\n3\n1\n-1\n1\nn\n'),
     'velm4: this build has no accuracy report (--accuracy, --json)'],
    ['velm5-plain', ['--plot', 'p.svg'], Buffer.alloc(0),
     'velm5: this build has no accuracy report (--accuracy, --plot, --json)'],
  ]) {
    const run = await page.evaluate(async (module, args, input) => {
      const written = [];
      const host = new VelmHost({ onFile: (path) => written.push(path) });
      const exited = new Promise((resolve) => { host.onExit = resolve; });
      host.send(new Uint8Array(input));
      host.endInput();
      startProgram(module, args, host).catch(() => {});
      const code = await exited;
      const text = (n) => new TextDecoder('latin1').decode(host.bytes(n));
      return { code, stdout: text(1), stderr: text(2), written };
    }, module, args, [...input]);
    const masked = (text) => maskDate(Buffer.from(text, 'latin1')).toString('latin1');
    const native = masked(runNative(module.replace('-plain', ''), input).stdout.toString('latin1'));
    const shown = masked(run.stdout);
    const what = `${module} ${args.join(' ')}`;
    if (run.code !== 2) problems.push(`${what}: exit code ${run.code}`);
    if (!run.stderr.includes(stop)) problems.push(`${what}: standard error ${JSON.stringify(run.stderr)}`);
    if (run.written.length !== 0) problems.push(`${what}: wrote ${run.written.join(', ')}`);
    if (!/\n +SOLUTION[^\n]*\n[^\n]*\d/.test(shown) || !native.startsWith(shown)) {
      problems.push(`${what}: its output before the refusal is not the program's first solution:\n${shown}`);
    }
  }
  problems.push(...errors);
  tally.check('each run fetches the module it needs; a plain module refuses the accuracy report', problems);
  await page.close();
}

// What the console draws of input, from a link or typed: printable text and
// LF as a new line, nothing else; and of output, nothing from 0x80 to 0x9F.
// The program gets every byte all the same (same_bytes compares them).
{
  const cases = [
    { name: 'escape sequences that redraw the echo',
      input: '2\n1\n1\n3\n1\n-1\n1\n\x1b[3A\x1b[2K\r 7.0000E+00  5.0000E+00\x1b[3B\rn\n',
      lines: ['   2: -1', ' 1.0000E+00 -1.0000E+00  1.0000E+00',
              ' EVALUATE MORE?  <ENTER Y OR N >   [3A[2K 7.0000E+00  5.0000E+00[3Bn'] },
    { name: 'a link to another site', input: '\x1b]8;;https://evil.example/\x07CLICK ME\x1b]8;;\x07',
      lines: ['HOW MANY EQUATIONS?  ]8;;https://evil.example/CLICK ME]8;;'] },
  ];
  for (const { name, input, lines } of cases) {
    const { page, errors } = await openPage(sessionLink(server.url, { program: 'velm3', input: bytes(input) }));
    await waitDone(page);
    const shown = await screen(page);
    const problems = [...errors];
    for (const line of lines) {
      if (!shown.split('\n').includes(line)) problems.push(`no line "${line}" in:\n${shown}`);
    }
    if (/[\x00-\x09\x0b-\x1f\x7f-\x9f]/.test(shown)) problems.push('a control character is on the screen');
    if (await page.$('#terminal a')) problems.push('the console holds a link');
    tally.check(`a link's input is drawn as text only: ${name}`, problems);
    await page.close();
  }

  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.body.dataset.state === 'idle');
  await runFromKeyboard(page, 'velm3');
  await typeLines(page, ['2', '1', '1', '3', '1', '-1', '1']);
  await page.keyboard.type('n');
  await page.keyboard.sendCharacter('\u009b2J\u0085');
  await page.keyboard.press('Enter');
  await waitDone(page);
  const problems = [...errors];
  const shown = await screen(page);
  if (!shown.split('\n').includes(' EVALUATE MORE?  <ENTER Y OR N >   n2J')) {
    problems.push(`the typed line is not drawn as text:\n${shown}`);
  }
  await page.click('#share');
  const link = await page.$eval('#share-link', (e) => e.value);
  if (!link.endsWith('#input=2%0A1%0A1%0A3%0A1%0A-1%0A1%0An%C2%9B2J%C2%85%0A')) problems.push(`the program was not given every typed byte: ${link}`);
  const drawn = await page.evaluate(() => {
    terminal.reset();
    terminal.show(new Uint8Array([0x41, 0x9b, 0x32, 0x4a, 0x85, 0x42, 0x1b, 0x43, 0x7f, 0x80, 0xa0, 0x44]));
    return terminal.screenText();
  });
  if (drawn !== 'A2JBC\u00a0D') problems.push(`output 41 9B 32 4A 85 42 1B 43 7F 80 A0 44 is drawn as ${JSON.stringify(drawn)}`);
  tally.check('typed input and output are drawn as text only', problems);
  await page.close();
}

// --help ends its lines with LF alone: the console shows them as lines.
{
  const { page, errors } = await openPage(server.url + 'index.html?program=velm5&args=--help');
  await waitDone(page);
  const native = runNative('velm5', Buffer.alloc(0), ['--help']).stdout;
  const want = native.toString('latin1').split('\n').map((l) => l.replace(/ +$/, '')).join('\n').replace(/\n+$/, '');
  const shown = await screen(page);
  const problems = [...errors];
  if (shown !== want) problems.push(`the console shows:\n${shown}\n  instead of:\n${want}`);
  const { stdout } = await state(page);
  if (!Buffer.from(stdout, 'base64').equals(native)) problems.push('#velm-stdout is not the program\'s own bytes');
  tally.check('--help is shown line by line', problems);
  await page.close();
}

// The forms of a link: the input in the query (links made before it moved
// to the fragment), in the fragment, in both (the fragment wins); a new
// fragment on the open page; a link of 70 KB, longer than servers take in
// a request line.
{
  const other = bytes('1\n4\nn\n');
  const encoded = (b) => b.toString('latin1').replace(/[^A-Za-z0-9]/g, (c) => '%' + c.charCodeAt(0).toString(16).padStart(2, '0'));
  const forms = [
    ['in the query', `index.html?program=velm3&input=${encoded(sessionInput)}`],
    ['in the fragment', `index.html?program=velm3#input=${encoded(sessionInput)}`],
    ['in both, the fragment wins', `index.html?program=velm3&input=${encoded(other)}#input=${encoded(sessionInput)}`],
    ['the program in the fragment too', `index.html?program=velm4#program=velm3&input=${encoded(sessionInput)}`],
  ];
  for (const [name, link] of forms) {
    const { page, errors } = await openPage(server.url + link);
    await waitDone(page);
    const shown = await screen(page);
    const problems = [...errors];
    if (shown !== sessionScreen) problems.push(`the console shows:\n${shown}`);
    tally.check(`a link with the input ${name}`, problems);
    await page.close();
  }

  const { page, errors } = await openPage(sessionLink(server.url, { program: 'velm4', input: other }));
  await waitDone(page);
  const before = (await state(page)).stdout;
  await page.evaluate((fragment) => { location.hash = fragment; }, `#program=velm3&input=${encoded(sessionInput)}`);
  await page.waitForFunction((b) => document.body.dataset.state === 'done' &&
                                    document.getElementById('velm-stdout').textContent !== b, { timeout: 20000 }, before);
  const problems = [...errors];
  const shown = await screen(page);
  if (shown !== sessionScreen) problems.push(`after the new fragment the console shows:\n${shown}`);
  const after = await state(page);
  if (after.status !== 'VELM3 ended normally: exit code 1 (END VELM3 PROGRAM)') problems.push(`status "${after.status}"`);
  if (!masked(after.stdout)?.equals(maskDate(runNative('velm3', sessionInput).stdout))) {
    problems.push('the new fragment\'s run printed other bytes than the program alone');
  }
  tally.check('a new fragment on the open page starts its session afresh', problems);
  await page.close();

  const long = bytes('2\n1\n1\n3\n1\n-1\n1\ny\n'.repeat(4400) + '2\n1\n1\n3\n1\n-1\n1\nn\n');
  const link = sessionLink(server.url, { program: 'velm3', input: long });
  const from = server.requests.length;
  const opened = await openPage(link);
  await waitDone(opened.page);
  const longProblems = [...opened.errors];
  const run = await state(opened.page);
  if (!masked(run.stdout)?.equals(maskDate(runNative('velm3', long).stdout))) {
    longProblems.push('the run printed other bytes than the program alone');
  }
  const longest = Math.max(...server.requests.slice(from).map((u) => u.length));
  if (longest > 200) longProblems.push(`a request of ${longest} characters reached the server`);
  tally.check(`a link of ${Math.round(link.length / 1024)} KB (${long.length} bytes of input) runs`, longProblems);
  await opened.page.close();
}

// The example menu: every file of examples/ is there, is fetched only when
// chosen, and runs as its link, as the program does on that file.
{
  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.body.dataset.state === 'idle');
  const problems = [...errors];
  const examples = path.join(setting('VELM_SOURCE_DIR'), 'examples');
  const files = readdirSync(examples).sort();
  const offered = await page.$$eval('#example option', (os) => os.map((o) => o.value).filter((v) => v !== ''));
  if ([...offered].sort().join(' ') !== files.join(' ')) problems.push(`the menu offers ${offered.join(' ')}`);
  const early = server.requests.filter((u) => u.includes('examples/'));
  if (early.length > 0) problems.push(`fetched before any was chosen: ${early.join(' ')}`);
  for (const file of offered) {
    const from = server.requests.length;
    const before = (await state(page)).stdout;
    await page.select('#example', file);
    await page.waitForFunction((b) => document.body.dataset.state === 'done' &&
                                      document.getElementById('velm-stdout').textContent !== b, { timeout: 20000 }, before);
    const fetched = server.requests.slice(from).filter((u) => u.includes('examples/'));
    if (fetched.join(' ') !== `/examples/${file}`) problems.push(`choosing ${file} fetched ${fetched.join(' ') || 'nothing'}`);
    const program = path.extname(file).slice(1);
    const native = runNative(program, readFileSync(path.join(examples, file)));
    if (!masked((await state(page)).stdout)?.equals(maskDate(native.stdout))) problems.push(`${file} printed other bytes`);
    if (!page.url().includes(`?program=${program}#input=`)) problems.push(`${file} is at ${page.url().slice(0, 80)}`);
  }
  const readme = await page.evaluate(async () => {
    const a = [...document.querySelectorAll('a')].find((e) => e.textContent === 'README');
    return a ? (await fetch(a.href)).status : 0;
  });
  if (readme !== 200) problems.push(`the README link gives ${readme}`);
  tally.check('the example menu runs each example; the page links to its README', problems);
  await page.close();
}

// How soon the first prompt shows after Run.
{
  console.log(`# first prompt after Run: ${firstPrompts.map((t) => `${t} ms`).join(', ')}`);
  const slowest = Math.max(...firstPrompts);
  tally.check('the first prompt shows within half a second of Run',
              slowest < MAX_FIRST_PROMPT_MS ? [] : [`${slowest} ms`]);
}

await browser.close();
await server.close();
tally.finish();
