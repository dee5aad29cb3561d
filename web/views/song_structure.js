// The song's structure for the views, from the main-thread engine: modules
// with their type and source line, routes with gain and pan, tracks with
// what each order position plays, counted from 0 as the source counts.

const MUTE_ENTRY = 2;
const FIRST_PATTERN_ENTRY = 16;
const UNITY = 16384;  // route gain and pan units: 16384 is 1.0 and the centre

function decodeText(memory, pointer) {
  const bytes = new Uint8Array(memory.buffer, pointer);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

// The structure of a song (image or source bytes; null: the embedded song),
// or { problem }.
export function songStructure(engine, bytes) {
  const exports = engine.exports;
  if (bytes) {
    const pointer = exports.kel_song_input(bytes.length);
    new Uint8Array(exports.memory.buffer, pointer, bytes.length).set(bytes);
  } else {
    exports.kel_song_input_embedded();
  }
  const song = JSON.parse(decodeText(exports.memory, exports.kel_song_structure()));
  if (song.problem) return song;
  for (const route of song.routes) {
    route.gainValue = route.gain / UNITY;
    route.panValue = (route.pan - UNITY) / UNITY;  // -1 left, 0 centre, 1 right
  }
  for (const track of song.tracks) {
    const patterns = song.modules[track.module].patterns;
    track.cells = track.order.map((entry) => {
      if (entry === MUTE_ENTRY) return { kind: 'muted', text: 'x' };
      if (entry < FIRST_PATTERN_ENTRY) return { kind: 'unchanged', text: '.' };
      const number = entry - FIRST_PATTERN_ENTRY;
      const pattern = patterns[number];
      return { kind: 'pattern', pattern: number, text: pattern?.name || String(number), line: pattern?.line ?? 0 };
    });
  }
  return song;
}

// "solo NAME" / "mute NAME": the accessible names of a module's toggles.
export const toggleName = (what, module) => `${what} ${module.name}`;
