// The Kelvatry engine in WebAssembly: builds song source, checks and loads
// song images, renders them to 16-bit stereo frames and tells where in the
// song a frame lies.
// The same module serves the page, the AudioWorklet and node; each hands over
// the compiled kelvatry.wasm (or its bytes).

export const SAMPLE_RATE = 44100;
const ROWS_PER_PATTERN = 16;

// `engine.instance` is set once the module is instantiated.
function engineImports(engine) {
  return {
    // Views of the memory are made afresh after every call, so growth needs no notice.
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: {
      proc_exit(code) {
        throw new Error(`the engine stopped with exit code ${code}`);
      },
      // The engine times a chunk's modules to decide whether to share them
      // between threads; here there is one thread, so any clock will do, and
      // an AudioWorklet's scope has Date but not performance.
      clock_time_get(id, precision, out) {
        const memory = engine.instance.exports.memory;
        new DataView(memory.buffer).setBigUint64(out, BigInt(Date.now()) * 1000000n, true);
        return 0;
      },
    },
  };
}

// UTF-8 bytes to text; an AudioWorklet's scope may lack TextDecoder.
function decodeUtf8(bytes) {
  if (typeof TextDecoder !== 'undefined') return new TextDecoder().decode(bytes);
  return decodeURIComponent(Array.from(bytes, (b) => '%' + b.toString(16).padStart(2, '0')).join(''));
}

// Text to UTF-8 bytes, likewise.
function encodeUtf8(text) {
  if (typeof TextEncoder !== 'undefined') return new TextEncoder().encode(text);
  return Uint8Array.from(unescape(encodeURIComponent(text)), (c) => c.charCodeAt(0));
}

// "1:05.2" for a time in frames (tenths truncated, as zul play shows it).
export function clockText(frames) {
  const tenths = Math.floor((frames * 10) / SAMPLE_RATE);
  const seconds = Math.floor(tenths / 10) % 60;
  return `${Math.floor(tenths / 600)}:${String(seconds).padStart(2, '0')}.${tenths % 10}`;
}

export class Engine {
  constructor(instance) {
    this.exports = instance.exports;
    this.exports._initialize();
  }

  // From a WebAssembly.Module or the bytes of kelvatry.wasm.
  static async create(wasm) {
    const engine = {};
    const result = await WebAssembly.instantiate(wasm, engineImports(engine));
    engine.instance = result.instance ?? result;
    return new Engine(engine.instance);
  }

  // Synchronously, from a compiled module (for the AudioWorklet).
  static fromModule(module) {
    const engine = {};
    engine.instance = new WebAssembly.Instance(module, engineImports(engine));
    return new Engine(engine.instance);
  }

  #text(pointer) {
    const bytes = new Uint8Array(this.exports.memory.buffer, pointer);
    return decodeUtf8(bytes.subarray(0, bytes.indexOf(0)));
  }

  // A string's UTF-8 bytes and a NUL, placed after the input buffer's `size`
  // bytes; returns where.
  #cString(value) {
    const bytes = encodeUtf8(`${value}\0`);
    const pointer = this.exports.kel_text_space(bytes.length);
    new Uint8Array(this.exports.memory.buffer, pointer, bytes.length).set(bytes);
    return pointer;
  }

  #input(bytes) {
    const pointer = this.exports.kel_input(bytes.length);
    new Uint8Array(this.exports.memory.buffer, pointer, bytes.length).set(bytes);
    return bytes.length;
  }

  // Whether the bytes are song source (text) rather than an image.
  isSource(bytes) {
    return this.exports.kel_is_source(this.#input(bytes)) !== 0;
  }

  // Song source built into an image, as zul build builds it: { image, warnings }
  // (a copy, and zul build's warnings, "LINE:COLUMN: warning: message"), or
  // { problem } with its place, "LINE:COLUMN: message".
  build(bytes) {
    const problem = this.#text(this.exports.kel_build(this.#input(bytes)));
    if (problem) return { problem };
    const image = new Uint8Array(this.exports.memory.buffer, this.exports.kel_built(), this.exports.kel_built_size());
    const warnings = this.#text(this.exports.kel_build_warnings()).split('\n').filter((line) => line !== '');
    return { image: image.slice(), warnings };
  }

  // '' if the image is valid, else one sentence naming its first problem.
  check(bytes) {
    return this.#text(this.exports.kel_check(this.#input(bytes)));
  }

  // Starts a valid image from its beginning and returns ''; an invalid one
  // leaves the loaded song as it was and returns its problem.
  load(bytes) {
    return this.#text(this.exports.kel_load(this.#input(bytes)));
  }

  loadEmbedded() {
    this.exports.kel_load_embedded();
  }

  // Back to the start of the loaded song.
  rewind() {
    this.exports.kel_play(0, 0, 1, 0);
  }

  // Keeps a sound file's bytes under `name`, for the sample lines that name it.
  sound(name, bytes) {
    const size = this.#input(bytes);
    this.exports.kel_sound(size, this.#cString(name));
  }

  forgetSounds() {
    this.exports.kel_forget_sounds();
  }

  // Opens an image or song source named `name`, with the sounds its sample
  // lines name: { warnings } (see start), or { problem } as zul says it.
  open(bytes, name) {
    const size = this.#input(bytes);
    const problem = this.#text(this.exports.kel_open(size, this.#cString(name)));
    if (problem) return { problem };
    return { warnings: this.#text(this.exports.kel_open_warnings()).split('\n').filter((line) => line !== '') };
  }

  openEmbedded() {
    this.exports.kel_open_embedded();
  }

  // The opened song becomes the one played: the first, or an edit of the one
  // before, keeping the states before the first order position it changes,
  // which it returns (-1 for a first song).
  start() {
    return this.exports.kel_start();
  }

  // Plays from song frame `at` the section from `from` to `to` (0: on
  // through the song's loops), `passes` times (0: without end).
  play({ from = 0, to = 0, passes = 1, at = from } = {}) {
    this.exports.kel_play(from, to, passes, at);
  }

  // Whether the streams note each module's peak output (for meters), at a
  // few percent of their render: off until turned on.
  meter(on) {
    this.exports.kel_meter(on ? 1 : 0);
  }

  // Each module's peak output since the last call, as a fraction of full
  // scale; null while the engine does not meter or before a stream.
  peaks() {
    const pointer = this.exports.kel_module_peaks();
    if (!pointer) return null;
    const count = this.exports.kel_module_peak_count();
    return Float32Array.from(new Float32Array(this.exports.memory.buffer, pointer, count), (peak) => peak / 32760);
  }

  // Saves the song's states ahead for up to `frames` frames of rendering;
  // false when there is nothing left to save.
  fill(frames) {
    return this.exports.kel_fill(frames) !== 0;
  }

  // Hears the modules as `chosen` says, one { solo, mute } per module, in
  // the streams played from now on.
  choose(chosen) {
    const bytes = Uint8Array.from(chosen, ({ solo, mute }) => (solo ? 1 : 0) | (mute ? 2 : 0));
    this.exports.kel_choose(this.#input(bytes));
  }

  // The next `frames` frames as interleaved left/right samples. The view is
  // valid until the engine's next call.
  render(frames) {
    const pointer = this.exports.kel_render(frames);
    return new Int16Array(this.exports.memory.buffer, pointer, 2 * frames);
  }

  // The song frame of the next frame rendered.
  get frame() {
    return this.exports.kel_frame();
  }

  get loopFrames() {
    return this.exports.kel_order_length() * ROWS_PER_PATTERN * this.exports.kel_row_frames();
  }

  // Where frame `frame` of the loaded song lies: order position (from 1) and
  // row, time into the loop and the loop's length, in frames and as text.
  position(frame = this.frame) {
    const rowFrames = this.exports.kel_row_frames();
    const orderLength = this.exports.kel_order_length();
    const loopFrames = this.loopFrames;
    const inLoop = loopFrames > 0 ? frame % loopFrames : frame;
    const row = rowFrames > 0 ? Math.floor(inLoop / rowFrames) : 0;
    return {
      order: Math.floor(row / ROWS_PER_PATTERN) + 1,
      orderLength,
      row: row % ROWS_PER_PATTERN,
      frames: inLoop,
      loopFrames,
      time: clockText(inLoop),
      loopTime: clockText(loopFrames),
    };
  }

  // The title and the credits, as the player's credits box shows them.
  credits() {
    return {
      caption: this.#text(this.exports.kel_credits_caption()),
      body: this.#text(this.exports.kel_credits_body()),
    };
  }
}
