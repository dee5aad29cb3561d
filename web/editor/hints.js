// Completion and hovers for song source. From the module descriptions:
// module types after `module NAME`, a type's columns on `columns` lines, note
// names in note columns and keywords at the start of a line; from the song's
// own names: modules on route and track lines and each track's patterns in
// the order list. A hover on a type, a column or a row's value shows what zul
// describe says of it, and for a value what that byte gives in its unit.
import { hoverTooltip } from '@codemirror/view';
import { KEYWORDS } from './ksong_language.js';
import { placeAt, songNames, tempoOf } from './source_context.js';

function describedText(text) {
  const dom = document.createElement('pre');
  dom.className = 'cm-describe';
  dom.textContent = text;
  return dom;
}

export function completeSource(words) {
  return (context) => {
    const place = placeAt(context.state.doc, context.pos, (type) => words.columns(type));
    const from = place.word ? place.from : context.pos;
    if (!context.explicit && from === context.pos && place.kind !== 'type') return null;
    let options = [];
    if (place.kind === 'type') {
      options = words.types.map((type) => ({ label: type, type: 'type', info: () => describedText(words.describe(type)) }));
    } else if (place.kind === 'column') {
      options = words.columns(place.type).map((column) => ({
        label: column,
        type: 'property',
        info: () => describedText(words.describe(`${place.type}.${column}`)),
      }));
    } else if (place.kind === 'value' && words.isNoteColumn(`${place.type}.${place.column}`)) {
      const tempo = tempoOf(context.state.doc);
      const what = `${place.type}.${place.column}`;
      options = words.notes.map((note) => ({ label: note, type: 'constant', detail: words.value(what, note, tempo) }));
    } else if (place.kind === 'module') {
      const { modules } = songNames(context.state.doc);
      options = modules.map(({ name, type }) => ({ label: name, type: 'variable', detail: type }));
      if (place.master) options.push({ label: 'master', type: 'keyword', detail: 'the master mix' });
    } else if (place.kind === 'entry') {
      const { modules, tracks } = songNames(context.state.doc);
      const track = tracks[place.track];
      const patterns = modules.find((m) => m.name === track?.module)?.patterns ?? [];
      options = [
        ...patterns.map((name) => ({ label: name, type: 'variable', detail: `pattern of ${track.module}` })),
        { label: 'x', type: 'keyword', detail: 'mute the module' },
        { label: '.', type: 'keyword', detail: 'nothing changes' },
      ];
    } else if (place.kind === 'keyword') {
      options = KEYWORDS.map((keyword) => ({ label: keyword, type: 'keyword' }));
    }
    // A word already written in full needs no list, so that Enter ends the line.
    if (!context.explicit && options.some((option) => option.label === place.word)) return null;
    return options.length ? { from, options } : null;
  };
}

// The text a hover shows at `pos`, or null.
export function hoverText(words, doc, pos) {
  const place = placeAt(doc, pos, (type) => words.columns(type));
  if (!place.word) return null;
  if (place.kind === 'type') return { place, text: words.describe(place.word) || null };
  if (place.kind === 'column') return { place, text: words.describe(`${place.type}.${place.column}`) || null };
  if (place.kind !== 'value') return null;
  const what = `${place.type}.${place.column}`;
  const described = words.describe(what);
  if (!described) return null;
  const value = words.value(what, place.word, tempoOf(doc));
  return { place, text: described + (value ? `  here:     ${value}\n` : '') };
}

export function hoverSource(words) {
  return hoverTooltip((view, pos) => {
    const hover = hoverText(words, view.state.doc, pos);
    if (!hover?.text) return null;
    return { pos: hover.place.from, end: hover.place.to, above: true, create: () => ({ dom: describedText(hover.text) }) };
  });
}
