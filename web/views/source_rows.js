// Where the music is in the source: the line of each row of each pattern,
// so that the editor can mark the rows being played and a click on a row
// can play from it. A pattern's rows are the "ROW:" lines after its
// `pattern` line, up to the next line that is not a row, comment or blank.

const ROWS_PER_PATTERN = 16;
const ROW_LINE = /^\s*(\d+)\s*:/;
const OTHER_LINE = /^\s*[^\s#\d]/;

export function sourceRows(text, song) {
  const lines = text.split('\n');
  // pattern line (1-based) -> the line of each of its rows (0 where not written)
  const rowsOf = new Map();
  for (const module of song.modules)
    for (const pattern of module.patterns) {
      if (!pattern.line) continue;
      const rows = new Array(ROWS_PER_PATTERN).fill(0);
      for (let l = pattern.line; l < lines.length && !OTHER_LINE.test(lines[l]); ++l) {
        const row = ROW_LINE.exec(lines[l]);
        if (row && Number(row[1]) < ROWS_PER_PATTERN) rows[Number(row[1])] = l + 1;
      }
      rowsOf.set(pattern.line, rows);
    }

  // The lines of the rows that order position `position`, row `row` plays.
  function playing(position, row) {
    const marked = [];
    for (const track of song.tracks) {
      const cell = track.cells[position];
      const line = cell?.kind === 'pattern' ? rowsOf.get(cell.line)?.[row] : 0;
      if (line) marked.push(line);
    }
    return marked;
  }

  // The order position and row where a click on `line` plays from: the
  // first position at or after `from` (else from the start) whose track
  // plays that pattern; null for a line that is no pattern row.
  function placeOf(line, from = 0) {
    for (const [patternLine, rows] of rowsOf) {
      const row = rows.indexOf(line);
      if (row < 0) continue;
      const positions = [];
      for (const track of song.tracks)
        track.cells.forEach((cell, p) => cell.kind === 'pattern' && cell.line === patternLine && positions.push(p));
      if (positions.length === 0) return null;
      positions.sort((a, b) => a - b);
      return { position: positions.find((p) => p >= from) ?? positions[0], row };
    }
    return null;
  }

  return { playing, placeOf };
}
