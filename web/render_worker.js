// The whole song rendered as zul render renders it (song_render.js), off the
// page's thread. One message in: { song, name, sounds, stems, chosen };
// messages out: { progress } now and then, then { result } or { problem }.
import { Engine } from './kelvatry.js';
import { renderWhole } from './song_render.js';

let engine = null;

onmessage = async ({ data }) => {
  try {
    if (!engine) {
      const response = await fetch(new URL('kelvatry.wasm', import.meta.url));
      if (!response.ok) throw new Error(`kelvatry.wasm: ${response.status} ${response.statusText}`);
      engine = await Engine.create(await response.arrayBuffer());
    }
    const result = renderWhole(engine.exports, data, (progress) => postMessage({ progress }));
    if (result.problem) return postMessage({ problem: result.problem });
    const transfer = [result.wav.buffer, result.levels.buffer];
    if (result.stems) transfer.push(result.stems.buffer);
    postMessage({ result }, transfer);
  } catch (error) {
    postMessage({ problem: String(error?.message ?? error) });
  }
};
