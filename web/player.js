// The page's audio on the main thread: the engine's compiled module and an
// AudioContext at the engine's rate.
import { SAMPLE_RATE } from './kelvatry.js';

// Compiled while it downloads where the server says it is wasm; from its
// bytes otherwise.
export async function compileEngine() {
  const url = new URL('kelvatry.wasm', import.meta.url);
  const response = await fetch(url);
  if (!response.ok) throw new Error(`kelvatry.wasm: ${response.status} ${response.statusText}`);
  if (WebAssembly.compileStreaming && response.headers.get('Content-Type') === 'application/wasm') {
    try {
      return await WebAssembly.compileStreaming(response);
    } catch {
      // Some servers or extensions interfere: fetch again and compile the bytes.
      const again = await fetch(url);
      return WebAssembly.compile(await again.arrayBuffer());
    }
  }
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
    context = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
  } catch (error) {
    throw refused(error.message);
  }
  if (context.sampleRate !== SAMPLE_RATE) {
    context.close();
    throw refused(`it offered ${context.sampleRate} Hz`);
  }
  return context;
}
