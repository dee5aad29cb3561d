// The timeline: the order list as a strip, one column per order position
// and one lane per track (each cell the pattern it plays, "x" where it mutes
// the module, "." where it leaves it), the song's level per position under
// it, the loop and the position being played. It scrolls within itself.
//
// A position's button ("position N") plays from there; dragging over
// positions, or Shift with a click or Enter, loops from the last position
// chosen to this one. Each lane has its module's solo and mute toggles.
import { toggleName } from './song_structure.js';

const LEVEL_RANGE_DB = 24;

export function createTimeline(parent, { onPlayFrom, onLoop, onClearLoop, onToggle }) {
  const root = document.createElement('section');
  root.className = 'timeline';
  root.setAttribute('aria-label', 'Timeline');
  const bar = document.createElement('div');
  bar.className = 'timeline-bar';
  const loopText = document.createElement('span');
  loopText.className = 'loop-text';
  const clear = document.createElement('button');
  clear.textContent = 'Clear loop';
  clear.hidden = true;
  clear.addEventListener('click', () => onClearLoop());
  bar.append(loopText, clear);
  const scroller = document.createElement('div');
  scroller.className = 'timeline-scroll';
  const grid = document.createElement('div');
  grid.className = 'timeline-grid';
  scroller.append(grid);
  root.append(bar, scroller);
  parent.append(root);

  let song = null;
  let positionButtons = [];
  let columns = [];  // per position, its cells (button included)
  let toggles = [];  // { module, what, button }
  let levelCanvas = null;
  let levels = null;
  let playing = -1;
  let anchor = 0;
  let drag = null;

  function cell(tag, className, text) {
    const element = document.createElement(tag);
    element.className = className;
    element.textContent = text;
    return element;
  }

  function toggle(module, what) {
    const button = cell('button', `toggle ${what}`, what === 'solo' ? 'S' : 'M');
    button.setAttribute('aria-label', toggleName(what, song.modules[module]));
    button.setAttribute('aria-pressed', 'false');
    button.addEventListener('click', () => onToggle(module, what));
    toggles.push({ module, what, button });
    return button;
  }

  function positionButton(p) {
    const button = cell('button', 'position', String(p));
    button.setAttribute('aria-label', `position ${p}`);
    button.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      drag = { from: p, to: p };
    });
    button.addEventListener('pointerenter', () => {
      if (!drag) return;
      drag.to = p;
      showLoopPreview(Math.min(drag.from, p), Math.max(drag.from, p));
    });
    button.addEventListener('click', (event) => {
      if (drag && drag.from !== drag.to) return;  // the drag's pointerup made the loop
      drag = null;
      if (event.shiftKey) onLoop(Math.min(anchor, p), Math.max(anchor, p));
      else {
        anchor = p;
        onPlayFrom(p);
      }
    });
    return button;
  }

  window.addEventListener('pointerup', () => {
    if (drag && drag.from !== drag.to) onLoop(Math.min(drag.from, drag.to), Math.max(drag.from, drag.to));
    setTimeout(() => (drag = null), 0);
  });

  function showLoopPreview(from, to) {
    positionButtons.forEach((button, p) => button.classList.toggle('looped', p >= from && p <= to));
  }

  function setSong(next) {
    song = next;
    grid.replaceChildren();
    positionButtons = [];
    toggles = [];
    columns = Array.from({ length: song.orderLength }, () => []);
    grid.style.setProperty('--positions', song.orderLength);
    grid.append(cell('div', 'lane-name corner', 'position'));
    for (let p = 0; p < song.orderLength; ++p) {
      const button = positionButton(p);
      positionButtons.push(button);
      columns[p].push(button);
      grid.append(button);
    }
    for (const track of song.tracks) {
      const name = cell('div', 'lane-name', '');
      const label = cell('span', 'track', track.name);
      label.title = `${track.name}: ${song.modules[track.module].name}`;
      name.append(label, toggle(track.module, 'solo'), toggle(track.module, 'mute'));
      grid.append(name);
      track.cells.forEach((entry, p) => {
        const element = cell('div', `cell ${entry.kind}`, entry.text);
        element.title = `${track.name}, position ${p}: ${entry.kind === 'pattern' ? `pattern ${entry.text}` : entry.kind}`;
        columns[p].push(element);
        grid.append(element);
      });
    }
    grid.append(cell('div', 'lane-name', 'level'));
    levelCanvas = document.createElement('canvas');
    levelCanvas.className = 'levels';
    levelCanvas.setAttribute('role', 'img');
    grid.append(levelCanvas);
    playing = -1;
    drawLevels();
  }

  // RMS in dBFS per position (from a render of the song), or null.
  function setLevels(next) {
    levels = next;
    drawLevels();
  }

  function drawLevels() {
    if (!levelCanvas) return;
    const width = song.orderLength * 8;
    levelCanvas.width = width;
    levelCanvas.height = 32;
    const g = levelCanvas.getContext('2d');
    g.clearRect(0, 0, width, 32);
    if (!levels || levels.length !== song.orderLength) {
      levelCanvas.setAttribute('aria-label', 'level per position: not rendered yet');
      return;
    }
    if (levels.length === 0) {
      levelCanvas.setAttribute('aria-label', 'level per position: the song has no positions');
      return;
    }
    g.fillStyle = '#d9a441';
    // From LEVEL_RANGE_DB below the song's loudest position to it: a song's
    // positions differ by a few dB, which a scale down to silence hides.
    const top = Math.max(...levels);
    levels.forEach((db, p) => {
      const lit = Math.max(0, Math.min(1, 1 - (db - top) / -LEVEL_RANGE_DB));
      g.fillRect(p * 8, 32 * (1 - lit), 7, 32 * lit);
    });
    let loudest = 0;
    levels.forEach((db, p) => (db > levels[loudest] ? (loudest = p) : 0));
    levelCanvas.setAttribute('aria-label', `level per position; loudest at position ${loudest}, ${levels[loudest].toFixed(1)} dBFS`);
  }

  // The order position being played, or -1.
  function setPlaying(position) {
    if (position === playing) return;
    if (playing >= 0) for (const element of columns[playing] ?? []) element.classList.remove('playing');
    playing = position;
    if (playing < 0) return;
    for (const element of columns[playing] ?? []) element.classList.add('playing');
    // Kept in view right of the lane names, which stay over the strip's
    // left edge as it scrolls (a third of a narrow screen's width).
    const button = positionButtons[playing];
    const names = grid.firstElementChild.offsetWidth;
    const shown = scroller.clientWidth - names;
    const left = button.offsetLeft - names - scroller.scrollLeft;
    if (left < 0 || left + button.offsetWidth > shown)
      scroller.scrollLeft = Math.max(0, button.offsetLeft - names - shown / 3);
  }

  function setLoop(loop) {
    showLoopPreview(loop ? loop.from : -1, loop ? loop.to : -2);
    loopText.textContent = loop ? `loop: positions ${loop.from} to ${loop.to}` : 'Drag over positions to loop them.';
    clear.hidden = !loop;
  }

  function setChosen(chosen) {
    for (const { module, what, button } of toggles) button.setAttribute('aria-pressed', String(Boolean(chosen[module]?.[what])));
  }

  setLoop(null);
  return { setSong, setLevels, setPlaying, setLoop, setChosen, element: root };
}
