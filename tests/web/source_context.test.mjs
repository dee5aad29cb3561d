// Where the editor's completion and hovers think a place in song source
// lies (web/editor/source_context.js): the module type, the column a row's
// value fills, a columns line's names, a module line's type. A table of
// places, each marked by '@' in a small song.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '../../web');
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
