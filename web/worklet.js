// The audio thread's side: a processor that renders the song with its own
// wasm engine. It renders BATCH_FRAMES at a time into a small buffer and hands
// out one quantum (128 frames) per call, so most calls only copy. Samples are
// the engine's 16-bit output divided by 32768.
import { Engine } from './kelvatry.js';

const BATCH_FRAMES = 1024;
// Frames between reports of the position and the level to the page (~46 ms).
const REPORT_FRAMES = 2048;

class KelvatryProcessor extends AudioWorkletProcessor {
  // processorOptions: the compiled kelvatry.wasm, the song's bytes (none for
  // the embedded song) and its serial number, which every report carries.
  constructor(options) {
    super();
    const { wasm, song, serial } = options.processorOptions;
    this.engine = Engine.fromModule(wasm);
    this.start(song, serial);
    this.left = new Float32Array(BATCH_FRAMES);
    this.right = new Float32Array(BATCH_FRAMES);
    this.stopped = false;
    this.port.onmessage = ({ data }) => {
      if (data.type === 'load') this.start(data.song, data.serial);
      if (data.type === 'stop') this.stopped = true;
    };
  }

  start(song, serial) {
    if (song) this.engine.load(song);
    else this.engine.loadEmbedded();
    this.serial = serial;
    this.available = 0;  // frames of the batch not yet handed out
    this.played = 0;     // frames handed out since the song started
    this.peakLeft = 0;
    this.peakRight = 0;
  }

  refill() {
    const frames = this.engine.render(BATCH_FRAMES);
    for (let i = 0; i < BATCH_FRAMES; ++i) {
      this.left[i] = frames[2 * i] / 32768;
      this.right[i] = frames[2 * i + 1] / 32768;
    }
    this.available = BATCH_FRAMES;
  }

  process(inputs, outputs) {
    if (this.stopped) return false;
    const [left, right] = outputs[0];
    for (let done = 0; done < left.length; ) {
      if (this.available === 0) this.refill();
      const from = BATCH_FRAMES - this.available;
      const count = Math.min(this.available, left.length - done);
      left.set(this.left.subarray(from, from + count), done);
      right.set(this.right.subarray(from, from + count), done);
      done += count;
      this.available -= count;
    }
    for (let i = 0; i < left.length; ++i) {
      this.peakLeft = Math.max(this.peakLeft, Math.abs(left[i]));
      this.peakRight = Math.max(this.peakRight, Math.abs(right[i]));
    }
    this.played += left.length;
    if (this.played % REPORT_FRAMES < left.length) {
      this.port.postMessage({ serial: this.serial, played: this.played, peakLeft: this.peakLeft, peakRight: this.peakRight });
      this.peakLeft = 0;
      this.peakRight = 0;
    }
    return true;
  }
}

registerProcessor('kelvatry', KelvatryProcessor);
