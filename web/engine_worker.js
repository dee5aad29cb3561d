// The sound's worker: it owns the session (a wasm engine of its own) and
// renders ahead of the listener in chunks that it sends straight to the
// worklet over a MessagePort. Each chunk carries its generation (which
// stream it belongs to), the place in the output where it plays (`at`,
// frames since Play) and the song frame it starts at.
//
// A change while playing (an edit, a jump, a loop, solo or mute) starts a
// new generation whose first chunk plays at `at` = S, a row start at or
// after the frame being heard plus MARGIN_FRAMES, announced to the worklet
// before it is rendered; the worklet plays the old chunks up to S and the
// new ones from S. So the output is the old stream
// up to S and from S a render of the changed song from there, frame for
// frame. The worker waits for the changed song's saved state near S (filling
// it in turns, while the old stream goes on) so that nothing falls silent.
// When the queue is full it saves states ahead (fill).
import { Engine } from './kelvatry.js';

const ROWS_PER_PATTERN = 16;
// How far ahead of the listener the worker renders.
const AHEAD_FRAMES = 16384;
// The least distance from the frame being heard to a switch: time for the
// worker to make the new stream and for its first chunk to reach the worklet.
const MARGIN_FRAMES = 4096;
// A chunk ends at a row start or after this many frames, whichever comes first.
const CHUNK_FRAMES = 4096;
// States are saved in steps of FILL_FRAMES, for up to SWITCH_FILL_MS a turn
// while a switch waits for them, IDLE_FILL_MS otherwise (the audio thread
// shares the cores).
const FILL_FRAMES = 8192;
const SWITCH_FILL_MS = 12;
const IDLE_FILL_MS = 4;

// Saves states for up to `ms`, or until `done()`; false when there is nothing left to save.
function fillFor(ms, done = () => false) {
  const until = performance.now() + ms;
  do {
    if (done()) return true;
    if (!engine.fill(FILL_FRAMES)) return false;
  } while (performance.now() < until);
  return true;
}

let engine = null;
let worklet = null;  // MessagePort to the worklet
let asInt16 = true;  // chunks as the engine's int16 (else Float32, divided by 32768)

// The timing of the session's song as heard now.
const song = { rowFrames: 0, orderLength: 0 };
let loop = null;  // { fromPosition, toPosition (exclusive) }
// The stream being sent, null when stopped: its generation, section
// (frames; to 0: on through the loops), the song's timing it plays, the
// output frame and song frame of its next chunk.
let stream = null;
let generation = 0;
let epoch = 0;       // counts stops; the worklet's reports carry the one they follow
let heardAt = 0;     // the output frame the worklet last reported playing
let heardTime = 0;   // and when that report came (performance.now())
let sent = [];       // chunks sent and not yet heard: { at, frame, frames }
let pending = null;  // a switch waiting for the song's state: target(oldFrame) -> new song frame
let idle = false;    // every state saved: nothing to fill
let scheduled = false;

function readSong() {
  song.rowFrames = engine.exports.kel_row_frames();
  song.orderLength = engine.exports.kel_order_length();
}

function renderChunk() {
  const left = stream.section.to > 0 ? stream.section.to - stream.frame : Infinity;
  const frames = Math.min(CHUNK_FRAMES, stream.rowFrames - (stream.frame % stream.rowFrames), left);
  if (frames === 0) {  // a pass has ended: on to the next
    engine.render(0);
    stream.frame = engine.frame;
    return;
  }
  const samples = engine.render(frames);
  let data;
  if (asInt16) data = samples.slice();
  else {
    data = new Float32Array(samples.length);
    for (let i = 0; i < samples.length; ++i) data[i] = samples[i] / 32768;
  }
  worklet.postMessage({ type: 'chunk', generation: stream.generation, at: stream.nextAt, frame: stream.frame, frames, data,
                        modules: engine.peaks() }, [data.buffer]);
  sent.push({ at: stream.nextAt, frame: stream.frame, frames });
  stream.nextAt += frames;
  stream.frame = engine.frame;
}

// The first row start of the playing stream, among the frames sent or
// rendered on to it, at or after the frame being heard plus the margin.
function switchPoint() {
  // The report may be old by the time of a long task (an edit's build):
  // count the time since as played.
  const since = Math.max(0, performance.now() - heardTime);
  const earliest = heardAt + Math.ceil((since * 44100) / 1000) + MARGIN_FRAMES;
  for (const chunk of sent)
    if (chunk.at >= earliest && chunk.frame % stream.rowFrames === 0) return { at: chunk.at, frame: chunk.frame };
  for (;;) {
    if (stream.nextAt >= earliest && stream.frame % stream.rowFrames === 0) return { at: stream.nextAt, frame: stream.frame };
    renderChunk();
  }
}

function sectionFor() {
  if (!loop || loop.toPosition > song.orderLength) return { from: 0, to: 0 };
  const positionFrames = ROWS_PER_PATTERN * song.rowFrames;
  return { from: loop.fromPosition * positionFrames, to: loop.toPosition * positionFrames };
}

// Starts a stream of the song as heard now, of a new generation, at output
// frame `at` and song frame `frame` (moved into the loop if there is one).
function startStream(at, frame) {
  const section = sectionFor();
  const start = section.to === 0 || (frame >= section.from && frame < section.to) ? frame : section.from;
  generation += 1;
  // Told first, so that the worklet stops the old stream at `at` even if
  // reaching the new one's start takes a while.
  worklet.postMessage({ type: 'switch', generation, at });
  engine.play({ from: section.from, to: section.to, passes: section.to > 0 ? 0 : 1, at: start });
  stream = { generation, section, rowFrames: song.rowFrames, orderLength: song.orderLength, nextAt: at, frame: engine.frame };
  sent = sent.filter((chunk) => chunk.at < at);
  self.postMessage({ type: 'switch', generation, at, frame: start });
}

// The same order position and row in the song heard now, in its first
// loop; a position it no longer has starts it over.
function samePlace(oldFrame) {
  const row = Math.floor(oldFrame / stream.rowFrames) % (stream.orderLength * ROWS_PER_PATTERN);
  return (row < song.orderLength * ROWS_PER_PATTERN ? row : 0) * song.rowFrames;
}

// Switches at the next switch point once the song's state there is saved
// (or nothing more can be saved); until then fills it in turns, so the old
// stream plays on. True when switched.
function trySwitch() {
  const { at, frame } = switchPoint();
  const to = pending(frame);
  if (!engine.exports.kel_saved(to) && fillFor(SWITCH_FILL_MS, () => engine.exports.kel_saved(to)) && !engine.exports.kel_saved(to))
    return false;
  pending = null;
  startStream(at, to);
  return true;
}

function pump() {
  scheduled = false;
  if (stream) {
    if (pending) trySwitch();
    while (stream.nextAt < heardAt + AHEAD_FRAMES) renderChunk();
    if (pending) return schedule();
  }
  if (!idle) {
    idle = !fillFor(IDLE_FILL_MS);
    // Every position can now be played at once.
    if (idle) self.postMessage({ type: 'filled' });
  }
  if (!idle) schedule();
}

function pumpOrFail() {
  try {
    pump();
  } catch (error) {
    // The page says it; the stream stops rather than play on wrongly.
    stream = null;
    pending = null;
    self.postMessage({ type: 'failed', message: String(error?.message ?? error) });
  }
}

// The next turn: at once while a switch waits (a message to itself, which
// the browser does not hold back as it holds back nested timers), else
// after the timers' pause, which leaves the cores to the rest.
const soon = new MessageChannel();
soon.port1.onmessage = pumpOrFail;

function schedule() {
  if (scheduled || !engine) return;
  scheduled = true;
  if (pending) soon.port2.postMessage(0);
  else setTimeout(pumpOrFail, 0);
}

// The song changed (edit, solo, mute, loop): while playing, switch to it
// at the same order position and row.
function changed() {
  idle = false;
  if (stream && !pending) pending = samePlace;
  schedule();
}

const commands = {
  init({ wasm, port, int16 }) {
    engine = Engine.fromModule(wasm);
    engine.meter(true);
    worklet = port;
    asInt16 = int16 !== false;
    worklet.onmessage = ({ data }) => {
      if (!stream || data.epoch !== epoch) return;
      heardAt = data.at;
      heardTime = performance.now();
      sent = sent.filter((chunk) => chunk.at + chunk.frames > heardAt);
      schedule();
    };
    return {};
  },
  // Opens a song (null bytes: the embedded one) with its sound files; it
  // becomes the session's song, or an edit of it. A song that does not
  // open changes nothing.
  open({ bytes, name, sounds }) {
    engine.forgetSounds();
    for (const [soundName, soundBytes] of sounds ?? []) engine.sound(soundName, soundBytes);
    let opened = { warnings: [] };
    if (bytes) opened = engine.open(bytes, name);
    else engine.openEmbedded();
    if (opened.problem) return { problem: opened.problem };
    const kept = engine.start();  // solo and mute carry over by module name
    readSong();
    if (loop && loop.toPosition > song.orderLength) loop = null;
    changed();
    return { warnings: opened.warnings, kept, rowFrames: song.rowFrames, orderLength: song.orderLength };
  },
  // Plays from song frame `frame` from output frame 0.
  play({ frame }) {
    pending = null;
    heardAt = 0;
    heardTime = performance.now();
    sent = [];
    startStream(0, frame);
    schedule();
    return {};
  },
  // Stops sending; the worklet forgets what it has not played and begins
  // the stop's epoch (`epoch`, counted by the caller).
  stop({ epoch: next }) {
    stream = null;
    pending = null;
    sent = [];
    epoch = next;
    worklet.postMessage({ type: 'flush', epoch });
    schedule();
    return {};
  },
  // While playing, goes on from song frame `frame` (a row start).
  jump({ frame }) {
    if (stream) pending = () => frame;
    schedule();
    return {};
  },
  loop({ fromPosition, toPosition }) {
    loop = fromPosition === null || fromPosition === undefined ? null : { fromPosition, toPosition };
    changed();
    return {};
  },
  choose({ chosen }) {
    engine.choose(chosen);
    changed();
    return {};
  },
};

self.onmessage = ({ data }) => {
  let reply;
  try {
    reply = commands[data.type](data);
  } catch (error) {
    reply = { error: String(error?.stack ?? error) };
  }
  self.postMessage({ type: 'reply', id: data.id, ...reply });
};
