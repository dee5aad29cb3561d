// The editor's text built by the engine as zul build builds it: its error
// and warnings become diagnostics at their line and column, and the status
// line under the editor says them as zul build prints them ("NAME:LINE:COLUMN:
// message"). A text that builds and differs from the last one built goes to
// onBuilt.
const encoder = new TextEncoder();

// "LINE:COLUMN: rest" -> { line, column, rest }; columns count bytes from 1.
function placed(text) {
  const match = /^(\d+):(\d+): (.*)$/s.exec(text);
  return match ? { line: Number(match[1]), column: Number(match[2]), rest: match[3] } : null;
}

// The range a message placed at line/byte column covers: the word there.
function rangeOf(doc, line, column) {
  if (line < 1 || line > doc.lines) return { from: doc.length, to: doc.length };
  const { from, text } = doc.line(line);
  // The column counts UTF-8 bytes; the document counts UTF-16 units.
  let offset = 0;
  for (let bytes = 1; offset < text.length && bytes < column; ++offset) bytes += encoder.encode(text[offset]).length;
  const end = text.slice(offset).search(/\s|$/);
  return { from: from + offset, to: from + offset + Math.max(end, 0) };
}

export function sourceBuilder({ engine, name, status, onBuilt, onProblem }) {
  let lastBuilt = null;

  const build = (text) => engine.build(encoder.encode(text));

  function lint(view) {
    const text = view.state.doc.toString();
    const doc = view.state.doc;
    const built = build(text);
    const diagnostics = [];
    const say = (message, severity) => {
      const place = placed(message);
      if (!place) return diagnostics.push({ from: 0, to: 0, severity, message });
      const range = rangeOf(doc, place.line, place.column);
      diagnostics.push({ ...range, severity, message: place.rest.replace(/^warning: /, '') });
    };
    if (built.problem) {
      say(built.problem, 'error');
      status.textContent = `${name}:${built.problem}`;
      status.classList.add('problem');
      // The next text that builds is new to the listener again, even if it was built before.
      lastBuilt = null;
      setTimeout(() => onProblem?.(built.problem));
      return diagnostics;
    }
    for (const warning of built.warnings) say(warning, 'warning');
    status.textContent = built.warnings.map((warning) => `${name}:${warning}`).join('\n');
    status.classList.toggle('problem', built.warnings.length > 0);
    if (text !== lastBuilt) {
      lastBuilt = text;
      // After the diagnostics are shown, and whatever the listener throws.
      setTimeout(() => onBuilt?.(built.image, text, built.warnings));
    }
    return diagnostics;
  }

  return {
    lint,
    build,
    // The name messages give the source, as zul names the file.
    set name(value) {
      name = value;
    },
  };
}
