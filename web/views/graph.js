// The module graph: a box per module (its name, its type, a level meter,
// its solo and mute toggles), arrows for the routes labelled with gain and
// pan, sources on the left and the master mix on the right. A click on a
// box's name reveals the module's lines in the editor. It scrolls within
// itself; the routes are listed in words for screen readers.
import { toggleName } from './song_structure.js';

const BOX_WIDTH = 132;
const BOX_HEIGHT = 58;
const COLUMN_GAP = 56;
// Before the master: room for the master routes' longer labels (gain and pan).
const MASTER_GAP = 56;
// The master is tall enough to give each route into it this much of its side.
const MASTER_ROUTE_SPACING = 12;
const ROW_GAP = 14;
const METER_FLOOR_DB = -48;
const SVG = 'http://www.w3.org/2000/svg';

const gainText = (route) => `${(20 * Math.log10(route.gainValue || 1e-9)).toFixed(1)} dB`;
const panText = (route) =>
  route.panValue === 0 ? 'centre' : `${Math.round(Math.abs(route.panValue) * 100)}% ${route.panValue < 0 ? 'left' : 'right'}`;

// Columns by the longest path from a source: what nothing feeds on the
// left, each effect right of everything that feeds it.
function columnsOf(song) {
  const column = song.modules.map(() => 0);
  for (let pass = 0; pass < song.modules.length; ++pass)
    for (const route of song.routes)
      if (route.destination >= 0) column[route.destination] = Math.max(column[route.destination], column[route.source] + 1);
  return column;
}

export function createGraph(parent, { onToggle, onReveal }) {
  const heading = document.createElement('h2');
  heading.textContent = 'Modules';
  const scroller = document.createElement('div');
  scroller.className = 'graph-scroll';
  const canvas = document.createElement('div');
  canvas.className = 'graph-canvas';
  scroller.append(canvas);
  const words = document.createElement('ul');
  words.className = 'visually-hidden';
  words.setAttribute('aria-label', 'Routes');
  parent.append(heading, scroller, words);

  let boxes = [];  // per module: { meter, solo, mute, element }

  function setSong(song) {
    canvas.replaceChildren();
    words.replaceChildren();
    const columns = columnsOf(song);
    const deepest = Math.max(0, ...columns);
    const rows = new Map();
    const place = song.modules.map((module, k) => {
      const column = columns[k];
      const row = rows.get(column) ?? 0;
      rows.set(column, row + 1);
      return { x: column * (BOX_WIDTH + COLUMN_GAP), y: row * (BOX_HEIGHT + ROW_GAP) };
    });
    // Each route ends at its own point of its box's left side (in route
    // order), so that neither the arrows nor their labels fall on each other;
    // the master reaches down the whole graph, with room for all of its.
    const inputs = new Map();  // destination (-1: master) -> its routes
    for (const route of song.routes) {
      if (!inputs.has(route.destination)) inputs.set(route.destination, []);
      inputs.get(route.destination).push(route);
    }
    const masterRoutes = inputs.get(-1)?.length ?? 0;
    const height = Math.max(BOX_HEIGHT, (masterRoutes + 1) * MASTER_ROUTE_SPACING,
                            ...[...rows.values()].map((n) => n * (BOX_HEIGHT + ROW_GAP) - ROW_GAP));
    const masterPlace = { x: (deepest + 1) * (BOX_WIDTH + COLUMN_GAP) + MASTER_GAP, y: 0, height };
    const width = masterPlace.x + 90;
    const endOf = (route) => {
      const to = route.destination >= 0 ? place[route.destination] : masterPlace;
      const into = inputs.get(route.destination);
      return { x: to.x, y: to.y + ((to.height ?? BOX_HEIGHT) * (into.indexOf(route) + 1)) / (into.length + 1) };
    };
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;

    const svg = document.createElementNS(SVG, 'svg');
    svg.setAttribute('width', width);
    svg.setAttribute('height', height);
    svg.setAttribute('aria-hidden', 'true');
    svg.innerHTML = '<defs><marker id="arrow" viewBox="0 0 8 8" refX="8" refY="4" markerWidth="7" markerHeight="7" orient="auto">' +
      '<path d="M0,0 L8,4 L0,8 z" fill="currentColor"/></marker></defs>';
    canvas.append(svg);
    for (const route of song.routes) {
      const from = place[route.source];
      const x1 = from.x + BOX_WIDTH;
      const y1 = from.y + BOX_HEIGHT / 2;
      const { x: x2, y: y2 } = endOf(route);
      const line = document.createElementNS(SVG, 'path');
      const bend = Math.max(20, (x2 - x1) / 2);
      line.setAttribute('d', `M${x1},${y1} C${x1 + bend},${y1} ${x2 - bend},${y2} ${x2},${y2}`);
      line.setAttribute('class', 'route');
      line.setAttribute('marker-end', 'url(#arrow)');
      const title = document.createElementNS(SVG, 'title');
      const target = route.destination >= 0 ? song.modules[route.destination].name : 'master';
      title.textContent = `${song.modules[route.source].name} → ${target}: gain ${gainText(route)}` +
        (route.destination < 0 ? `, pan ${panText(route)}` : '');
      line.append(title);
      svg.append(line);
      const label = document.createElementNS(SVG, 'text');
      label.setAttribute('x', x2 - 6);
      label.setAttribute('y', y2 - 4);
      label.setAttribute('text-anchor', 'end');
      label.setAttribute('class', 'route-label');
      label.textContent = route.destination < 0 ? `${gainText(route)} ${panText(route)}` : gainText(route);
      svg.append(label);
      const item = document.createElement('li');
      item.textContent = title.textContent;
      words.append(item);
    }

    boxes = song.modules.map((module, k) => {
      const box = document.createElement('div');
      box.className = 'module';
      box.style.left = `${place[k].x}px`;
      box.style.top = `${place[k].y}px`;
      const name = document.createElement('button');
      name.className = 'module-name';
      name.textContent = module.name;
      name.title = module.line ? `${module.name}: line ${module.line} of the source` : module.name;
      name.setAttribute('aria-label', `${module.name}, ${module.type}${module.line ? `, line ${module.line}` : ''}`);
      name.addEventListener('click', () => module.line && onReveal(module.line));
      const type = document.createElement('span');
      type.className = 'module-type';
      type.textContent = module.type;
      const meter = document.createElement('div');
      meter.className = 'module-meter';
      meter.setAttribute('aria-hidden', 'true');
      const toggles = ['solo', 'mute'].map((what) => {
        const button = document.createElement('button');
        button.className = `toggle ${what}`;
        button.textContent = what === 'solo' ? 'S' : 'M';
        button.setAttribute('aria-label', toggleName(what, module));
        button.setAttribute('aria-pressed', 'false');
        button.addEventListener('click', () => onToggle(k, what));
        return button;
      });
      box.append(name, type, ...toggles, meter);
      canvas.append(box);
      return { element: box, meter, solo: toggles[0], mute: toggles[1] };
    });
    const masterBox = document.createElement('div');
    masterBox.className = 'module master-box';
    masterBox.style.left = `${masterPlace.x}px`;
    masterBox.style.top = `${masterPlace.y}px`;
    masterBox.style.height = `${masterPlace.height}px`;
    masterBox.textContent = 'master';
    canvas.append(masterBox);
  }

  function setChosen(chosen) {
    const anySolo = chosen.some((c) => c.solo);
    boxes.forEach((box, k) => {
      box.solo.setAttribute('aria-pressed', String(chosen[k].solo));
      box.mute.setAttribute('aria-pressed', String(chosen[k].mute));
      box.element.classList.toggle('unheard', chosen[k].mute || (anySolo && !chosen[k].solo));
    });
  }

  // Peaks per module (fractions of full scale) of what is being heard.
  function showLevels(peaks) {
    boxes.forEach((box, k) => {
      const peak = peaks?.[k] ?? 0;
      const db = peak > 0 ? 20 * Math.log10(peak) : -Infinity;
      const lit = Math.max(0, Math.min(1, 1 - db / METER_FLOOR_DB));
      box.meter.style.setProperty('--lit', lit.toFixed(3));
    });
  }

  function showPlaying(playing) {
    if (!playing) showLevels(null);
  }

  return { setSong, setChosen, showLevels, showPlaying };
}
