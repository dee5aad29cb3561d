// The module descriptions, as the engine's C exports give them to the
// editor: type names, column names and note names for completion, zul
// describe's texts for hovers, each type's recipe song. Lists are asked for
// once and kept.
const encoder = new TextEncoder();
const decoder = new TextDecoder();

export class ModuleWords {
  #exports;
  #columns = new Map();

  constructor(engine) {
    this.#exports = engine.exports;
    this.types = this.#lines(this.#exports.kel_module_types());
    this.notes = this.#lines(this.#exports.kel_note_names());
  }

  #text(pointer) {
    const bytes = new Uint8Array(this.#exports.memory.buffer, pointer);
    return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
  }

  #lines(pointer) {
    return this.#text(pointer).split('\n').filter((line) => line !== '');
  }

  #query(query) {
    const bytes = encoder.encode(`${query}\0`);
    const pointer = this.#exports.kel_query_space(bytes.length);
    new Uint8Array(this.#exports.memory.buffer, pointer, bytes.length).set(bytes);
  }

  // The text `answer` gives for `query`.
  #ask(answer, query, ...args) {
    this.#query(query);
    return this.#text(answer(...args));
  }

  // The type's columns in byte order ([] for an unknown type).
  columns(type) {
    if (!this.#columns.has(type))
      this.#columns.set(type, this.#ask(this.#exports.kel_type_columns, type).split('\n').filter((l) => l !== ''));
    return this.#columns.get(type);
  }

  isNoteColumn(what) {
    this.#query(what);
    return this.#exports.kel_is_note_column() !== 0;
  }

  // The type's recipe as a whole song, as zul describe --markdown shows it.
  recipe(type) {
    return this.#ask(this.#exports.kel_recipe_song, type);
  }

  // What zul describe TYPE or TYPE.COLUMN prints; '' for neither.
  describe(what) {
    return this.#ask(this.#exports.kel_describe, what);
  }

  // "140 -> 0.54902 gain": what `word` in column TYPE.COLUMN gives, in a song
  // of `tempo` rows a minute; '' if it is no value of the column.
  value(what, word, tempo) {
    return this.#ask(this.#exports.kel_describe_value, `${what} ${word}`, tempo);
  }
}
