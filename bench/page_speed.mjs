// The page's engine in Chromium, the browser that plays it (node's older V8
// compiles the same WebAssembly differently): a song's full loop rendered
// twice in 4096-frame calls, for each tree in alternating runs, each run in
// a fresh page, then each tree's medians. The first loop includes the
// compiler's tiering; the second is the render alone.
//   node bench/page_speed.mjs SONG TREE [TREE...] [--runs N]
// Each TREE is a source tree whose build/web holds the web preset's build
// (cmake --workflow --preset web). Uses tests/web's browser host, whose npm
// packages tests/web/run installs.
import { copyFileSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { runInBrowser } from '../tests/web/page_host.mjs';

const args = process.argv.slice(2);
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 ? Number(args.splice(runsAt, 2)[1]) : 5;
const [song, ...trees] = args;
if (!song || trees.length === 0 || !(runs > 0)) {
  console.error('usage: node bench/page_speed.mjs SONG TREE [TREE...] [--runs N]');
  process.exit(2);
}

// The site: each tree as t0, t1, ..., the song, and an empty page to run in.
const site = mkdtempSync(join(tmpdir(), 'page-speed-'));
trees.forEach((tree, i) => symlinkSync(resolve(tree), join(site, `t${i}`)));
copyFileSync(song, join(site, 'song.zul'));
writeFileSync(join(site, 'index.html'), '<!doctype html><title>page speed</title>');

// In the page: tree i's engine renders the song's loop twice; the seconds of each.
async function twoLoops(i) {
  const { Engine } = await import(`/t${i}/web/kelvatry.js`);
  const engine = await Engine.create(await (await fetch(`/t${i}/build/web/site/kelvatry.wasm`)).arrayBuffer());
  const problem = engine.load(new Uint8Array(await (await fetch('/song.zul')).arrayBuffer()));
  if (problem) throw new Error(problem);
  const frames = engine.loopFrames;
  const seconds = [];
  for (let loop = 0; loop < 2; ++loop) {
    const start = performance.now();
    for (let done = 0; done < frames; done += 4096) engine.render(Math.min(4096, frames - done));
    seconds.push((performance.now() - start) / 1000);
  }
  return seconds;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const loops = trees.map(() => ({ first: [], second: [] }));
try {
  await runInBrowser({ name: 'page speed', site, seconds: 60 + 30 * runs * trees.length }, async ({ url, browser }) => {
    for (let run = 1; run <= runs; ++run) {
      for (let i = 0; i < trees.length; ++i) {
        const page = await browser.newPage();
        await page.goto(url);
        const [first, second] = await page.evaluate(twoLoops, i);
        await page.close();
        loops[i].first.push(first);
        loops[i].second.push(second);
        console.log(`run ${run}, ${trees[i]}: first loop ${first.toFixed(3)} s, second ${second.toFixed(3)} s`);
      }
    }
  });
} finally {
  rmSync(site, { recursive: true, force: true });
}
if (!process.exitCode) {
  trees.forEach((tree, i) =>
    console.log(`${tree}: medians of ${runs}: first loop ${median(loops[i].first).toFixed(3)} s, ` +
                `second loop ${median(loops[i].second).toFixed(3)} s`),
  );
}
