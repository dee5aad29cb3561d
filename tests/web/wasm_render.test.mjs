// The wasm engine against zul, in node: the same bytes for the embedded song's
// full loop, the example song and the random images of every module type, and
// the same sentence for every broken image; song source built to zul build's
// image, or to its message.
//   ZUL, WASM and IMAGES name zul, kelvatry.wasm and the folder web_test_images
//   wrote (defaults: the trees tests/web/run builds).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { Engine } from '../../web/kelvatry.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const zul = process.env.ZUL ?? join(root, 'build/release/tools/zul/zul');
const wasm = readFileSync(process.env.WASM ?? join(root, 'build/web/site/kelvatry.wasm'));
const images = process.env.IMAGES ?? join(root, 'build/web/test-images');
const engine = await Engine.create(wasm);

const RANDOM_FRAMES = 2 * 44100;

function zulRender(args) {
  return execFileSync(zul, ['render', ...args, '--format', 'raw', '-o', '-', '-q'], { maxBuffer: 1 << 30 });
}

// The wasm engine's frames in render calls of varying size (as the worklet
// asks for them), as raw little-endian bytes.
function wasmRender(frames) {
  const out = new Int16Array(2 * frames);
  const sizes = [128, 1, 884, 1000, 4096];
  for (let done = 0, k = 0; done < frames; ++k) {
    const count = Math.min(sizes[k % sizes.length], frames - done);
    out.set(engine.render(count), 2 * done);
    done += count;
  }
  return Buffer.from(out.buffer);
}

// The first differing frame, or -1.
function firstDifference(a, b) {
  if (a.equals(b)) return -1;
  for (let i = 0; i < Math.min(a.length, b.length); ++i) if (a[i] !== b[i]) return Math.floor(i / 4);
  return Math.min(a.length, b.length) / 4;
}

function assertSameFrames(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: length`);
  assert.equal(firstDifference(actual, expected), -1, `${what}: first differing frame`);
}

test('the embedded song, its full loop, as zul renders it', () => {
  engine.loadEmbedded();
  const expected = zulRender([]);
  assert.equal(expected.length, 4 * engine.loopFrames);
  assertSameFrames(wasmRender(engine.loopFrames), expected, 'embedded song');
});

test('meters: each module\'s peak only while the page meters, and the same bytes either way', () => {
  const peaks = () => {
    const values = engine.peaks();
    return values && Array.from(values);
  };
  try {
    engine.loadEmbedded();
    const plain = wasmRender(44100);
    assert.equal(peaks(), null);
    engine.meter(true);
    engine.rewind();
    assertSameFrames(wasmRender(44100), plain, 'metered');
    const metered = peaks();
    assert.equal(metered.length, 17);
    assert.ok(metered.every((peak) => peak >= 0 && peak < Infinity), metered.join(' '));
    assert.ok(metered.some((peak) => peak > 0), metered.join(' '));
    assert.ok(peaks().every((peak) => peak === 0), 'read once');
    engine.meter(false);
    wasmRender(4096);
    assert.equal(peaks(), null);
  } finally {
    engine.meter(false);
  }
});

test('the example song, its full loop, as zul renders it', () => {
  const work = mkdtempSync(join(tmpdir(), 'kelvatry-web-'));
  try {
    const source = join(root, 'songs/examples/small-hours.ksong');
    const image = join(work, 'small-hours.zul');
    execFileSync(zul, ['build', source, '-o', image]);
    assert.equal(engine.load(readFileSync(image)), '');
    assertSameFrames(wasmRender(engine.loopFrames), zulRender([source]), 'small-hours');
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test('random images of every module type, as zul renders them', () => {
  const names = readdirSync(images).filter((n) => n.startsWith('valid-'));
  assert.ok(names.length >= 100, `${names.length} random images`);
  let sounding = 0;
  for (const name of names) {
    const path = join(images, name);
    assert.equal(engine.load(readFileSync(path)), '', name);
    const expected = zulRender([path, '--frames', String(RANDOM_FRAMES)]);
    assertSameFrames(wasmRender(RANDOM_FRAMES), expected, name);
    if (expected.some((b) => b !== 0)) ++sounding;
  }
  // Silence on both sides would prove little.
  assert.equal(sounding, names.length, 'images that make sound');
});

test('a broken image gets zul check\'s sentence, and the loaded song plays on', () => {
  const names = readdirSync(images).filter((n) => n.startsWith('broken-'));
  assert.ok(names.length > 0);
  engine.loadEmbedded();
  const reference = zulRender(['--frames', String(1000 * (names.length + 1))]);
  let at = 0;
  for (const name of names) {
    const path = join(images, name);
    const check = spawnSync(zul, ['check', path], { encoding: 'utf8' });
    assert.equal(check.status, 1, name);
    const problem = engine.check(readFileSync(path));
    assert.notEqual(problem, '', name);
    assert.equal(check.stderr, `${path}: ${problem}\n`);
    assert.equal(engine.load(readFileSync(path)), problem);
    assertSameFrames(wasmRender(1000), reference.subarray(4 * at, 4 * (at + 1000)), `after ${name}`);
    at += 1000;
  }
});

test('song source builds to zul build\'s bytes, and its problems read as zul build\'s', () => {
  const work = mkdtempSync(join(tmpdir(), 'kelvatry-web-'));
  try {
    for (const name of ['kelvatry', 'examples/small-hours']) {
      const source = join(root, `songs/${name}.ksong`);
      const image = join(work, 'built.zul');
      execFileSync(zul, ['build', source, '-o', image, '--force']);
      const text = readFileSync(source);
      assert.ok(engine.isSource(text), name);
      const built = engine.build(text);
      assert.equal(built.problem, undefined, name);
      assert.ok(Buffer.from(built.image).equals(readFileSync(image)), `${name}: the same image`);
    }
    assert.ok(!engine.isSource(readFileSync(join(root, 'songs/kelvatry.zul'))));

    // A source that builds with a warning: the same lines as zul build's.
    const loud = readFileSync(join(root, 'songs/examples/small-hours.ksong'), 'utf8')
      .replace(/^(  initial +3 +0 +127 +0 +127 +127) +0 /m, '$1 100 ');
    const loudPath = join(work, 'loud.ksong');
    writeFileSync(loudPath, loud);
    const zulWarned = spawnSync(zul, ['build', loudPath, '-o', join(work, 'loud.zul')], { encoding: 'utf8' });
    assert.equal(zulWarned.status, 0);
    const warned = engine.build(Buffer.from(loud));
    assert.equal(warned.warnings.length, 1);
    assert.equal(zulWarned.stderr, warned.warnings.map((w) => `${loudPath}:${w}\n`).join(''));

    // A broken copy of the example: each edit, and what zul build says of it.
    const example = readFileSync(join(root, 'songs/examples/small-hours.ksong'), 'utf8');
    const edits = [
      (t) => t.replace(/^tempo .*$/m, 'tempo fast'),
      (t) => t.replace('route kick  -> master', 'route kick  -> nowhere'),
      (t) => t.replace('gain 0.5  pan 0.0', 'gain +0.5  pan 0.0'),
      (t) => t.replace('gain 0.12', 'gain 0.12e999'),
      (t) => t.replace(/^module /m, 'modul '),
      (t) => t + '\norder 999\n',
    ];
    for (const [k, edit] of edits.entries()) {
      const text = edit(example);
      assert.notEqual(text, example, `edit ${k} changes the source`);
      const path = join(work, `broken-${k}.ksong`);
      writeFileSync(path, text);
      const zulBuild = spawnSync(zul, ['build', path, '-o', join(work, 'unused.zul')], { encoding: 'utf8' });
      assert.equal(zulBuild.status, 1, `edit ${k}`);
      const built = engine.build(Buffer.from(text));
      assert.equal(built.image, undefined, `edit ${k}`);
      assert.equal(zulBuild.stderr, `${path}:${built.problem}\n`, `edit ${k}`);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test('the position: order position, row and time in the loop', () => {
  engine.loadEmbedded();
  const rowFrames = 4562;
  const loop = engine.loopFrames;
  const cases = [
    [0, 1, 0, '0:00.0'],
    [rowFrames - 1, 1, 0, '0:00.1'],
    [rowFrames, 1, 1, '0:00.1'],
    [16 * rowFrames, 2, 0, '0:01.6'],
    [loop + 3 * rowFrames, 1, 3, '0:00.3'],
  ];
  for (const [frame, order, row, time] of cases) {
    const p = engine.position(frame);
    assert.deepEqual([p.order, p.row, p.time], [order, row, time], `frame ${frame}`);
  }
  assert.equal(engine.position(0).loopFrames, loop);
  engine.render(100);
  assert.equal(engine.frame, 100);
  engine.rewind();
  assert.equal(engine.frame, 0);
});

// The session in wasm, as zul uses it: a late position at once, an edit
// heard from the listener's row, solo, and a Sampler's sound given as bytes.
test('the session: a jump, an edit from the listener\'s row, solo and a given sound, as zul renders them', () => {
  const work = mkdtempSync(join(tmpdir(), 'kelvatry-web-'));
  try {
    const source = readFileSync(join(root, 'songs/kelvatry.ksong'), 'utf8');
    const rowFrames = 4562;
    const frameOf = (position, row) => (position * 16 + row) * rowFrames;
    assert.deepEqual(engine.open(Buffer.from(source), 'kelvatry.ksong'), { warnings: [] });
    engine.start();
    engine.play({ at: frameOf(180, 3) });
    assertSameFrames(wasmRender(20000), zulRender([join(root, 'songs/kelvatry.ksong'), '--from', '180:3', '--frames', '20000']),
                     'from 180:3');

    const edited = source.replace('170:  b3 ', '170:  b4 ');
    assert.notEqual(edited, source);
    const editedPath = join(work, 'edited.ksong');
    writeFileSync(editedPath, edited);
    assert.deepEqual(engine.open(Buffer.from(edited), 'edited.ksong'), { warnings: [] });
    assert.equal(engine.start(), 170);
    engine.play({ at: frameOf(172, 5) });
    assertSameFrames(wasmRender(20000), zulRender([editedPath, '--from', '172:5', '--frames', '20000']), 'edit from 172:5');

    engine.choose(Array.from({ length: 17 }, (_, k) => ({ solo: k === 0, mute: false })));
    engine.play({ at: frameOf(60, 0) });
    assertSameFrames(wasmRender(20000), zulRender([editedPath, '--solo', 'lead', '--from', '60', '--frames', '20000']),
                     'solo lead from 60');

    // A sound given by name, for a Sampler's sample line.
    const drums = join(work, 'kit.ksong');
    const kick = Buffer.alloc(44 + 2 * 2000);
    kick.write('RIFF', 0); kick.writeUInt32LE(36 + 4000, 4); kick.write('WAVEfmt ', 8);
    kick.writeUInt32LE(16, 16); kick.writeUInt16LE(1, 20); kick.writeUInt16LE(1, 22);
    kick.writeUInt32LE(44100, 24); kick.writeUInt32LE(88200, 28); kick.writeUInt16LE(2, 32); kick.writeUInt16LE(16, 34);
    kick.write('data', 36); kick.writeUInt32LE(4000, 40);
    for (let i = 0; i < 2000; ++i) kick.writeInt16LE(Math.round(20000 * Math.sin(i / 9)), 44 + 2 * i);
    writeFileSync(join(work, 'kick.wav'), kick);
    const kit = 'tempo 580\nmodule drums Sampler\n  sample 1 "kick.wav"\n  initial 0\n  pattern\n' +
      Array.from({ length: 16 }, (_, r) => `    ${r}: ${r % 4 === 0 ? 1 : '.'}\n`).join('') +
      'route drums -> master\ntrack t drums\norder\n0: 0\n';
    writeFileSync(drums, kit);
    assert.match(engine.open(Buffer.from(kit), 'kit.ksong').problem, /kick\.wav: no sound file of that name/);
    engine.sound('kick.wav', kick);
    assert.deepEqual(engine.open(Buffer.from(kit), 'kit.ksong'), { warnings: [] });
    engine.start();
    engine.play();
    assertSameFrames(wasmRender(30000), zulRender([drums, '--frames', '30000']), 'a given sound');
  } finally {
    rmSync(work, { recursive: true, force: true });
    engine.forgetSounds();
  }
});
