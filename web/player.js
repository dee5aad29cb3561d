// The page's audio on the main thread: the engine's compiled module, an
// AudioContext at the engine's rate, and the worklet node that plays a song.
import { SAMPLE_RATE } from './kelvatry.js';

export async function compileEngine() {
  const response = await fetch(new URL('kelvatry.wasm', import.meta.url));
  if (!response.ok) throw new Error(`kelvatry.wasm: ${response.status} ${response.statusText}`);
  return WebAssembly.compile(await response.arrayBuffer());
}

// A context running at 44,100 Hz, or an error saying that the browser refused
// that rate (played at another rate the song would sound at the wrong pitch).
export function createContext() {
  const refused = (why) =>
    new Error(`This browser refused to play at ${SAMPLE_RATE.toLocaleString('en')} Hz (${why}), ` +
              'the only rate the song sounds right at; try another browser.');
  let context;
  try {
    context = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'playback' });
  } catch (error) {
    throw refused(error.message);
  }
  if (context.sampleRate !== SAMPLE_RATE) {
    context.close();
    throw refused(`it offered ${context.sampleRate} Hz`);
  }
  return context;
}

const workletModules = new WeakMap();  // context -> promise of its worklet module

// A stereo node playing `song` (bytes; null for the embedded song) from its start.
export async function createSongNode(context, wasm, song, serial = 0) {
  if (!workletModules.has(context))
    workletModules.set(context, context.audioWorklet.addModule(new URL('worklet.js', import.meta.url)));
  await workletModules.get(context);
  return new AudioWorkletNode(context, 'kelvatry', {
    numberOfInputs: 0,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    processorOptions: { wasm, song, serial },
  });
}
