// Where a place in song source lies, as the builder would read it: which
// module's line, and for a row value which column it fills. Completion and
// hover ask it; it reads the lines above the place, as far back as the
// module line.
import { KEYWORDS } from './ksong_language.js';

const keywords = new Set(KEYWORDS);
// Statements that end a module's lines.
const OUTSIDE_MODULES = new Set(['signature', 'tempo', 'volume', 'positions', 'size', 'bytes', 'route', 'track', 'order']);

// The words of a line before its comment, with their offsets in the line.
export function lineWords(text) {
  const words = [];
  for (const match of text.matchAll(/"[^"]*"?|\S+/g)) {
    if (match[0].startsWith('#')) break;
    words.push({ text: match[0], from: match.index, to: match.index + match[0].length });
  }
  return words;
}

// The module whose lines hold line `number` (its type as written), the
// `columns` in effect there (null: every column) and whether the line is a
// pattern's row; null outside modules.
function moduleAround(doc, number) {
  let columns;
  let inPattern = false;
  let statementSeen = false;
  for (let n = number - 1; n >= 1; --n) {
    const words = lineWords(doc.line(n).text);
    const first = words[0]?.text;
    if (!keywords.has(first)) continue;
    if (OUTSIDE_MODULES.has(first)) return null;
    if (!statementSeen) {
      statementSeen = true;
      inPattern = first === 'pattern';
    }
    if (first === 'columns' && columns === undefined) columns = words.slice(1).map((w) => w.text);
    if (first === 'module') return { type: words[2]?.text ?? '', columns: columns ?? null, inPattern };
  }
  return null;
}

// Whether line `number` is in the order list: the nearest statement above it
// is `order`.
function inOrder(doc, number) {
  for (let n = number - 1; n >= 1; --n) {
    const first = lineWords(doc.line(n).text)[0]?.text;
    if (keywords.has(first)) return first === 'order';
  }
  return false;
}

// The names the song gives: its modules (name, type, pattern names) and its
// tracks (name, module), in the order written.
export function songNames(doc) {
  const modules = [];
  const tracks = [];
  for (let n = 1; n <= doc.lines; ++n) {
    const words = lineWords(doc.line(n).text).map((w) => w.text);
    if (words[0] === 'module' && words[1]) modules.push({ name: words[1], type: words[2] ?? '', patterns: [] });
    if (words[0] === 'pattern' && modules.length) {
      const name = words.slice(1).find((w) => !/^\d/.test(w));
      if (name) modules.at(-1).patterns.push(name);
    }
    if (words[0] === 'track' && words[1]) tracks.push({ name: words[1], module: words[2] ?? '' });
  }
  return { modules, tracks };
}

// The song's rows per minute, from its tempo line (580 without one).
export function tempoOf(doc) {
  for (let n = 1; n <= doc.lines; ++n) {
    const words = lineWords(doc.line(n).text);
    if (words[0]?.text === 'tempo' && /^\d+$/.test(words[1]?.text ?? '')) return Number(words[1].text);
  }
  return 580;
}

// What the word at `pos` is, for hints: { kind, word, from, to, type, column }.
// kind: 'keyword' (a line's first word, not a row's value), 'type' (a
// module line's type), 'column' (a name on a columns line), 'value' (a value
// of an initial line or a pattern's row), 'module' (a module's name on a
// route or track line; `master` where the master mix may stand), 'entry'
// (an order line's entry for track `track`, from 0) or null.
// `columnNames(type)` gives a type's columns in byte order.
export function placeAt(doc, pos, columnNames) {
  const line = doc.lineAt(pos);
  const words = lineWords(line.text);
  const offset = pos - line.from;
  const found = words.find((w) => w.from <= offset && offset <= w.to);
  const word = found ?? { text: '', from: offset, to: offset };
  const at = { word: word.text, from: line.from + word.from, to: line.from + word.to, kind: null };
  // The line's first word, which says what the line is: null when that is the
  // word itself, undefined on a blank line.
  const first = words[0] === word ? null : words[0]?.text;
  if (first === 'module') return words.indexOf(word) === 2 || (!found && words.length === 2) ? { ...at, kind: 'type' } : at;
  const module = first === undefined || !keywords.has(first) || first === 'columns' || first === 'initial'
    ? moduleAround(doc, line.number)
    : null;
  const isRow = module && (first === 'initial' || (module.inPattern && !keywords.has(first ?? word.text)));
  if (!isRow) {
    if (first === 'columns' && module) return { ...at, kind: 'column', type: module.type, column: word.text };
    // The word's place in the line (where a word typed there would go).
    const index = found ? words.indexOf(found) : words.filter((w) => w.to < offset).length;
    if ((first === 'route' && (index === 1 || index === 3)) || (first === 'track' && index === 2))
      return { ...at, kind: 'module', master: first === 'route' && index === 3 };
    if (first !== 'order' && inOrder(doc, line.number)) {
      // An entry per track, after the position's index; a repeat (*K) ends the line.
      const entries = words.filter((w, i) => !(i === 0 && /^\d+:$/.test(w.text)) && !/^\*/.test(w.text));
      if (found && !entries.includes(found)) return at;
      const track = found ? entries.indexOf(found) : entries.filter((w) => w.to < offset).length;
      return { ...at, kind: 'entry', track };
    }
    return first === null || first === undefined ? { ...at, kind: 'keyword' } : at;
  }
  // The row's values in column order: its index and '|' are none.
  const values = words.filter((w, i) => !(i === 0 && (w.text === 'initial' || /^\d+:$/.test(w.text))) && w.text !== '|');
  if (found && !values.includes(found)) return at;
  const position = found ? values.indexOf(found) : values.filter((w) => w.to < offset).length;
  const column = first === 'initial' || !module.columns ? columnNames(module.type)[position] : module.columns[position];
  return column === undefined ? at : { ...at, kind: 'value', type: module.type, column };
}
