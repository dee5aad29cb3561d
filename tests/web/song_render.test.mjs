// The downloads' render (web/song_render.js over the engine's render
// exports) against zul render, in node: the WAV of a song heard with solo
// and mute equals zul render --solo --mute, the stems ZIP holds zul render
// --stems' files, the clipped samples and the first of them are zul render's,
// and the level of each order position is the RMS of zul's frames there.
//   ZUL and WASM as in wasm_render.test.mjs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { Engine } from '../../web/kelvatry.js';
import { renderWhole } from '../../web/song_render.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const zul = process.env.ZUL ?? join(root, 'build/release/tools/zul/zul');
const wasm = readFileSync(process.env.WASM ?? join(root, 'build/web/site/kelvatry.wasm'));
const engine = await Engine.create(wasm);
const example = readFileSync(join(root, 'songs/examples/small-hours.ksong'));
const ROW_FRAMES = 4562;

function inTemporaryFolder(body) {
  const folder = mkdtempSync(join(tmpdir(), 'kelvatry-render-'));
  try {
    return body(folder);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// zul render's WAV and what it says on standard error.
function zulRender(source) {
  return inTemporaryFolder((folder) => {
    writeFileSync(join(folder, 'song.ksong'), source);
    const run = spawnSync(zul, ['render', join(folder, 'song.ksong'), '-o', join(folder, 'song.wav')],
                          { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    return { wav: readFileSync(join(folder, 'song.wav')), said: run.stderr };
  });
}

// The files of a stored ZIP, read by Python's zipfile: a Map from name to bytes.
function unzip(bytes) {
  return inTemporaryFolder((folder) => {
    writeFileSync(join(folder, 'stems.zip'), bytes);
    execFileSync('python3', ['-m', 'zipfile', '-e', join(folder, 'stems.zip'), join(folder, 'out')]);
    return new Map(readdirSync(join(folder, 'out')).map((n) => [n, readFileSync(join(folder, 'out', n))]));
  });
}

test('solo and mute, with stems, as zul render --solo --mute --stems writes them', () => {
  // Modules: kick noise bass grit lead echo pad; lead soloed keeps its echo, pad muted.
  const chosen = ['kick', 'noise', 'bass', 'grit', 'lead', 'echo', 'pad'].map((m) => ({ solo: m === 'lead', mute: m === 'pad' }));
  const progress = [];
  const result = renderWhole(engine.exports, { song: example, name: 'song.ksong', stems: true, chosen }, (f) => progress.push(f));
  assert.ok(!result.problem, result.problem);
  inTemporaryFolder((folder) => {
    writeFileSync(join(folder, 'song.ksong'), example);
    execFileSync(zul, ['render', join(folder, 'song.ksong'), '-o', join(folder, 'song.wav'), '-q',
                       '--solo', 'lead', '--mute', 'pad', '--stems', join(folder, 'stems')]);
    assert.ok(Buffer.from(result.wav).equals(readFileSync(join(folder, 'song.wav'))), 'the mix');
    const names = readdirSync(join(folder, 'stems')).sort();
    const zipped = unzip(result.stems);
    assert.deepEqual([...zipped.keys()].sort(), names);
    for (const name of names) assert.ok(zipped.get(name).equals(readFileSync(join(folder, 'stems', name))), name);
  });
  assert.ok(progress.length > 0 && progress.every((f, i) => f > 0 && f <= 1 && (i === 0 || f > progress[i - 1])));
});

test('clipped samples and levels per position, as zul render counts them', () => {
  const loud = Buffer.from(String(example).replace('volume 37206', 'volume 65535'));
  const result = renderWhole(engine.exports, { song: loud });
  const { wav, said } = zulRender(loud);
  assert.ok(Buffer.from(result.wav).equals(wav));
  const clipped = /warning: (\d+) samples clipped, the first at position (\d+), row (\d+)/.exec(said);
  assert.ok(clipped, said);
  assert.deepEqual(result.clipped, { count: Number(clipped[1]), first: { position: Number(clipped[2]), row: Number(clipped[3]) } });
  assert.deepEqual(renderWhole(engine.exports, { song: example }).clipped, { count: 0, first: null });

  const samples = new Int16Array(wav.buffer.slice(wav.byteOffset + 44, wav.byteOffset + wav.length));
  const positionSamples = 2 * 16 * ROW_FRAMES;
  assert.equal(result.levels.length, samples.length / positionSamples);
  for (let p = 0; p < result.levels.length; ++p) {
    let squares = 0;
    for (let i = p * positionSamples; i < (p + 1) * positionSamples; ++i) squares += samples[i] * samples[i];
    const rms = 20 * Math.log10(Math.sqrt(squares / positionSamples) / 32768);
    assert.ok(Math.abs(result.levels[p] - rms) < 1e-4, `position ${p}: ${result.levels[p]} dBFS, the frames say ${rms}`);
  }
});

test('a sound given by name plays as zul plays the file, and a missing one is warned of', () => {
  // The Sampler's recipe (its rows play key 1) with a sound for the key: a
  // short 16-bit mono WAV at 44,100 Hz.
  const described = execFileSync(zul, ['describe', 'Sampler'], { encoding: 'utf8' });
  const recipe = described.slice(described.indexOf('module '));
  const wavBytes = (() => {
    const frames = 2000;
    const out = Buffer.alloc(44 + 2 * frames);
    out.write('RIFF', 0); out.writeUInt32LE(36 + 2 * frames, 4); out.write('WAVEfmt ', 8);
    out.writeUInt32LE(16, 16); out.writeUInt16LE(1, 20); out.writeUInt16LE(1, 22); out.writeUInt32LE(44100, 24);
    out.writeUInt32LE(88200, 28); out.writeUInt16LE(2, 32); out.writeUInt16LE(16, 34); out.write('data', 36);
    out.writeUInt32LE(2 * frames, 40);
    for (let i = 0; i < frames; ++i) out.writeInt16LE(Math.round(12000 * Math.sin(i / 7)), 44 + 2 * i);
    return out;
  })();
  const name = /^module (\S+)/m.exec(recipe)[1];
  const song = Buffer.from(`tempo 580\n${recipe.replace(/^(module \S+ Sampler)$/m, `$1\n  sample 1 "hit.wav"`)}\n` +
                           `route ${name} -> master\ntrack t ${name}\norder\n0: 0 *2\n`);
  inTemporaryFolder((folder) => {
    writeFileSync(join(folder, 'hit.wav'), wavBytes);
    writeFileSync(join(folder, 'song.ksong'), song);
    execFileSync(zul, ['render', join(folder, 'song.ksong'), '-o', join(folder, 'song.wav'), '-q']);
    const result = renderWhole(engine.exports, { song, sounds: new Map([['hit.wav', wavBytes]]) });
    assert.ok(!result.problem, result.problem);
    assert.ok(Buffer.from(result.wav).equals(readFileSync(join(folder, 'song.wav'))));
  });
  const missing = renderWhole(engine.exports, { song });
  assert.match(missing.problem ?? '', /hit\.wav: no sound file of that name was given to the page/);
});
