// The studio page: the transport (a worker renders, the worklet plays), the
// song's source with each change heard at once, the timeline, the module
// graph and the master views. A main-thread engine builds source and reads
// the song's structure; the worker's session makes the sound.
import { Engine, SAMPLE_RATE, clockText } from './kelvatry.js';
import { compileEngine, createContext } from './player.js';
import { Transport } from './audio/transport.js';
import { songStructure } from './views/song_structure.js';
import { createTimeline } from './views/timeline.js';
import { createGraph } from './views/graph.js';
import { createMaster } from './views/master.js';
import { sourceRows } from './views/source_rows.js';
import { createEditor } from './editor/editor.js';
import { createExampleMenu } from './editor/example_menu.js';
import { createDownloads, renderSong } from './downloads.js';
import { openStorage } from './storage.js';

// As zul: no real song comes near this.
const MAX_SONG_BYTES = 256 * 1024 * 1024;
const ROWS_PER_PATTERN = 16;
const BUILD_DELAY_MS = 150;
// The loudness under the timeline comes from a render of the whole song in a
// worker, this long after the last change, so that typing does not start one
// render after another.
const LEVELS_DELAY_MS = 2000;

const $ = (id) => document.getElementById(id);
const page = {
  play: $('play'), pause: $('pause'), stop: $('stop'), song: $('song'), time: $('time'), where: $('where'),
  drop: $('drop'), file: $('file'), message: $('message'), editor: $('editor'),
};

function say(text, isProblem = false) {
  page.message.textContent = text;
  page.message.classList.toggle('problem', isProblem);
}

let wasm;
let engine;
try {
  wasm = await compileEngine();
  engine = await Engine.create(wasm);
} catch (error) {
  // No engine, no sound: say so, and leave no button that does nothing.
  document.querySelector('.controls').hidden = true;
  say(`The song engine did not load (${error.message}), so this page cannot play. Reload to try again.`, true);
  document.body.dataset.ready = 'failed';
  throw error;
}

const capture = new URLSearchParams(location.search).has('capture');
const transport = new Transport({
  wasm,
  workerUrl: new URL('engine_worker.js', import.meta.url),
  workletUrl: new URL('worklet.js', import.meta.url),
  createContext,
  capture,
});

// The song as the page knows it: its structure, the sound files given for
// its Samplers, and the solo and mute chosen per module.
const state = {
  song: null,
  sourceName: 'song.ksong',  // what messages and downloads call the song being written
  sounds: new Map(),
  chosen: [],
  loop: null,  // { from, to } order positions, both included
  levels: null,
  rows: null,     // the source's pattern rows (see source_rows.js); null for an image
  marked: '',     // the rows marked in the editor, as text
  position: 0,    // the order position being played
  // The source text of the song playing, if it has one. The empty text the
  // editor starts with builds too when the embedded song's source is slow to
  // come: no edit.
  playedSource: '',
};

const timeline = createTimeline($('timeline-place'), {
  onPlayFrom: (position) => playFrom(position),
  onLoop: (from, to) => setLoop({ from, to }),
  onClearLoop: () => setLoop(null),
  onToggle: (module, what) => toggle(module, what),
});
const graph = createGraph($('graph'), {
  onToggle: (module, what) => toggle(module, what),
  onReveal: (line) => editor.revealLine(line),
});
const master = createMaster($('master'), transport);

// The source editor, with the source kept as it is typed. With nothing kept,
// it opens with the embedded song's source.
const storage = await openStorage();
state.sounds = await storage.loadSounds();
const savedSource = await storage.loadSource();
const editor = createEditor(page.editor, {
  doc: '',
  engine,
  name: 'song.ksong',
  buildDelay: BUILD_DELAY_MS,
  onBuilt: (image, text) => openBuilt(text),
  onProblem: (problem) => {
    say(`${state.sourceName}:${problem}`, true);
    document.body.dataset.broken = problem;
  },
  onChange: async (text) => {
    if (!(await storage.saveSource(text))) say('This browser did not keep the source: download it (.ksong) to keep it.', true);
  },
  onRowClick: (line) => playFromLine(line),
});
addEventListener('pagehide', () => storage.saveSource(editor.text));
const sourceTools = $('source-tools');
createExampleMenu(sourceTools, {
  engine,
  // An example becomes the song being written, under the same name.
  onChoose: (name, text) => (editor.text = text),
});
createDownloads(sourceTools, () => ({
  name: state.sourceName.replace(/\.ksong$/, ''),
  source: editor.text,
  image: editor.build().image ?? null,
  sounds: state.sounds,
  chosen: state.chosen,
}));

function showCredits() {
  const { caption, body } = engine.credits();
  document.title = caption;
  $('caption').textContent = caption;
  $('credits').textContent = body;
}

// The place of song frame `frame`: { position, row }, position -1 in a song
// without positions (one being written), which plays nothing.
function showPosition(frame) {
  const song = state.song;
  const rowFrames = song ? Math.floor((SAMPLE_RATE * 60) / song.tempo) : 1;
  const rows = song ? song.orderLength * ROWS_PER_PATTERN : 1;
  const row = rows > 0 ? Math.floor(frame / rowFrames) % rows : 0;
  const loopFrames = rows * rowFrames;
  page.time.textContent = `${clockText(loopFrames > 0 ? frame % loopFrames : 0)} / ${clockText(loopFrames)}`;
  const position = rows > 0 ? Math.floor(row / ROWS_PER_PATTERN) : -1;
  page.where.textContent = `position ${Math.max(position, 0)}/${song?.orderLength ?? 0} row ${String(row % ROWS_PER_PATTERN).padStart(2, '0')}`;
  return { position, row: row % ROWS_PER_PATTERN };
}

function showTransport() {
  const { state: playing } = transport;
  page.play.disabled = playing === 'playing';
  page.pause.disabled = playing !== 'playing';
  page.stop.disabled = playing === 'stopped';
  document.body.dataset.playing = playing === 'playing';
  document.body.dataset.transport = playing;
  if (transport.context) document.body.dataset.audio = transport.context.state;
}

// Focus stays on the transport: a disabled button would drop it to the page.
function keepFocus(from) {
  if (document.activeElement !== document.body && document.activeElement !== from) return;
  const target = [page.pause, page.play, page.stop].find((button) => !button.disabled);
  target?.focus();
}

async function act(action, from) {
  try {
    await action();
  } catch (error) {
    say(error.message, true);
  }
  showTransport();
  keepFocus(from);
}

// The rows being played, marked in the editor (only when they change).
function markRows(lines) {
  const text = lines.join(',');
  if (text === state.marked) return;
  state.marked = text;
  editor.markLines(lines);
}

// The views follow the latest report once per frame drawn, however many
// reports come, so that they never queue up behind the main thread's work.
let heard = null;
function showHeard() {
  const detail = heard;
  heard = null;
  if (!detail || transport.state === 'stopped') return;
  const { position, row } = showPosition(detail.frame);
  state.position = position;
  timeline.setPlaying(position);
  markRows(state.rows?.playing(position, row) ?? []);
  master.showLevels(detail);
  graph.showLevels(detail.modules);
}
transport.addEventListener('heard', ({ detail }) => {
  if (!heard) requestAnimationFrame(showHeard);
  heard = detail;
});
transport.addEventListener('failed', ({ detail }) => {
  say(`The song engine stopped (${detail}); press Stop, then Play, to start it again.`, true);
});
transport.addEventListener('stopped', () => {
  showPosition(0);
  timeline.setPlaying(-1);
  markRows([]);
  master.clear();
  graph.showPlaying(false);
});

function playFrom(position, row = 0) {
  const rowFrames = Math.floor((SAMPLE_RATE * 60) / state.song.tempo);
  return act(() => transport.playFrom((position * ROWS_PER_PATTERN + row) * rowFrames));
}

// A click on a pattern's row in the source plays from there, where the song plays that pattern next.
function playFromLine(line) {
  const place = state.rows?.placeOf(line, state.position);
  if (place) return playFrom(place.position, place.row);
}

function setLoop(loop) {
  state.loop = loop;
  timeline.setLoop(loop);
  return act(() => (loop ? transport.loop(loop.from, loop.to) : transport.clearLoop()));
}

function toggle(module, what) {
  const chosen = state.chosen[module];
  chosen[what] = !chosen[what];
  showChosen();
  return act(() => transport.choose(state.chosen));
}

function showChosen() {
  timeline.setChosen(state.chosen);
  graph.setChosen(state.chosen);
}

// A new structure: the views follow it; solo and mute carry over by module name.
function showSong(song) {
  const before = new Map((state.song?.modules ?? []).map((module, k) => [module.name, state.chosen[k]]));
  state.song = song;
  state.chosen = song.modules.map((module) => ({ solo: false, mute: false, ...before.get(module.name) }));
  timeline.setSong(song);
  timeline.setLoop(state.loop && state.loop.to < song.orderLength ? state.loop : null);
  timeline.setLevels(state.levels?.length === song.orderLength ? state.levels : null);
  graph.setSong(song);
  showChosen();
  if (transport.state === 'stopped') showPosition(0);
}

// What a render of the whole song tells the views: the level per order
// position under the timeline, the clipped samples with the master.
function showRendered({ levels, clipped }) {
  state.levels = levels;
  timeline.setLevels(levels?.length === state.song?.orderLength ? levels : null);
  master.setClipped(clipped);
}

// Counts on the body what the page's own tests wait for: the songs opened
// (data-edits) and the editor's builds taken up (data-builds).
function countForTests(name) {
  document.body.dataset[name] = String(Number(document.body.dataset[name] ?? 0) + 1);
}

// Opens song bytes (image or source; null: the embedded song) in the
// transport: the first song or an edit of the playing one. Returns the
// problem, or '' with the warnings shown.
async function openSong(bytes, name) {
  const opened = await transport.edit(bytes, state.sounds, name);
  if (opened.problem) return opened.problem;
  showSong(songStructure(engine, bytes));
  state.rows = bytes && engine.isSource(bytes) ? sourceRows(new TextDecoder().decode(bytes), state.song) : null;
  page.song.textContent = name;
  // Warnings say where the song will not sound as written: they stay in view.
  say([`${name} loaded.`, ...opened.warnings].join('\n'), opened.warnings.length > 0);
  countForTests('edits');
  if (bytes) scheduleLevels(bytes, name);
  return '';
}

// Source that builds, as typed: heard at once (the editor shows a source
// that does not build, and the song plays on).
async function openBuilt(text, { again = false } = {}) {
  // The editor's text has moved on since this build (startup puts the
  // embedded song's source in): the newer text's own build follows.
  if (text !== editor.text) return;
  const wasBroken = document.body.dataset.broken !== undefined;
  delete document.body.dataset.broken;
  countForTests('builds');
  if (text === state.playedSource && !again) {
    // Back to the song playing: the source's problem goes, any other message
    // (a refused Play, say) stays.
    if (wasBroken) say('');
    return;
  }
  state.playedSource = text;
  // Text with no song in it yet (nothing, or comments alone) builds to an
  // empty song, but as bytes it would be read as an image: its image goes.
  const source = new TextEncoder().encode(text);
  const bytes = engine.isSource(source) ? source : (editor.build().image ?? source);
  const problem = await openSong(bytes, state.sourceName);
  if (problem) say(problem, true);
}

// One render of the whole song at a time, for the levels and the clipped
// samples, of the latest song opened.
const levels = { timer: null, running: false, song: null };
function scheduleLevels(bytes, name) {
  levels.song = { image: bytes, name, sounds: state.sounds };
  clearTimeout(levels.timer);
  levels.timer = setTimeout(renderLevels, LEVELS_DELAY_MS);
}
async function renderLevels() {
  if (levels.running || !levels.song) return;
  const song = levels.song;
  levels.song = null;
  levels.running = true;
  try {
    showRendered(await renderSong(song));
  } catch {
    // The song's problem shows where it was opened.
  } finally {
    levels.running = false;
    if (levels.song) renderLevels();
  }
}

async function openFile(file) {
  if (file.size > MAX_SONG_BYTES) {
    say(`${file.name}: ${file.size} bytes is too large for a song (at most 256 MiB)`, true);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (/\.wav$/i.test(file.name)) {
    // A Sampler's sound: kept by name, with the source, for the sample lines that name it.
    state.sounds.set(file.name, bytes);
    if (await storage.saveSound(file.name, bytes)) say(`${file.name}: kept for the sample lines that name it.`);
    else say(`${file.name} is here for the sample lines that name it, but this browser did not keep it for the next visit.`, true);
    if (!editor.build().problem) await openBuilt(editor.text, { again: true });
    return;
  }
  if (engine.isSource(bytes)) {
    state.sourceName = editor.name = file.name;
    editor.text = new TextDecoder().decode(bytes);
    return;  // heard once the editor has built it
  }
  const problem = await openSong(bytes, file.name);
  if (problem) say(problem, true);
}

page.play.addEventListener('click', () => act(() => transport.play(), page.play));
page.pause.addEventListener('click', () => act(() => transport.pause(), page.pause));
page.stop.addEventListener('click', () => act(() => transport.stop(), page.stop));
document.addEventListener('keydown', (event) => {
  if (event.key !== ' ' || event.ctrlKey || event.altKey || event.metaKey) return;
  const target = event.target;
  if (target.closest?.('#editor, textarea, input, select, [contenteditable="true"]')) return;
  if (target.tagName === 'BUTTON') return;  // Space presses the button itself
  event.preventDefault();
  act(() => (transport.state === 'playing' ? transport.pause() : transport.play()));
});
page.file.addEventListener('change', async () => {
  for (const file of page.file.files) await openFile(file);
  page.file.value = '';
});
page.drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  page.drop.classList.add('over');
});
page.drop.addEventListener('dragleave', () => page.drop.classList.remove('over'));
page.drop.addEventListener('drop', async (event) => {
  event.preventDefault();
  page.drop.classList.remove('over');
  for (const file of event.dataTransfer.files) await openFile(file);
});

showCredits();
await openSong(null, 'the embedded song');
try {
  const source = await fetch(new URL('songs/kelvatry.ksong', import.meta.url));
  if (source.ok) {
    // The embedded song's source: what plays already, so the editor's first
    // build changes nothing that is heard.
    const text = await source.text();
    state.playedSource = text;
    const bytes = new TextEncoder().encode(text);
    showSong(songStructure(engine, bytes));
    state.rows = sourceRows(text, state.song);
    scheduleLevels(bytes, state.sourceName);
    if (savedSource === undefined) editor.text = text;
  }
} catch {
  // Without the source the views name the modules as zul dump does.
}
// The source kept from the last visit: heard once the editor has built it.
if (savedSource !== undefined) editor.text = savedSource;
showTransport();
say('');
// For the page's own tests.
window.kelvatry = { transport, engine, state, editor, showRendered };
document.body.dataset.ready = 'true';
