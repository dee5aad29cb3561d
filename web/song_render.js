// The whole song rendered as zul render renders it, by the engine's render
// exports: a WAV of one loop, optionally the stems zul render --stems writes
// as a stored ZIP, the RMS level of each order position in dBFS and the
// clipped samples with the position and row of the first.
import { StoredZip } from './zip.js';

const PROGRESS_EVERY = 16;  // pieces between progress reports
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// zul's WAV header: 16-bit stereo PCM at 44,100 Hz.
function wavHeader(out, frames) {
  const view = new DataView(out.buffer, out.byteOffset, 44);
  const dataBytes = frames * 4;
  out.set(encoder.encode('RIFF'), 0);
  view.setUint32(4, 36 + dataBytes, true);
  out.set(encoder.encode('WAVEfmt '), 8);
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 2, true);
  view.setUint32(24, 44100, true);
  view.setUint32(28, 176400, true);
  view.setUint16(32, 4, true);
  view.setUint16(34, 16, true);
  out.set(encoder.encode('data'), 36);
  view.setUint32(40, dataBytes, true);
}

// `song` is an image or song source whose sample lines take their sounds
// from `sounds` (a Map from name to bytes); `chosen` one { solo, mute } per
// module. Returns { wav, stems?, levels, clipped, warnings } or { problem }.
export function renderWhole(exports, { song, name = 'song', sounds = new Map(), stems = false, chosen = [] },
                            onProgress = () => {}) {
  const memory = () => exports.memory.buffer;
  const text = (pointer) => {
    const bytes = new Uint8Array(memory(), pointer);
    return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
  };
  const input = (...parts) => {
    const size = parts.reduce((sum, part) => sum + part.length, 0);
    let at = exports.kel_render_input(size);
    for (const part of parts) {
      new Uint8Array(memory(), at, part.length).set(part);
      at += part.length;
    }
  };

  exports.kel_render_close();
  for (const [soundName, bytes] of sounds) {
    const nameBytes = encoder.encode(soundName);
    input(bytes, nameBytes);
    exports.kel_render_sound(bytes.length, nameBytes.length);
  }
  const nameBytes = encoder.encode(name);
  const chosenBytes = Uint8Array.from(chosen, ({ solo, mute }) => (solo ? 1 : 0) | (mute ? 2 : 0));
  input(song, nameBytes, chosenBytes);
  const problem = text(exports.kel_render_open(song.length, nameBytes.length, chosenBytes.length, stems ? 1 : 0));
  if (problem) return { problem };
  const warnings = text(exports.kel_render_warnings()).split('\n').filter((line) => line !== '');

  const frames = exports.kel_render_length();
  if (44 + frames * 4 > 0xffffffff) return { problem: `${frames} frames are more than a WAV file can hold` };
  const wav = new Uint8Array(44 + frames * 4);
  wavHeader(wav, frames);
  const stemNames = Array.from({ length: exports.kel_render_stem_count() }, (_, i) => text(exports.kel_render_stem_name(i)));
  const zip = stems ? new StoredZip(stemNames.map((stem) => ({ name: `${stem}.wav`, size: 44 + frames * 4 }))) : null;
  zip && stemNames.forEach((_, i) => wavHeader(zip.data(i), frames));

  for (let done = 0, pieces = 0; done < frames; ++pieces) {
    const count = exports.kel_render_next();
    if (count === 0) break;
    wav.set(new Uint8Array(memory(), exports.kel_render_output(), count * 4), 44 + done * 4);
    for (let i = 0; zip && i < stemNames.length; ++i)
      zip.data(i).set(new Uint8Array(memory(), exports.kel_render_stem_output(i), count * 4), 44 + done * 4);
    done += count;
    if (pieces % PROGRESS_EVERY === 0) onProgress(done / frames);
  }

  const positions = exports.kel_render_positions();
  const levels = new Float32Array(memory(), exports.kel_render_levels(), positions).slice();
  const firstRow = exports.kel_render_first_clipped_row();
  const clipped = {
    count: exports.kel_render_clipped(),
    first: firstRow < 0 ? null : { position: Math.floor(firstRow / 16), row: firstRow % 16 },
  };
  exports.kel_render_close();
  return { wav, stems: zip?.finish(), levels, clipped, warnings };
}

