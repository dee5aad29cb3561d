// The song source editor: CodeMirror with song source's highlighting, the
// builder's errors and warnings as diagnostics while typing, completion and
// hovers from the module descriptions, and marks on the lines being played.
//
//   createEditor(parent, { doc, engine, name, buildDelay, onBuilt, onProblem, onChange, onRowClick }) -> editor
//
// The text is built `buildDelay` ms (250 unless given) after the last
// change. onBuilt(image, text, warnings) is called for every text that
// builds to an image other than the last one's (the first one included); a
// text that does not build shows its error and calls onProblem(problem), the
// problem as engine.build says it ("LINE:COLUMN: message"). onChange(text)
// is called, as debounced, for every change, built or not. onRowClick(line)
// is called for a click on a line's number (lines from 1). `name` names the
// source in messages, as zul names the file ("song.ksong" unless given).
import { autocompletion, closeBrackets } from '@codemirror/autocomplete';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { syntaxHighlighting } from '@codemirror/language';
import { linter, lintGutter } from '@codemirror/lint';
import { highlightSelectionMatches, searchKeymap } from '@codemirror/search';
import { EditorState, StateEffect, StateField } from '@codemirror/state';
import {
  Decoration, EditorView, drawSelection, highlightActiveLine, highlightActiveLineGutter, keymap, lineNumbers,
} from '@codemirror/view';
import { classHighlighter } from '@lezer/highlight';
import { completeSource, hoverSource } from './hints.js';
import { ksong } from './ksong_language.js';
import { ModuleWords } from './module_words.js';
import { sourceBuilder } from './source_builder.js';
import { editorTheme } from './theme.js';

const BUILD_DELAY_MS = 250;

// The lines being played, marked.
const setPlayingLines = StateEffect.define();
const playingLines = StateField.define({
  create: () => Decoration.none,
  update(marks, transaction) {
    marks = marks.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(setPlayingLines)) continue;
      const doc = transaction.state.doc;
      const lines = [...new Set(effect.value)].filter((n) => n >= 1 && n <= doc.lines).sort((a, b) => a - b);
      marks = Decoration.set(lines.map((n) => Decoration.line({ class: 'cm-playing' }).range(doc.line(n).from)));
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

export function createEditor(parent, {
  doc = '', engine, name = 'song.ksong', buildDelay = BUILD_DELAY_MS, onBuilt, onProblem, onChange, onRowClick,
} = {}) {
  const words = new ModuleWords(engine);
  const status = document.createElement('p');
  status.className = 'editor-status';
  status.setAttribute('role', 'status');
  const builder = sourceBuilder({ engine, name, status, onBuilt, onProblem });
  let changeTimer = null;

  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc,
      extensions: [
        lineNumbers({
          domEventHandlers: {
            mousedown(view, line) {
              onRowClick?.(view.state.doc.lineAt(line.from).number);
              return true;
            },
          },
        }),
        highlightActiveLineGutter(),
        history(),
        drawSelection(),
        closeBrackets(),
        highlightActiveLine(),
        highlightSelectionMatches(),
        keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab]),
        ksong,
        syntaxHighlighting(classHighlighter),
        lintGutter(),
        linter(builder.lint, { delay: buildDelay }),
        autocompletion({ override: [completeSource(words)] }),
        hoverSource(words),
        playingLines,
        editorTheme,
        EditorView.contentAttributes.of({ 'aria-label': 'Song source' }),
        EditorView.updateListener.of((update) => {
          if (!update.docChanged || !onChange) return;
          clearTimeout(changeTimer);
          changeTimer = setTimeout(() => onChange(update.view.state.doc.toString()), buildDelay);
        }),
      ],
    }),
  });
  parent.append(status);

  return {
    view,
    get text() {
      return view.state.doc.toString();
    },
    // The source's name in messages (a file opened or an example chosen).
    set name(value) {
      builder.name = value;
    },
    set text(value) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: value } });
    },
    // Marks the lines being played (from 1); [] clears them.
    markLines(lines) {
      view.dispatch({ effects: setPlayingLines.of(lines) });
    },
    // Scrolls line `line` into view and puts the cursor at its start.
    revealLine(line) {
      const n = Math.max(1, Math.min(view.state.doc.lines, line));
      const from = view.state.doc.line(n).from;
      view.dispatch({ selection: { anchor: from }, effects: EditorView.scrollIntoView(from, { y: 'center' }) });
    },
    focus() {
      view.focus();
    },
    // The text's build as it stands: { image, warnings } or { problem }.
    build() {
      return builder.build(view.state.doc.toString());
    },
  };
}
