// The page's engine (WebAssembly, in node) rendering a song's full loop twice
// in 4096-frame calls: seconds and times real time per loop, for comparing
// the web builds of two trees. The first loop also saves the states that
// jumps start from (as the page does while it plays); the second renders
// alone.
//   node bench/wasm_speed.mjs TREE SONG [RUNS]
// TREE is a source tree whose build/web holds the web preset's build
// (cmake --workflow --preset web); SONG a song image (songs/kelvatry.zul).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [tree, song, runsText] = process.argv.slice(2);
if (!tree || !song) {
  console.error('usage: node bench/wasm_speed.mjs TREE SONG [RUNS]');
  process.exit(2);
}
const { Engine } = await import(pathToFileURL(join(tree, 'web/kelvatry.js')).href);
const engine = await Engine.create(readFileSync(join(tree, 'build/web/site/kelvatry.wasm')));
const bytes = readFileSync(song);
for (let run = 0; run < Number(runsText ?? 1); ++run) {
  const problem = engine.load(bytes);
  if (problem) throw new Error(problem);
  const frames = engine.loopFrames;
  const loops = [];
  for (let loop = 0; loop < 2; ++loop) {
    const start = process.hrtime.bigint();
    for (let done = 0; done < frames; done += 4096) engine.render(Math.min(4096, frames - done));
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    loops.push(`${seconds.toFixed(3)} s (${(frames / 44100 / seconds).toFixed(1)}x real time)`);
  }
  console.log(`${tree}: first loop ${loops[0]}, second loop ${loops[1]}`);
}
