// What the editor's completion and hovers know, in node: where a place in
// song source lies (web/editor/source_context.js: the module type, the column
// a row's value fills, a columns line's names, a module line's type; a table
// of places, each marked by '@' in a small song), and what the engine's
// module descriptions give them (web/editor/module_words.js), against zul
// describe.
//   ZUL and WASM as in wasm_render.test.mjs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { Engine } from '../../web/kelvatry.js';
import { ModuleWords } from '../../web/editor/module_words.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const zul = process.env.ZUL ?? join(root, 'build/release/tools/zul/zul');
const wasm = readFileSync(process.env.WASM ?? join(root, 'build/web/site/kelvatry.wasm'));
const web = join(root, 'web');
// The editor's own CodeMirror, as the page's build installs it.
const { Text } = await import(pathToFileURL(join(web, 'node_modules/@codemirror/state/dist/index.js')));
const { placeAt, songNames, tempoOf } = await import(pathToFileURL(join(web, 'editor/source_context.js')));

const COLUMNS = {
  Generator: ['wav1', 'lev1', 'pit1', 'wav2', 'lev2', 'det', 'vol', 'pit2', 'harm', 'cut', 'res', 'ecut', 'cenv', 'renv',
              'note', 'slid'],
  Shaper: ['mode', 'gain', 'rate', 'dep'],
};

const SONG = `tempo 600
module lead Generator   # the lead
  initial 3 0 127 3 0 150 0 127 0 75 8 60 49 127 | 0 0
  columns vol cut res note
  pattern 0 a1
     0: 140 75 8 | E-5   # 9 C-4
     1: .   .  . | .
  pattern b2
     E-5 . . .
module drive Shaper
  initial 2 96 10 50
  pattern 0
     0: 1 2 3 4
route lead -> drive gain 1.0
track t lead
order
 0: a1 x
`;

// Finds `marked` (with an '@' where the place is) on a line of SONG.
function placeOf(marked) {
  const at = marked.indexOf('@');
  const text = marked.replace('@', '');
  const start = SONG.indexOf(text);
  assert.ok(start >= 0, `the song holds "${text}"`);
  const doc = Text.of(SONG.split('\n'));
  return placeAt(doc, start + at, (type) => COLUMNS[type] ?? []);
}

test('the place of a word: its module type and the column it fills', () => {
  const cases = [
    // [marked text, kind, type, column]
    ['module lead Gen@erator', 'type'],
    ['m@odule drive', 'keyword'],
    ['columns vol c@ut', 'column', 'Generator', 'cut'],
    ['initial 3 0 127 3 0 150 0 127 0 7@5', 'value', 'Generator', 'cut'],
    ['| @0 0\n  columns', 'value', 'Generator', 'note'],
    ['0: 1@40 75', 'value', 'Generator', 'vol'],
    ['0: 140 75 8 | E@-5', 'value', 'Generator', 'note'],
    ['0: 140 75 8 | E-5   # 9 C@-4', null],  // in a comment
    ['1: .   .  @. | .', 'value', 'Generator', 'res'],
    ['     E-5 . @. .', 'value', 'Generator', 'res'],  // a row without its index
    ['0: 1 2 3 @4', 'value', 'Shaper', 'dep'],  // the columns a module line resets
    ['initial 2 9@6', 'value', 'Shaper', 'gain'],
    ['@0: 1 2', null],  // a row's index is no value
    ['route lead -> dr@ive', 'module'],
    ['route lead -> drive g@ain', null],
    ['track t le@ad', 'module'],
    [' 0: a@1 x', 'entry'],
    [' @0: a1', null],  // a position's index is no entry
  ];
  for (const [marked, kind, type, column] of cases) {
    const place = placeOf(marked);
    assert.equal(place.kind, kind, marked);
    if (type) assert.deepEqual([place.type, place.column], [type, column], marked);
  }
  assert.equal(placeOf('route lead -> dr@ive').master, true);
  assert.equal(placeOf('route le@ad').master, false);
  assert.deepEqual([placeOf(' 0: a@1 x').track, placeOf(' 0: a1 @x').track], [0, 1]);
});

test('the names the song gives: modules with their patterns, tracks with their modules', () => {
  assert.deepEqual(songNames(Text.of(SONG.split('\n'))), {
    modules: [{ name: 'lead', type: 'Generator', patterns: ['a1', 'b2'] }, { name: 'drive', type: 'Shaper', patterns: [] }],
    tracks: [{ name: 't', module: 'lead' }],
  });
});

test('between words, the column that a word typed there fills', () => {
  const between = placeOf('1: . @  .');
  assert.deepEqual([between.kind, between.column, between.word], ['value', 'cut', '']);
  const doc = Text.of(['module a Generator', '  columns note', '  pattern', '     ']);
  const place = placeAt(doc, doc.length, (type) => COLUMNS[type]);
  assert.deepEqual([place.kind, place.column, place.from], ['value', 'note', doc.length]);
  const typeDoc = Text.of(['module a ']);
  assert.equal(placeAt(typeDoc, typeDoc.length, () => []).kind, 'type');
});

test('the tempo that sets a row\'s frames', () => {
  assert.equal(tempoOf(Text.of(SONG.split('\n'))), 600);
  assert.equal(tempoOf(Text.of(['module a Generator'])), 580);
});

test('every type and column described as zul describe describes it', async () => {
  const words = new ModuleWords(await Engine.create(wasm));
  const describe = (what) => execFileSync(zul, ['describe', what], { encoding: 'utf8' });
  assert.deepEqual(words.types, ['Generator', 'Shaper', 'Filter', 'Delay', 'Sampler', 'Reverb', 'Chorus', 'Gate']);
  for (const type of words.types) {
    assert.equal(words.describe(type), describe(type));
    for (const column of words.columns(type)) assert.equal(words.describe(`${type}.${column}`), describe(`${type}.${column}`));
  }
  assert.equal(words.describe('Chorus.nope'), '');
  // Twelve names an octave, from C-0 to B-8.
  assert.deepEqual([words.notes.length, words.notes[0], words.notes[4 * 12 + 9], words.notes.at(-1)], [108, 'C-0', 'A-4', 'B-8']);
  assert.equal(words.isNoteColumn('Generator.note3'), true);
  assert.equal(words.isNoteColumn('Generator.cut'), false);

  // A value as zul describe's examples give it, at the tempo they assume
  // (580 rows a minute); a row of frames at half the tempo lasts twice as long.
  const len = /0 -> (\d+)/.exec(describe('Delay.len'))[1];
  assert.equal(words.value('Delay.len', '0', 580), `0 -> ${len} frames`);
  assert.equal(words.value('Delay.len', '0', 290), `0 -> ${2 * len} frames`);
  assert.equal(words.value('Generator.note', 'A-4', 580), '74 -> A-4, 439.957 Hz');
  assert.equal(words.value('Generator.cut', '0x40', 580), `64 -> ${/64 -> ([\d.]+)/.exec(describe('Generator.cut'))[1]} scale`);
  assert.equal(words.value('Generator.cut', '...', 580), '255 (0xFF): no change');
  assert.equal(words.value('Generator.cut', 'C-4', 580), '');  // a note name is no value of a cut
  assert.equal(words.value('Generator.cut', '256', 580), '');
});
