// How the editor looks: the page's colours, the highlight classes of song
// source (@lezer/highlight's classHighlighter names them tok-*) and the mark
// on the lines being played.
import { EditorView } from '@codemirror/view';

export const editorTheme = EditorView.theme({
  '&': { fontSize: '0.85rem', background: '#15171c', color: '#d8dae0', border: '1px solid #333845', borderRadius: '4px' },
  '&.cm-focused': { outline: '2px solid #6fa8ff' },
  '.cm-scroller': { fontFamily: 'ui-monospace, "DejaVu Sans Mono", monospace', lineHeight: '1.4' },
  '.cm-content': { caretColor: '#fff' },
  '&.cm-focused .cm-cursor': { borderLeftColor: '#fff' },
  '.cm-gutters': { background: '#1b1e25', color: '#7c8394', border: 'none' },
  '.cm-lineNumbers .cm-gutterElement': { cursor: 'pointer' },
  '.cm-activeLine': { background: '#ffffff0a' },
  '.cm-activeLineGutter': { background: '#ffffff14' },
  '&.cm-focused .cm-selectionBackground, .cm-selectionBackground, ::selection': { background: '#3a4a6b !important' },
  '.cm-playing': { background: '#2e5d3a66', boxShadow: 'inset 3px 0 #5fd37a' },
  '.tok-keyword': { color: '#c792ea' },
  '.tok-typeName': { color: '#ffcb6b' },
  '.tok-propertyName': { color: '#82aaff' },
  '.tok-variableName': { color: '#d8dae0' },
  '.tok-definition': { color: '#f07178' },
  '.tok-labelName': { color: '#89ddff' },
  '.tok-atom': { color: '#c3e88d' },
  '.tok-number': { color: '#f78c6c' },
  '.tok-null': { color: '#5c6370' },
  '.tok-string': { color: '#c3e88d' },
  '.tok-comment': { color: '#7f8796', fontStyle: 'italic' },
  '.tok-operator, .tok-punctuation': { color: '#89ddff' },
  '.cm-tooltip': { background: '#1f232b', color: '#d8dae0', border: '1px solid #3a4050' },
  '.cm-describe': { margin: '0', padding: '0.4rem 0.6rem', maxWidth: 'min(42rem, 90vw)', whiteSpace: 'pre-wrap', fontSize: '0.8rem' },
  '.cm-tooltip-autocomplete ul li[aria-selected]': { background: '#3a4a6b', color: '#fff' },
}, { dark: true });
