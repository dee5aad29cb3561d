// Song source as the editor reads it, a line at a time: keywords, module
// types, column names, note names, numbers and comments, each tagged for
// highlighting. Like the builder, it knows words only by their place in the
// line; the builder alone says whether a line is right.
import { StreamLanguage } from '@codemirror/language';

export const KEYWORDS = [
  'signature', 'tempo', 'volume', 'positions', 'size', 'bytes', 'module', 'route', 'track', 'order',
  'envelope', 'spare', 'data', 'data-at', 'patterns-at', 'columns', 'initial', 'pattern', 'sample',
];
// Words that name an option on a keyword's line.
const OPTIONS = new Set(['voices', 'fixed', 'pervoice', 'rows', 'bipolar', 'points', 'gain', 'pan']);
const keywords = new Set(KEYWORDS);

const NUMBER = /^(0[xX][0-9a-fA-F]+|-?\d+(\.\d*)?([eE][-+]?\d+)?|-?\.\d+)$/;
const NOTE = /^[A-G][-#b]\d$/;
const HEX_BYTES = /^([0-9a-fA-F]{2})+$/;

// One word, by the line's first word and its place after it.
function wordToken(word, state) {
  const index = state.index++;
  if (index === 0) {
    if (keywords.has(word)) {
      state.statement = word;
      return 'keyword';
    }
    state.statement = 'values';
    if (/^\d+:$/.test(word)) return 'labelName';
  }
  switch (state.statement) {
    case 'module':
      if (index === 1) return 'variableName.definition';
      if (index === 2) return 'typeName';
      return OPTIONS.has(word) ? 'keyword' : 'number';
    case 'columns':
      return 'propertyName';
    case 'route':
      if (word === '->') return 'operator';
      if (word === 'master' || OPTIONS.has(word)) return 'keyword';
      return NUMBER.test(word) ? 'number' : 'variableName';
    case 'track':
      return index === 1 ? 'variableName.definition' : 'variableName';
    case 'pattern':
      return NUMBER.test(word) ? 'number' : 'labelName.definition';
    case 'envelope':
      return OPTIONS.has(word) ? 'keyword' : 'number';
    case 'data':
    case 'bytes':
      return HEX_BYTES.test(word) || NUMBER.test(word) ? 'number' : null;
    default:
      if (/^\.+$/.test(word)) return 'null';
      if (word === '|') return 'punctuation';
      if (NOTE.test(word)) return 'atom';
      if (NUMBER.test(word) || /^=\d+$/.test(word)) return 'number';
      if (/^\*\d+$/.test(word)) return 'operator';
      if (word === 'x') return 'keyword';
      return keywords.has(word) || OPTIONS.has(word) ? 'keyword' : 'variableName';
  }
}

export const ksong = StreamLanguage.define({
  name: 'ksong',
  startState: () => ({ statement: null, index: 0 }),
  token(stream, state) {
    if (stream.sol()) {
      state.statement = null;
      state.index = 0;
    }
    if (stream.eatSpace()) return null;
    if (stream.peek() === '#') {
      stream.skipToEnd();
      return 'comment';
    }
    if (stream.peek() === '"') {
      stream.next();
      stream.match(/^[^"]*"?/);
      state.index++;
      return 'string';
    }
    stream.match(/^\S+/);
    return wordToken(stream.current(), state);
  },
  languageData: { commentTokens: { line: '#' } },
});
