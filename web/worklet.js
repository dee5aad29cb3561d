// The audio thread's side: a player of the chunks the engine's worker
// renders, with no engine of its own. Chunks arrive over a MessagePort, each
// with its generation, the output frame where it plays (`at`, counted from
// Play) and the song frame it starts at; int16 samples are divided by
// 32768, Float32 ones played as they are. A chunk of a newer generation
// replaces, from its `at` on, whatever older chunks hold there, and the
// worker announces the switch before it renders the new stream: the switch
// falls on that frame exactly, with silence after it if the new chunks are
// late. Should the announcement itself come late, the new stream's frames
// before the one being played are skipped, so it still goes on in step.
//
// Reports go to the worker (the output frame being played, so it keeps
// ahead) and to the page (the song frame being played, the levels since the
// last report and the wall clock's time then). With
// processorOptions.capture, the page also gets every frame played with its
// generation and song frame, for tests.

// Frames between reports to the worker (~12 ms) and to the page (~46 ms).
const WORKER_REPORT_FRAMES = 512;
const PAGE_REPORT_FRAMES = 2048;
const CAPTURE_FRAMES = 16384;

// The audio thread's scope may lack performance; Date counts whole milliseconds.
const now = globalThis.performance ? () => performance.now() : Date.now;

class ChunkPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.capture = options?.processorOptions?.capture === true;
    this.queue = [];
    this.at = 0;        // output frames played since Play
    this.epoch = 0;     // the stop this play follows
    this.started = false;  // a chunk has come since the last stop
    this.underruns = 0;
    this.worstMs = 0;
    this.resetLevels();
    this.captured = [];
    this.capturedFrames = 0;
    this.worker = null;
    this.port.onmessage = ({ data }) => {
      if (data.type === 'worker') {
        this.worker = data.port;
        this.worker.onmessage = ({ data: message }) => this.receive(message);
      } else if (data.type === 'worst') {
        this.port.postMessage({ type: 'worst', worstMs: this.worstMs, underruns: this.underruns, timer: now === Date.now ? 'Date' : 'performance' });
        this.worstMs = 0;
      }
    };
  }

  resetLevels() {
    this.peak = [0, 0];
    this.squares = [0, 0];
    this.levelFrames = 0;
  }

  receive(message) {
    if (message.type === 'flush') {
      this.flushCapture();
      this.queue = [];
      this.at = 0;
      this.epoch = message.epoch;
      this.started = false;
      return;
    }
    if (message.type === 'switch') {
      this.endOlder(message.generation, message.at);
      return;
    }
    const chunk = message;
    chunk.scale = chunk.data instanceof Int16Array ? 1 / 32768 : 1;
    this.endOlder(chunk.generation, chunk.at);
    this.queue.push(chunk);
    this.started = true;
  }

  // Older generations end at output frame `at`: up to there the old stream
  // plays, then nothing until the new one's chunks come.
  endOlder(generation, at) {
    this.queue = this.queue.filter((old) => old.generation >= generation || old.at < at);
    for (const old of this.queue) if (old.generation < generation) old.frames = Math.min(old.frames, at - old.at);
  }

  process(inputs, outputs) {
    const began = now();
    const [left, right] = outputs[0];
    const frames = left.length;
    let done = 0;
    let playing = null;
    while (done < frames) {
      while (this.queue.length > 0 && this.at >= this.queue[0].at + this.queue[0].frames) this.queue.shift();
      const head = this.queue[0];
      if (!head || head.at > this.at) {
        if (this.started) ++this.underruns;
        left.fill(0, done);
        right.fill(0, done);
        break;
      }
      const from = this.at - head.at;
      const count = Math.min(frames - done, head.frames - from);
      const { data, scale } = head;
      for (let i = 0; i < count; ++i) {
        const l = data[2 * (from + i)] * scale;
        const r = data[2 * (from + i) + 1] * scale;
        left[done + i] = l;
        right[done + i] = r;
        this.squares[0] += l * l;
        this.squares[1] += r * r;
        if (Math.abs(l) > this.peak[0]) this.peak[0] = Math.abs(l);
        if (Math.abs(r) > this.peak[1]) this.peak[1] = Math.abs(r);
      }
      if (this.capture) this.keep(head, from, count);
      playing = head;
      if (head.modules) this.modules = head.modules;
      this.playingFrame = head.frame + from + count;
      this.playingGeneration = head.generation;
      done += count;
      this.at += count;
      this.levelFrames += count;
    }
    if (playing) this.report(frames);
    this.worstMs = Math.max(this.worstMs, now() - began);
    return true;
  }

  report(frames) {
    if (this.worker && this.at % WORKER_REPORT_FRAMES < frames)
      this.worker.postMessage({ epoch: this.epoch, at: this.at, generation: this.playingGeneration });
    if (this.at % PAGE_REPORT_FRAMES < frames) {
      const n = Math.max(1, this.levelFrames);
      this.port.postMessage({
        type: 'heard', epoch: this.epoch, at: this.at, date: Date.now(), generation: this.playingGeneration, frame: this.playingFrame,
        peak: this.peak, modules: this.modules, rms: this.squares.map((sum) => Math.sqrt(sum / n)), underruns: this.underruns,
      });
      this.resetLevels();
    }
  }

  keep(chunk, from, count) {
    const last = this.captured[this.captured.length - 1];
    const samples = chunk.data.subarray(2 * from, 2 * (from + count));
    if (last && last.generation === chunk.generation && last.frame + last.frames === chunk.frame + from && last.at + last.frames === this.at) {
      last.parts.push(samples.slice());
      last.frames += count;
    } else {
      this.captured.push({ generation: chunk.generation, at: this.at, frame: chunk.frame + from, frames: count, parts: [samples.slice()] });
    }
    this.capturedFrames += count;
    if (this.capturedFrames >= CAPTURE_FRAMES) this.flushCapture();
  }

  flushCapture() {
    if (this.captured.length === 0) return;
    this.port.postMessage({ type: 'captured', epoch: this.epoch, segments: this.captured });
    this.captured = [];
    this.capturedFrames = 0;
  }
}

registerProcessor('kelvatry', ChunkPlayer);
