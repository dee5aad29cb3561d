// The page: credits, Play and Stop, the position and a level meter, and a
// drop zone for song images. A main-thread engine checks files and knows the
// loaded song's timing; the worklet's engine makes the sound.
import { Engine } from './kelvatry.js';
import { compileEngine, createContext, createSongNode } from './player.js';
import { createDownloads } from './downloads.js';
import { createEditor } from './editor/editor.js';
import { createExampleMenu } from './editor/example_menu.js';
import { openStorage } from './storage.js';

// As zul: no real song comes near this.
const MAX_SONG_BYTES = 256 * 1024 * 1024;
const METER_FLOOR_DB = -48;

const $ = (id) => document.getElementById(id);
const page = {
  play: $('play'), stop: $('stop'), song: $('song'), time: $('time'), where: $('where'),
  levelLeft: $('level-left'), levelRight: $('level-right'), drop: $('drop'), file: $('file'), message: $('message'),
};

const wasm = await compileEngine();
const engine = await Engine.create(wasm);
engine.loadEmbedded();

let song = null;  // bytes of the chosen image; null for the embedded song
let serial = 0;   // counts songs started, so late reports of an old one are ignored
let context = null;
let node = null;

function showCredits() {
  const { caption, body } = engine.credits();
  document.title = caption;
  $('caption').textContent = caption;
  $('credits').textContent = body;
}

function say(text, isProblem = false) {
  page.message.textContent = text;
  page.message.classList.toggle('problem', isProblem);
}

function showPosition(frame) {
  const p = engine.position(frame);
  page.time.textContent = `${p.time} / ${p.loopTime}`;
  page.where.textContent = `order ${p.order}/${p.orderLength}  row ${String(p.row).padStart(2, '0')}`;
}

// A peak on a scale from METER_FLOOR_DB to 0 dBFS; `cover` hides the unlit part.
function showLevel(cover, peak) {
  const db = peak > 0 ? 20 * Math.log10(peak) : -Infinity;
  const lit = Math.max(0, Math.min(1, 1 - db / METER_FLOOR_DB));
  cover.style.width = `${(100 * (1 - lit)).toFixed(1)}%`;
}

function showPlaying(playing) {
  page.play.disabled = playing;
  page.stop.disabled = !playing;
  document.body.dataset.playing = playing;
  if (!playing) {
    showLevel(page.levelLeft, 0);
    showLevel(page.levelRight, 0);
  }
}

async function play() {
  page.play.disabled = true;
  try {
    if (!context) {
      context = createContext();
      context.onstatechange = () => (document.body.dataset.audio = context.state);
    }
    node = await createSongNode(context, wasm, song, ++serial);
    node.port.onmessage = ({ data }) => {
      if (data.serial !== serial) return;
      showPosition(data.played);
      showLevel(page.levelLeft, data.peakLeft);
      showLevel(page.levelRight, data.peakRight);
    };
    node.connect(context.destination);
    await context.resume();
    showPlaying(true);
  } catch (error) {
    say(error.message, true);
    page.play.disabled = false;
  }
}

async function stop() {
  node.port.postMessage({ type: 'stop' });
  node.disconnect();
  node = null;
  showPlaying(false);
  showPosition(0);
  await context.suspend();
}

// A valid image, or song source that builds, replaces the song (from its
// start, at once if playing), with a source's warnings; a bad one is refused
// with its sentence (a source's with its line and column) and the old song
// goes on.
async function open(file) {
  if (/\.wav$/i.test(file.name)) return keepSound(file);
  if (file.size > MAX_SONG_BYTES) {
    say(`${file.name}: ${file.size} bytes is too large for a song (at most 256 MiB)`, true);
    return;
  }
  let bytes = new Uint8Array(await file.arrayBuffer());
  let warnings = [];
  if (engine.isSource(bytes)) {
    const built = engine.build(bytes);
    if (built.problem) {
      say(`${file.name}:${built.problem}`, true);
      return;
    }
    bytes = built.image;
    warnings = built.warnings.map((warning) => `${file.name}:${warning}`);
  }
  if (useSong(bytes, file.name)) say([`${file.name} loaded.`, ...warnings].join('\n'), warnings.length > 0);
}

// A valid image replaces the song (from its start, at once if playing).
function useSong(bytes, name) {
  const problem = engine.load(bytes);
  if (problem) {
    say(`${name}: ${problem}`, true);
    return false;
  }
  song = bytes;
  page.song.textContent = name;
  showPosition(0);
  if (node) node.port.postMessage({ type: 'load', song, serial: ++serial });
  return true;
}

// A sound for the Sampler lines that name it, kept with the source.
async function keepSound(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  sounds.set(file.name, bytes);
  if (await storage.saveSound(file.name, bytes)) say(`${file.name} kept for the sample lines that name it.`);
  else say(`${file.name} is here for the sample lines that name it, but this browser did not keep it for the next visit.`, true);
}

// The editor, with the source kept as it is typed (the embedded song's the
// first time), the example songs and the downloads.
const storage = await openStorage();
const sounds = await storage.loadSounds();
const savedSource = await storage.loadSource();
// The source of the song playing: with nothing saved, the embedded song's.
let playedSource = savedSource === undefined ? await fetch('songs/kelvatry.ksong').then((r) => r.text()) : null;
const editor = createEditor($('editor'), {
  doc: savedSource ?? playedSource,
  engine,
  onBuilt(image, text) {
    if (text !== playedSource && useSong(image, 'song.ksong')) playedSource = text;
  },
  onChange: async (text) => {
    if (!(await storage.saveSource(text))) say('This browser did not keep the source: download it (.ksong) to keep it.', true);
  },
});
addEventListener('pagehide', () => storage.saveSource(editor.text));
const sourceTools = $('source-tools');
createExampleMenu(sourceTools, { engine, onChoose: (name, text) => (editor.text = text) });
createDownloads(sourceTools, () => ({
  name: 'song', source: editor.text, image: editor.build().image ?? null, sounds, chosen: [],
}));

page.play.addEventListener('click', play);
page.stop.addEventListener('click', stop);
page.file.addEventListener('change', () => {
  if (page.file.files.length) open(page.file.files[0]);
  page.file.value = '';
});
page.drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  page.drop.classList.add('over');
});
page.drop.addEventListener('dragleave', () => page.drop.classList.remove('over'));
page.drop.addEventListener('drop', (event) => {
  event.preventDefault();
  page.drop.classList.remove('over');
  if (event.dataTransfer.files.length) open(event.dataTransfer.files[0]);
});

showCredits();
showPosition(0);
showPlaying(false);
document.body.dataset.ready = 'true';
