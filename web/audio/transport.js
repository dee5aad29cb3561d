// The page's transport on the main thread: it drives the engine's worker
// (which owns the session and renders ahead) and the worklet node that
// plays the worker's chunks, and tells the page what is heard.
//
// Events (EventTarget): 'heard' with detail { frame, generation, peak,
// rms, underruns } about every 46 ms while playing (frame: the song frame
// being played); 'stopped' when nothing plays any more, so that views go
// dark; 'switch' when the worker starts a changed stream (detail: its
// generation, output frame and song frame); 'filled' once every position
// of the song has its state saved; 'failed' (detail: the engine's words)
// when the worker's engine stopped; 'captured' with the frames played, when
// made with capture.
import { SAMPLE_RATE } from '../kelvatry.js';

export class Transport extends EventTarget {
  // wasm: the compiled engine; workerUrl and workletUrl: engine_worker.js and
  // worklet.js as the page has them; createContext: makes the AudioContext
  // (on the first Play, within the user's gesture).
  constructor({ wasm, workerUrl, workletUrl, createContext, capture = false }) {
    super();
    this.wasm = wasm;
    this.workletUrl = workletUrl;
    this.createContext = createContext;
    this.capture = capture;
    this.worker = new Worker(workerUrl, { type: 'module' });
    this.replies = new Map();
    this.nextId = 0;
    this.worker.onmessage = ({ data }) => {
      if (data.type === 'reply') {
        const settle = this.replies.get(data.id);
        this.replies.delete(data.id);
        settle(data);
      } else if (data.type === 'switch') {
        this.dispatchEvent(new CustomEvent('switch', { detail: data }));
      } else if (data.type === 'failed') {
        this.dispatchEvent(new CustomEvent('failed', { detail: data.message }));
      } else if (data.type === 'filled') {
        this.filled = true;
        this.dispatchEvent(new Event('filled'));
      }
    };
    this.channel = new MessageChannel();
    this.ready = this.#ask('init', { wasm, port: this.channel.port1 }, [this.channel.port1]);
    this.context = null;
    this.node = null;
    this.analyser = null;
    this.state = 'stopped';  // 'playing', 'paused' or 'stopped'
    this.epoch = 0;          // counts stops: reports from before the last one are stale
    this.startFrame = 0;     // where Play starts from when stopped
  }

  #ask(type, fields = {}, transfer = []) {
    const id = this.nextId++;
    if (type === 'open' || type === 'choose') this.filled = false;
    return new Promise((resolve, reject) => {
      this.replies.set(id, (reply) => (reply.error ? reject(new Error(reply.error)) : resolve(reply)));
      this.worker.postMessage({ type, id, ...fields }, transfer);
    });
  }

  // Opens a song (image or source bytes; null for the embedded song) with
  // its sound files (Map name -> bytes): the first, or an edit of the one
  // playing, heard from the same order position and row. { problem } leaves
  // the song playing as it was; else { warnings, kept, rowFrames, orderLength }.
  async edit(bytes, sounds = new Map(), name = 'song') {
    await this.ready;
    const reply = await this.#ask('open', { bytes, name, sounds: [...sounds] });
    if (!reply.problem) this.song = { rowFrames: reply.rowFrames, orderLength: reply.orderLength };
    return reply;
  }

  async #startAudio() {
    if (this.node) return;
    this.context = this.createContext();
    await this.context.audioWorklet.addModule(this.workletUrl);
    this.node = new AudioWorkletNode(this.context, 'kelvatry', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: { capture: this.capture },
    });
    this.node.port.postMessage({ type: 'worker', port: this.channel.port2 }, [this.channel.port2]);
    this.node.port.onmessage = ({ data }) => this.#fromWorklet(data);
    this.analyser = new AnalyserNode(this.context, { fftSize: 2048, smoothingTimeConstant: 0.6 });
    this.node.connect(this.analyser);
    this.node.connect(this.context.destination);
  }

  #fromWorklet(data) {
    if (data.type === 'worst') return this.worst?.(data);
    if (data.epoch !== this.epoch) return;
    if (data.type === 'heard' && this.state !== 'stopped') this.dispatchEvent(new CustomEvent('heard', { detail: data }));
    else if (data.type === 'captured') this.dispatchEvent(new CustomEvent('captured', { detail: data }));
  }

  // Plays (from where Stop or playFrom left it) or resumes after Pause.
  async play() {
    await this.ready;
    await this.#startAudio();
    if (this.state === 'stopped') await this.#ask('play', { frame: this.startFrame });
    this.state = 'playing';
    await this.context.resume();
  }

  async pause() {
    if (this.state !== 'playing') return;
    this.state = 'paused';
    await this.context.suspend();
  }

  async stop() {
    if (this.state === 'stopped') return;
    this.state = 'stopped';
    this.startFrame = 0;
    await this.#ask('stop', { epoch: ++this.epoch });
    this.dispatchEvent(new Event('stopped'));
    await this.context?.suspend();
  }

  // Plays from song frame `frame` (a row start): at once if playing, exact
  // through the session's saved states.
  async playFrom(frame) {
    await this.ready;
    if (this.state === 'playing') return this.#ask('jump', { frame });
    if (this.state === 'paused') await this.stop();
    this.startFrame = frame;
    return this.play();
  }

  // Loops order positions fromPosition to toPosition, both included.
  async loop(fromPosition, toPosition) {
    await this.ready;
    return this.#ask('loop', { fromPosition, toPosition: toPosition + 1 });
  }

  async clearLoop() {
    await this.ready;
    return this.#ask('loop', { fromPosition: null });
  }

  // Solo and mute: one { solo, mute } per module of the song.
  async choose(chosen) {
    await this.ready;
    return this.#ask('choose', { chosen });
  }

  // The audio thread's worst process() time since the last call, in
  // milliseconds, and the underruns so far.
  worstBlock() {
    return new Promise((resolve) => {
      if (!this.node) return resolve({ worstMs: 0, underruns: 0 });
      this.worst = (data) => {
        this.worst = null;
        resolve(data);
      };
      this.node.port.postMessage({ type: 'worst' });
    });
  }
}

export { SAMPLE_RATE };
