// SPDX-License-Identifier: MIT
// How much the page weighs and how soon it is ready: a cold load of
// index.html?program=velm3 (a fresh browser context each round, so nothing
// is cached) to the frame in which the console shows the prompt that VELM3
// wrote, against the floor, one HTML file without script whose body is the
// banner and the prompt, timed to the frame that shows it; and a page that
// only opens an empty console, which no page with a console can beat.
// Chromium runs on two cores (taskset -c 0,1); the three pages take turns
// in every round, in rotated order. Prints the median and range of each,
// the ratios, and the bytes of every response before the prompt (decoded
// body sizes); checks the bytes and that the prompt is the program's own (a
// typed 2 and Enter give EQUATION   1), and that when its parse ends the
// page holds no form control, the console's textarea only once the frame
// with the prompt has come (else the browser's form filling lays the whole
// page out there and then, before that frame).
//
// VELM_PAGE_ROUNDS sets the number of rounds (default 15).
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { serve } from './server.mjs';
import { Tally, chromiumFlags, requireFromNpm, runNative, setting } from './browser.mjs';

const puppeteer = requireFromNpm('puppeteer-core');

const MAX_BYTES = 300000;
const ROUNDS = Number(process.env.VELM_PAGE_ROUNDS ?? 15);
const PROMPT = 'HOW MANY EQUATIONS?';

// The banner and the prompt as VELM3 writes them, as lines of text.
const banner = runNative('velm3', Buffer.alloc(0)).stdout.toString('latin1');
const opening = banner.slice(0, banner.indexOf(PROMPT) + PROMPT.length).replace(/\r/g, '').replace(/\f/g, '\n');
const floor = Buffer.from('<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>VELM3</title></head>\n' +
                          `<body><pre>${opening}</pre></body></html>\n`);
// The empty console as the page holds it: its style and script inside.
const webFile = (name) => readFileSync(path.join(setting('VELM_WEB_DIR'), name), 'utf8');
const emptyConsole = Buffer.from(`<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>VELM</title><style>${webFile('style.css')}</style></head>
<body><main><div id="terminal"></div></main>
<script>${webFile('console.js')}</script>
<script>window.terminal = new ConsoleTerminal(document.getElementById('terminal'));</script>
</body></html>
`);

const pages = [
  { name: 'the page', path: 'index.html?program=velm3', ready: `document.getElementById('terminal')?.textContent.includes('${PROMPT}')` },
  { name: 'the floor', path: 'floor.html', ready: `document.body?.textContent.includes('${PROMPT}')` },
  { name: 'an empty console', path: 'empty-console.html', ready: `window.terminal !== undefined` },
];

const server = await serve(setting('VELM_WEB_DIR'),
                           { extra: new Map([['/floor.html', floor], ['/empty-console.html', emptyConsole]]) });
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/taskset', ignoreDefaultArgs: true, headless: true,
  args: ['-c', '0,1', setting('VELM_CHROMIUM'), ...chromiumFlags],
});
const tally = new Tally();

// One cold load: the time from navigation start to the frame that shows the
// page ready, and what had been fetched by then.
async function load({ path, ready }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(`{
    const frame = () => {
      if (${ready}) {
        window.readyAt = performance.now();
        window.fetchedBy = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
          .map((e) => [e.name.replace(location.origin, ''), e.decodedBodySize]);
      } else {
        requestAnimationFrame(frame);
      }
    };
    requestAnimationFrame(frame);
    document.addEventListener('DOMContentLoaded', () => {
      // The console's own textarea joins it at the frame with the prompt.
      const own = window.readyAt === undefined ? '' : ':not(#terminal > textarea)';
      window.controlsAtParseEnd = document.querySelectorAll(['input', 'select', 'textarea'].map((c) => c + own).join()).length;
    }, { once: true });
  }`);
  await page.goto(server.url + path);
  await page.waitForFunction(() => window.readyAt !== undefined, { timeout: 20000 });
  const { readyAt, fetchedBy, controls } = await page.evaluate(
    () => ({ readyAt: window.readyAt, fetchedBy: window.fetchedBy, controls: window.controlsAtParseEnd }));
  return { page, context, ms: readyAt, fetchedBy, controls };
}

const times = new Map(pages.map((p) => [p.name, []]));
const answered = [];
const controlsAtParseEnd = [];
let fetched = null;
for (let round = 0; round < ROUNDS; round++) {
  for (let i = 0; i < pages.length; i++) {
    const which = pages[(round + i) % pages.length];
    const { page, context, ms, fetchedBy, controls } = await load(which);
    times.get(which.name).push(ms);
    if (which.name === 'the page') {
      fetched = fetchedBy;
      controlsAtParseEnd.push(controls);
      await page.focus('#terminal textarea');
      await page.keyboard.type('2');
      await page.keyboard.press('Enter');
      answered.push(await page.waitForFunction(() => terminal.screenText().includes('EQUATION   1'), { timeout: 10000 })
                        .then(() => true, () => false));
    }
    await context.close();
  }
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const summary = (v) => `${median(v).toFixed(1)} ms [${Math.min(...v).toFixed(1)}-${Math.max(...v).toFixed(1)}]`;
// The rounds' ratios: their median, and their 10th and 90th percentiles
// (linear between the nearest two).
const quantile = (v, q) => {
  const s = [...v].sort((a, b) => a - b);
  const x = q * (s.length - 1);
  const i = Math.floor(x);
  return s[i] + (s[Math.min(i + 1, s.length - 1)] - s[i]) * (x - i);
};
const paired = (a, b) => {
  const ratios = a.map((t, i) => t / b[i]);
  return `${median(ratios).toFixed(2)} (median of the rounds' ratios; ` +
         `p10-p90 ${quantile(ratios, 0.1).toFixed(2)}-${quantile(ratios, 0.9).toFixed(2)})`;
};
const page = times.get('the page');
const floorTimes = times.get('the floor');
const empty = times.get('an empty console');
const bytes = fetched.reduce((n, [, size]) => n + size, 0);
console.log(`# bytes to VELM3's first prompt: ${bytes} (${fetched.map(([name, size]) => `${name} ${size}`).join(', ')})`);
console.log(`# cold load to the first prompt, ${ROUNDS} rounds, Chromium on cores 0 and 1:`);
console.log(`#   the page ${summary(page)}; the floor ${summary(floorTimes)}; an empty console ${summary(empty)}`);
console.log(`#   the page / the floor: ${(median(page) / median(floorTimes)).toFixed(2)} (medians), ` +
            `${paired(page, floorTimes)}`);
console.log(`#   the page / an empty console: ${(median(page) / median(empty)).toFixed(2)} (medians), ` +
            `${paired(page, empty)}`);
console.log(`#   an empty console / the floor: ${(median(empty) / median(floorTimes)).toFixed(2)} (medians)`);
// The goal: within 1.5 times the floor, or, where an empty console alone
// is slower than that, within 1.2 times the empty console.
const [goal, against] = median(empty) > 1.5 * median(floorTimes) ? [1.2, empty] : [1.5, floorTimes];
const ratio = median(page) / median(against);
console.log(`#   goal: at most ${goal} times ${against === empty ? 'an empty console' : 'the floor'}: ` +
            `${ratio.toFixed(2)}, ${ratio <= goal ? 'met' : 'not met'} in this run`);

tally.check(`the page weighs at most ${MAX_BYTES} bytes up to VELM3's first prompt`,
            bytes <= MAX_BYTES ? [] : [`${bytes} bytes`]);
tally.check('in every round the prompt was the program\'s: 2 and Enter gave EQUATION   1',
            answered.every((a) => a) ? [] : [`answered in ${answered.filter((a) => a).length} of ${ROUNDS} rounds`]);
tally.check('when its parse ends, the page holds no input, select or textarea before its first prompt',
            controlsAtParseEnd.every((n) => n === 0) ? [] : [`${Math.max(...controlsAtParseEnd)} of them`]);
await browser.close();
await server.close();
tally.finish();
