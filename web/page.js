// SPDX-License-Identifier: MIT
// The page: a choice of program, the --accuracy switch, Run and Share, the
// example sessions, the console, and the links that run a session by
// themselves:
//
//   index.html?program=velm4&args=--accuracy#input=<percent-encoded bytes>
//
// runs the program on exactly those bytes as its standard input (then end of
// input), shows the session in the console, puts standard output and
// standard error (base64) and the exit code into #velm-stdout, #velm-stderr
// and #velm-exit, and sets data-state="done" on <body>. The input rides in
// the fragment, which never reaches the server, so a link of any length
// loads from any server; links that carry input= in the query still work,
// and where both carry it the fragment's wins. "Share" makes such a link of
// the session just typed; a new fragment on the open page starts its
// session as loading it afresh would. The files a run writes are kept in
// #velm-files, one <output data-path="..."> each, base64.
'use strict';

const PROGRAMS = ['velm5', 'velm5-24', 'velm3', 'velm4'];

const EXIT_MEANING = {
  0: 'ended',
  1: 'ended normally',
  2: 'did not accept its arguments',
  252: 'could not read its message catalogue',
  254: 'was stopped by the break key',
  255: 'ended with a failure report',
};

// Percent-decoding to bytes, as RFC 3986 has it: "%0A" is byte 10, and "+" is
// a plus sign (answers hold signs: "1e+3"), not a blank as in form data.
function percentDecodeBytes(text) {
  const bytes = [];
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '%' && /^[0-9A-Fa-f]{2}$/.test(text.substr(i + 1, 2))) {
      bytes.push(parseInt(text.substr(i + 1, 2), 16));
      i += 2;
    } else {
      bytes.push(...utf8.encode(text[i]));
    }
  }
  return new Uint8Array(bytes);
}

function percentEncodeBytes(bytes) {
  let text = '';
  for (const b of bytes) {
    const c = String.fromCharCode(b);
    text += /[A-Za-z0-9\-_.~]/.test(c) ? c : '%' + b.toString(16).toUpperCase().padStart(2, '0');
  }
  return text;
}

// The raw value of each parameter of a query or fragment (not yet decoded).
function parameters(text, into = new Map()) {
  for (const pair of text.replace(/^[?#]/, '').split('&')) {
    if (pair === '') continue;
    const at = pair.indexOf('=');
    into.set(at < 0 ? pair : pair.slice(0, at), at < 0 ? '' : pair.slice(at + 1));
  }
  return into;
}

// The link's parameters: the query's, then the fragment's over them.
function linkParameters() { return parameters(location.hash, parameters(location.search)); }

function argumentsFor(program, words) {
  const args = [...words];
  // VELM5's plot is drawn under the terminal whenever the accuracy report is on.
  if (program.startsWith('velm5') && args.includes('--accuracy') && !args.some((a) => a.startsWith('--plot'))) {
    args.push('--plot=velm5-plot.svg');
  }
  return args;
}

// The menus and buttons come in a <template>: they join the page in the
// task after its first frame (showChoices), so that the parse's end does not
// lay out and style them, nor the browser's observers of a loaded document
// (form filling) look at them, before that frame shows the program's prompt.
// Until then the page works on them where they are.
const choices = document.getElementById('choices-markup').content;
const page = {
  program: choices.getElementById('program'),
  accuracy: choices.getElementById('accuracy'),
  run: choices.getElementById('run'),
  share: choices.getElementById('share'),
  shareLink: choices.getElementById('share-link'),
  status: document.getElementById('status'),
  plot: document.getElementById('plot'),
  example: choices.getElementById('example'),
  terminal: document.getElementById('terminal'),
  stdout: document.getElementById('velm-stdout'),
  stderr: document.getElementById('velm-stderr'),
  exit: document.getElementById('velm-exit'),
  files: document.getElementById('velm-files'),
};

const terminal = new ConsoleTerminal(page.terminal);
let current = null;  // { host, program, args, typed: [Uint8Array] }

function setState(state) { document.body.dataset.state = state; }

// Every file the run writes is kept in #velm-files (base64, by path); an
// SVG, VELM5's plot, is drawn under the terminal.
function fileWritten(path, bytes) {
  const kept = document.createElement('output');
  kept.dataset.path = path;
  kept.textContent = bytesToBase64(bytes);
  page.files.appendChild(kept);
  if (!path.endsWith('.svg')) return;
  const image = document.createElement('img');
  image.src = URL.createObjectURL(new Blob([bytes], { type: 'image/svg+xml' }));
  image.alt = 'Accuracy of the solutions against the order of the Hilbert system';
  page.plot.replaceChildren(image);
  page.plot.hidden = false;
}

function ended(run, code) {
  const stderr = new TextDecoder('latin1').decode(run.host.bytes(2));
  const stop = /Execution terminated : (.*)\r\n/.exec(stderr);
  const meaning = EXIT_MEANING[code] ?? 'ended';
  page.status.textContent = `${run.program.toUpperCase()} ${meaning}: exit code ${code}` +
                            (stop ? ` (${stop[1]})` : '');
  page.status.dataset.exit = String(code);
  page.stdout.textContent = bytesToBase64(run.host.bytes(1));
  page.stderr.textContent = bytesToBase64(run.host.bytes(2));
  page.exit.textContent = String(code);
  terminal.accepting = false;
  terminal.hideCursor();
  page.share.disabled = false;
  // The keyboard goes back to the controls: Enter runs again.
  if (document.activeElement === null || page.terminal.contains(document.activeElement)) page.run.focus();
  setState('done');
}

// Starts `program`; `input` is the whole of standard input for a link, or
// null for a session typed in the terminal.
async function run(program, words, input) {
  if (current) current.host.abandon();
  const echoed = new TextDecoder();  // a link's bytes come one at a time: decode as a stream
  const session = { program, args: argumentsFor(program, words), words, typed: [] };
  session.host = new VelmHost({
    onWrite: (stream, bytes) => terminal.show(bytes),
    // A link's answers appear as if typed.
    onConsume: (bytes) => {
      if (input !== null) terminal.echo(echoed.decode(bytes, { stream: true }));
    },
    onFile: fileWritten,
    onExit: (code) => ended(session, code),
  });
  current = session;
  terminal.reset();
  terminal.accepting = input === null;
  terminal.onLine = (bytes) => { session.typed.push(bytes); session.host.send(bytes); };
  terminal.onBreak = () => session.host.requestBreak();
  terminal.onEnd = () => session.host.endInput();
  page.plot.hidden = true;
  page.plot.replaceChildren();
  page.files.replaceChildren();
  page.status.textContent = `${program.toUpperCase()} is running`;
  delete page.status.dataset.exit;
  page.share.disabled = true;
  page.share.textContent = 'Share';
  page.shareLink.hidden = true;
  setState('running');
  if (input !== null) {
    session.host.send(input);
    session.host.endInput();
  }
  // The keyboard goes to the console. Where a control has it (Run pressed,
  // the page drawn long ago) at once, before the program can show its
  // prompt: an answer typed the moment the prompt shows would otherwise
  // reach Run, and its Enter start the run again. On a first load, where no
  // control has it yet, once the page is drawn: focusing lays the page out
  // at once, which would hold up the program's start.
  if (input === null) {
    const focused = document.activeElement;
    if (focused !== null && focused !== document.body) terminal.focus();
    else requestAnimationFrame(() => { if (current === session) terminal.focus(); });
  }
  const starting = startProgram(programModule(program, session.args), session.args, session.host);
  try {
    await starting;
  } catch (error) {
    if (error && error.name === 'ExitStatus') return;
    page.status.textContent = `${program.toUpperCase()} could not start: ${error}`;
    setState('failed');
  }
}

function sessionLink(program, words, input) {
  const args = words.map((w) => percentEncodeBytes(utf8.encode(w))).join('%20');
  return location.origin + location.pathname + `?program=${program}` + (args ? `&args=${args}` : '') +
         `#input=${percentEncodeBytes(input)}`;
}

function shareLink(session) { return sessionLink(session.program, session.words, concatBytes(session.typed)); }

page.run.addEventListener('click', () => {
  run(page.program.value, page.accuracy.checked ? ['--accuracy'] : [], null);
});
// The module that Run would start, made ready while the user chooses.
function loadChosen() {
  const program = page.program.value;
  loadProgram(programModule(program, argumentsFor(program, page.accuracy.checked ? ['--accuracy'] : [])));
}
page.program.addEventListener('change', loadChosen);
page.accuracy.addEventListener('change', loadChosen);
page.share.addEventListener('click', async () => {
  if (!current) return;
  const link = shareLink(current);
  page.shareLink.value = link;
  page.shareLink.hidden = false;
  try {
    await navigator.clipboard.writeText(link);
    page.share.textContent = 'Copied';
  } catch {
    page.shareLink.select();  // no clipboard here (a page not served over https): copy it by hand
  }
});

// An example session: its answers are fetched when it is chosen and run
// through their link, as if that link had been opened.
page.example.addEventListener('change', async () => {
  const file = page.example.value;
  if (file === '') return;
  page.example.value = '';
  const program = file.slice(file.lastIndexOf('.') + 1);
  try {
    const response = await fetch('examples/' + file);
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
    history.pushState(null, '', sessionLink(program, [], new Uint8Array(await response.arrayBuffer())));
    startFromLocation();
  } catch (error) {
    page.status.textContent = `The example ${file} could not be loaded: ${error.message}`;
  }
});

// Starts what the address asks for: a program's session, or the idle page.
let startedFrom = null;
function startFromLocation() {
  startedFrom = location.href;
  const params = linkParameters();
  const wanted = params.get('program');
  if (wanted !== undefined && PROGRAMS.includes(wanted)) {
    const words = new TextDecoder().decode(percentDecodeBytes(params.get('args') ?? ''))
                    .split(' ').filter((w) => w !== '');
    page.program.value = wanted;
    page.accuracy.checked = words.includes('--accuracy');
    // Without input= the session is typed, as after Run.
    run(wanted, words, params.has('input') ? percentDecodeBytes(params.get('input')) : null);
    return;
  }
  if (current) {
    current.host.abandon();
    current = null;
    terminal.reset();
    terminal.accepting = false;
  }
  page.status.textContent = wanted === undefined ? '' : `There is no program "${wanted}".`;
  setState('idle');
  loadChosen();
}
const follow = () => { if (location.href !== startedFrom) startFromLocation(); };
window.addEventListener('hashchange', follow);
window.addEventListener('popstate', follow);
startFromLocation();

function showChoices() {
  const template = document.getElementById('choices-markup');
  if (template !== null) template.replaceWith(choices);
}
requestAnimationFrame(() => setTimeout(showChoices));
