// SPDX-License-Identifier: MIT
// The page as a person uses it, through the DevTools protocol: VELM3
// started from the keyboard, a whole session typed (with a Backspace edit),
// its link shared and replayed; a typo that ends in a failure report; the
// break key at a prompt; Ctrl-Z at the start of a line. Checks what the
// terminal shows and the exit code the page reports, and measures what the
// page with one program weighs and how soon the first prompt shows.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { serve } from './server.mjs';
import { Tally, chromiumFlags, maskDate, requireFromNpm, setting } from './browser.mjs';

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

const MAX_PAGE_BYTES = 1 << 20;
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
  if (!link.endsWith('?program=velm3&input=2%0A1%0A1%0A3%0A1%0A-1%0A1%0An%0A')) sharedProblems.push(`link ${link}`);
  const replay = await openPage(link);
  await waitDone(replay.page);
  const again = await state(replay.page);
  const masked = (b64) => maskDate(Buffer.from(b64, 'base64'));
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
  await page.close();
}

// What the page with one program weighs, as served, and how soon the first
// prompt shows after Run.
{
  const page = server.bytesServed;
  const total = [...page.entries()].filter(([name]) => !/velm(4|5)/.test(name)).reduce((n, [, b]) => n + b, 0);
  console.log(`# the page with VELM3: ${total} bytes (${[...page.keys()].filter((n) => !/velm(4|5)/.test(n)).join(' ')})`);
  console.log(`# first prompt after Run: ${firstPrompts.map((t) => `${t} ms`).join(', ')}`);
  tally.check('the page with one program is under 1 MB', total < MAX_PAGE_BYTES ? [] : [`${total} bytes`]);
  const slowest = Math.max(...firstPrompts);
  tally.check('the first prompt shows within half a second of Run',
              slowest < MAX_FIRST_PROMPT_MS ? [] : [`${slowest} ms`]);
}

await browser.close();
await server.close();
tally.finish();
