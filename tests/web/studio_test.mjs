// The studio in a real browser (headless chromium, puppeteer-core): what
// reaches the worklet's output, frame by frame with its song frame (the page
// opened with ?capture), against zul render of the same song:
// - a click on a late timeline position plays as zul render --from;
// - a source edit while playing there is heard from a row start on as zul
//   render --from of the edited source, the frames before it as the old
//   song; a broken edit keeps the old song playing and says where;
// - a loop dragged over positions repeats exactly (zul render --from --to);
// - solo from the module graph equals zul render --solo;
// - Stop leaves no position or meter lit; no sideways scroll at 360 px;
//   the module graph's route labels lie apart;
// - a Sampler's missing sound is warned as zul warns; songs without
//   positions (an empty text, comments alone) play silence, and the song
//   after them plays; an engine that does not load leaves a sentence and
//   no buttons.
// Measures the time from an edit to the new song heard (20 edits at late
// positions), the worker's render speed and the worklet's worst block, and
// leaves screenshots in build/web/screenshots.
//   ZUL and SITE as in tests/web/run.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runInBrowser } from './page_host.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const zul = process.env.ZUL ?? join(root, 'build/release/tools/zul/zul');
const site = process.env.SITE ?? join(root, 'build/web/site');
const shots = join(root, 'build/web/screenshots');
const sourcePath = join(root, 'songs/kelvatry.ksong');
const RATE = 44100;
const ROW_FRAMES = 4562;  // the embedded song's
const POSITION_FRAMES = 16 * ROW_FRAMES;
const WAIT_MS = 60000;
const EDITS = 20;

let browser = null;
const work = mkdtempSync(join(tmpdir(), 'kelvatry-studio-'));


// zul render of a song file (null: the embedded song) as interleaved int16.
function zulRender(song, args) {
  const out = execFileSync(zul, ['render', ...(song ? [song] : []), ...args, '--format', 'raw', '-o', '-', '-q'], {
    maxBuffer: 1 << 30,
  });
  return new Int16Array(out.buffer, out.byteOffset, out.length / 2);
}

const place = (frame) => `${Math.floor(frame / POSITION_FRAMES)}:${Math.floor(frame / ROW_FRAMES) % 16}`;

// The frames the worklet has played since the last call: segments of one
// generation and consecutive song frames, { generation, at, frame, frames, data }.
async function takeCaptured(page) {
  const taken = await page.evaluate(() => {
    const segments = window.captured.splice(0);
    return segments.map(({ generation, at, frame, frames, parts }) => {
      const all = new Int16Array(2 * frames);
      let offset = 0;
      for (const part of parts) {
        all.set(part, offset);
        offset += part.length;
      }
      const bytes = new Uint8Array(all.buffer);
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { generation, at, frame, frames, data: btoa(binary) };
    });
  });
  return taken.map((segment) => {
    const bytes = Buffer.from(segment.data, 'base64');
    return { ...segment, data: new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2) };
  });
}

// Waits until the worklet has played `frames` more frames of generation `generation` or later.
async function capturedFrames(page, generation, frames) {
  await page.waitForFunction(
    (g, n) => window.captured.filter((s) => s.generation >= g).reduce((sum, s) => sum + s.frames, 0) >= n,
    { timeout: WAIT_MS, polling: 100 }, generation, frames);
}

// Every segment's frames equal `expected`, a render starting at song frame
// `start` (frames of a loop of `loopFrames` taken modulo it); returns the frames compared.
function assertSegmentsEqual(segments, expected, start, what, loopFrames = Infinity) {
  let compared = 0;
  for (const segment of segments) {
    for (let i = 0; i < segment.frames; ++i) {
      const offset = (segment.frame + i - start) % loopFrames;
      if (2 * offset + 1 >= expected.length) break;
      for (let c = 0; c < 2; ++c) {
        const got = segment.data[2 * i + c];
        const want = expected[2 * offset + c];
        if (got !== want) assert.fail(`${what}: song frame ${segment.frame + i} (${place(segment.frame + i)}), channel ${c}: ${got}, zul gives ${want}`);
      }
      ++compared;
    }
  }
  return compared;
}

const sumFrames = (segments) => segments.reduce((sum, s) => sum + s.frames, 0);

async function openStudio(url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  page.on('console', (message) => message.text().startsWith('the worker') && console.error(message.text()));
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`${url}?capture`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: WAIT_MS });
  await page.evaluate(() => {
    window.captured = [];
    window.switches = [];
    window.heard = [];
    const { transport } = window.kelvatry;
    transport.addEventListener('captured', ({ detail }) => window.captured.push(...detail.segments));
    transport.addEventListener('switch', ({ detail }) => window.switches.push({ ...detail, time: performance.now() }));
    transport.addEventListener('failed', ({ detail }) => console.error(`the worker failed: ${detail}`));
    transport.addEventListener('heard', ({ detail }) => {
      window.heard.push({ generation: detail.generation, at: detail.at, date: detail.date });
      if (window.heard.length > 400) window.heard.splice(0, 200);
    });
  });
  // Every position's state saved: a jump anywhere is at once.
  await page.waitForFunction(() => window.kelvatry.transport.filled, { timeout: WAIT_MS, polling: 200 });
  return page;
}

const lastSwitch = (page) => page.evaluate(() => window.switches.at(-1) ?? null);
async function nextSwitch(page, after) {
  await page.waitForFunction((g) => (window.switches.at(-1)?.generation ?? -1) > g, { timeout: WAIT_MS, polling: 20 }, after);
  return lastSwitch(page);
}

// A click on position 150 of the timeline plays from there as zul render --from.
async function clickPlaysFrom(page) {
  await page.click('[aria-label="position 150"]');
  await page.waitForSelector('body[data-playing="true"]', { timeout: WAIT_MS });
  const start = await lastSwitch(page);
  assert.equal(start.frame, 150 * POSITION_FRAMES);
  await capturedFrames(page, start.generation, 3 * RATE);
  const segments = (await takeCaptured(page)).filter((s) => s.generation === start.generation);
  const expected = zulRender(null, ['--from', '150', '--frames', String(sumFrames(segments))]);
  const compared = assertSegmentsEqual(segments, expected, start.frame, 'played from position 150');
  assert.ok(compared >= 3 * RATE);
  assert.match(await page.$eval('#where', (e) => e.textContent), /^position 15\d\/207 row/);
  console.log(`click on position 150: ${compared} frames equal zul render --from 150`);
  return start;
}

// The source with the first number of a row changed, in a pattern that
// order position `position` or the next plays (of those, the one the song
// plays first the latest, so that the edit keeps the most saved states),
// and that position: { text, at }, or null.
function editAhead(source, song, position) {
  const uses = new Map();  // pattern line -> positions it plays at
  for (const track of song.tracks)
    track.cells.forEach((cell, p) => {
      if (cell.kind !== 'pattern') return;
      if (!uses.has(cell.line)) uses.set(cell.line, []);
      uses.get(cell.line).push(p);
    });
  const candidates = [...uses]
    .map(([line, positions]) => ({ line, first: positions[0], at: positions.find((p) => p === position || p === position + 1) }))
    .filter(({ at }) => at !== undefined)
    .sort((a, b) => b.first - a.first);
  const lines = source.split('\n');
  for (const { line, at } of candidates) {
    for (let l = line; l < line + 20 && l < lines.length; ++l) {
      const row = /^(\s*\d+:\s*)(\d+)\b/.exec(lines[l]);
      if (!row) continue;
      const value = Number(row[2]);
      lines[l] = row[1] + String(value >= 200 ? value - 7 : value + 7) + lines[l].slice(row[0].length);
      return { text: lines.join('\n'), at, first: uses.get(line)[0] };
    }
  }
  return null;
}

// The source replaced in the editor, as a paste would replace it.
async function typeSource(page, text) {
  await page.evaluate((value) => {
    window.editedAt = performance.now();
    window.editedDate = Date.now();
    window.kelvatry.editor.text = value;
  }, text);
}

// Edits while playing late: heard from a row start as the edited source renders there.
async function editWhilePlaying(page) {
  const original = readFileSync(sourcePath, 'utf8');
  const song = await page.evaluate(() => window.kelvatry.state.song);
  const before = await lastSwitch(page);
  const now = await page.evaluate(() => window.heard.at(-1));
  const position = Math.floor((before.frame + (now.at - before.at)) / POSITION_FRAMES);
  const edit = editAhead(original, song, position + 1);
  assert.ok(edit, 'a pattern to edit ahead');
  const edited = edit.text;
  await takeCaptured(page);
  await typeSource(page, edited);
  const after = await nextSwitch(page, before.generation);
  assert.equal(after.frame % ROW_FRAMES, 0, 'the switch falls on a row start');
  // Until the edited pattern has played.
  await capturedFrames(page, after.generation, (edit.at + 1) * POSITION_FRAMES - after.frame);
  const segments = await takeCaptured(page);
  const oldOnes = segments.filter((s) => s.generation === before.generation);
  const newOnes = segments.filter((s) => s.generation === after.generation);
  assert.equal(newOnes[0].at, after.at, 'the new song is heard from the switch exactly');
  assert.equal(oldOnes.at(-1).at + oldOnes.at(-1).frames, after.at, 'the old song up to it');
  const editedPath = join(work, 'edited.ksong');
  writeFileSync(editedPath, edited);
  const frames = sumFrames(newOnes);
  const expected = zulRender(editedPath, ['--from', place(after.frame), '--frames', String(frames)]);
  const compared = assertSegmentsEqual(newOnes, expected, after.frame, 'after the edit');
  const oldStart = oldOnes[0].frame;
  const oldExpected = zulRender(null, ['--from', place(oldStart - (oldStart % ROW_FRAMES)), '--frames', String(sumFrames(oldOnes) + ROW_FRAMES)]);
  assertSegmentsEqual(oldOnes, oldExpected, oldStart - (oldStart % ROW_FRAMES), 'before the edit');
  const unedited = zulRender(null, ['--from', place(after.frame), '--frames', String(frames)]);
  assert.notDeepEqual(unedited, expected, 'the edit changes what is heard');
  console.log(`edit while playing at ${place(after.frame)}: ${compared} frames equal zul render of the edited source from there`);

  // A broken edit: the problem at its line, the song plays on unchanged.
  const broken = edited.replace(/^tempo 580$/m, 'tempo 580 fast');
  await typeSource(page, broken);
  await page.waitForFunction(() => document.body.dataset.broken, { timeout: WAIT_MS });
  const problem = await page.$eval('#message', (m) => m.textContent);
  const line = broken.split('\n').findIndex((l) => l.startsWith('tempo 580 fast')) + 1;
  assert.ok(problem.startsWith(`song.ksong:${line}:`), problem);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal((await lastSwitch(page)).generation, after.generation, 'a broken edit switches nothing');
  await capturedFrames(page, after.generation, RATE);
  const still = (await takeCaptured(page)).filter((s) => s.generation === after.generation);
  const stillExpected = zulRender(editedPath, ['--from', place(after.frame), '--frames', String(still.at(-1).frame + still.at(-1).frames - after.frame)]);
  assertSegmentsEqual(still, stillExpected, after.frame, 'after a broken edit');
  console.log(`a broken edit: "${problem}", the song plays on`);
  return edited;
}

// The time from an edit to its first frame heard, EDITS times: each edit
// changes a pattern that is about to play, as a composer would.
async function measureEdits(page, edited) {
  const song = await page.evaluate(() => window.kelvatry.state.song);
  const times = [];
  const reach = [];  // positions from the edit's first change to where it is heard
  let text = edited;
  for (let n = 0; n < EDITS; ++n) {
    const before = await lastSwitch(page);
    const now = await page.evaluate(() => window.heard.at(-1));
    const position = Math.floor((before.frame + (now.at - before.at)) / POSITION_FRAMES) % 207;
    const edit = editAhead(text, song, (position + 1) % 207) ?? editAhead(text, song, 0);
    text = edit.text;
    reach.push(position - edit.first);
    await typeSource(page, text);
    const after = await nextSwitch(page, before.generation);
    await page.waitForFunction((g, at) => window.heard.some((h) => h.generation >= g && h.at >= at),
                               { timeout: WAIT_MS, polling: 10 }, after.generation, after.at);
    const ms = await page.evaluate((g, at) => {
      const report = window.heard.find((h) => h.generation >= g && h.at >= at);
      return report.date - ((report.at - at) / 44100) * 1000 - window.editedDate;
    }, after.generation, after.at);
    times.push(ms);
  }
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return [(sorted[EDITS / 2 - 1] + sorted[EDITS / 2]) / 2, sorted.at(-1)].map((v) => `${v.toFixed(0)} ms`);
  };
  const slowest = times.indexOf(Math.max(...times));
  const near = times.filter((_, n) => reach[n] <= 2);
  const [heardMedian, heardWorst] = median(times);
  console.log(`edit to new song heard (${EDITS} edits at late positions, the text area's 150 ms pause included; ` +
              `by the worklet's clock, in whole ms): ` +
              `median ${heardMedian}, worst ${heardWorst} ` +
              (reach[slowest] > 0
                ? `(the slowest edit changed a pattern first played ${reach[slowest]} positions before: the states from there were rendered again); `
                : '(the slowest edit changed a pattern not played yet: no state to render again); ') +
              `${near.length} edits changed a pattern first played at most 2 positions before: worst ${Math.max(0, ...near).toFixed(0)} ms heard`);
  await takeCaptured(page);
}

// A drag over positions 160 and 161 loops them; each pass equals zul render --from 160 --to 162.
async function loopRepeats(page) {
  const before = await lastSwitch(page);
  await page.click('[aria-label="position 160"]');
  const jumped = await nextSwitch(page, before.generation);
  // Dragged from position 160 to 161.
  const centre = async (label) => {
    const box = await (await page.$(`[aria-label="${label}"]`)).boundingBox();
    return [box.x + box.width / 2, box.y + box.height / 2];
  };
  await page.mouse.move(...(await centre('position 160')));
  await page.mouse.down();
  await page.mouse.move(...(await centre('position 161')), { steps: 5 });
  await page.mouse.up();
  const looped = await nextSwitch(page, jumped.generation);
  const loopFrames = 2 * POSITION_FRAMES;
  await takeCaptured(page);
  await capturedFrames(page, looped.generation, loopFrames * 2.2);
  const segments = (await takeCaptured(page)).filter((s) => s.generation === looped.generation);
  const edited = join(work, 'edited.ksong');
  const expected = zulRender(edited, ['--from', '160', '--to', '162']);
  const outside = segments.filter((s) => s.frame < 160 * POSITION_FRAMES || s.frame + s.frames > 162 * POSITION_FRAMES);
  if (outside.length > 0) {
    const switches = await page.evaluate(() => window.switches.slice(-5).map(({ generation, at, frame }) => ({ generation, at, frame })));
    assert.fail(`the loop played outside positions 160-161: ${JSON.stringify(outside.map(({ at, frame, frames }) => ({ at, frame, frames })))}; ` +
                `switches ${JSON.stringify(switches)}, jump ${jumped.generation}, loop ${looped.generation}`);
  }
  const compared = assertSegmentsEqual(segments, expected, 160 * POSITION_FRAMES, 'in the loop', loopFrames);
  const wraps = segments.filter((s, i) => i > 0 && s.frame === 160 * POSITION_FRAMES).length;
  assert.ok(wraps >= 2 && compared >= 2 * loopFrames, `the loop came round ${wraps} times`);
  assert.equal(await page.$eval('.loop-text', (e) => e.textContent), 'loop: positions 160 to 161');
  console.log(`loop over positions 160-161: ${wraps} passes, ${compared} frames equal zul render --from 160 --to 162`);
}

// Solo from the graph: the stream from the switch equals zul render --solo.
async function soloFromGraph(page) {
  const looped = await lastSwitch(page);
  await page.click('.timeline-bar button');  // Clear loop
  const cleared = await nextSwitch(page, looped.generation);
  const song = await page.evaluate(() => window.kelvatry.state.song);
  // A module nothing feeds and that only reaches the master: its solo keeps the saved states.
  const fed = new Set(song.routes.map((r) => r.destination));
  const module = song.modules.find((m, k) => !fed.has(k) && song.routes.every((r) => r.source !== k || r.destination === -1)) ?? song.modules[0];
  await page.click(`#graph [aria-label="solo ${module.name}"]`);
  const soloed = await nextSwitch(page, cleared.generation);  // clicked after the clear's switch
  assert.equal(await page.$eval(`#graph [aria-label="solo ${module.name}"]`, (b) => b.getAttribute('aria-pressed')), 'true');
  assert.equal(await page.$eval(`.timeline [aria-label="solo ${module.name}"]`, (b) => b.getAttribute('aria-pressed')), 'true');
  await takeCaptured(page);
  await capturedFrames(page, soloed.generation, 2 * RATE);
  const segments = (await takeCaptured(page)).filter((s) => s.generation === soloed.generation);
  const expected = zulRender(join(work, 'edited.ksong'), ['--solo', module.name, '--from', place(soloed.frame), '--frames', String(sumFrames(segments) + 4 * RATE)]);
  const compared = assertSegmentsEqual(segments, expected, soloed.frame, `solo ${module.name}`);
  console.log(`solo ${module.name} from the graph at ${place(soloed.frame)}: ${compared} frames equal zul render --solo`);
  await page.click(`#graph [aria-label="solo ${module.name}"]`);
}

// The worker's engine rendering the embedded song, against real time.
async function renderSpeed(page) {
  const seconds = await page.evaluate(async () => {
    const url = new URL('kelvatry.js', location.href).href;
    const code = `import { Engine } from '${url}';
      onmessage = async ({ data: wasm }) => {
        const engine = await Engine.create(wasm);
        engine.loadEmbedded();
        engine.render(4096);
        const started = performance.now();
        for (let n = 0; n < 330; ++n) engine.render(4096);
        postMessage((performance.now() - started) / 1000);
      };`;
    const worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })), { type: 'module' });
    const wasm = await WebAssembly.compileStreaming(fetch('kelvatry.wasm'));
    return new Promise((resolve) => {
      worker.onmessage = ({ data }) => resolve(data);
      worker.postMessage(wasm);
    });
  });
  console.log(`the worker's engine: ${((330 * 4096) / 44100 / seconds).toFixed(0)}x real time (30.6 s of the song in ${seconds.toFixed(2)} s)`);
}

async function stopLeavesNothingLit(page) {
  await page.click('#stop');
  await page.waitForSelector('body[data-transport="stopped"]', { timeout: WAIT_MS });
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await page.$eval('#where', (e) => e.textContent), 'position 0/207 row 00');
  assert.equal(await page.$$eval('.timeline .playing', (e) => e.length), 0);
  assert.deepEqual(await page.$$eval('.level-text', (e) => e.map((t) => t.textContent)), ['peak -∞ rms -∞ dBFS', 'peak -∞ rms -∞ dBFS']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'play', 'focus stays on the transport');
  console.log('stop: no position, timeline mark or meter left lit; focus on Play');
}

// A Sampler that plays a key it has no sound for: the page warns as zul does.
async function missingSoundWarned(page) {
  const kit = 'tempo 580\nmodule drums Sampler\n  initial 0\n  pattern\n' +
    Array.from({ length: 16 }, (_, r) => `    ${r}: ${r === 0 ? 1 : '.'}\n`).join('') +
    'route drums -> master\ntrack t drums\norder\n0: 0\n';
  const path = join(work, 'kit.ksong');
  writeFileSync(path, kit);
  const warned = spawnSync(zul, ['render', path, '--frames', '100', '-o', join(work, 'kit.wav'), '-q'], { encoding: 'utf8' });
  const warning = warned.stderr.trim();
  assert.match(warning, /^warning: .*no sound for key 1/);
  await typeSource(page, kit);
  await page.waitForFunction((w) => document.getElementById('message').textContent.includes(w), { timeout: WAIT_MS }, warning);
  console.log(`a Sampler without its sound: "${warning}"`);
}

// A song written from nothing: the empty text, comments alone and a tempo
// alone are songs without positions, opened and heard as silence; the song
// that follows them plays again.
async function songsWithoutPositions(page) {
  const errors = [];
  const onError = (error) => errors.push(error.message);
  page.on('pageerror', onError);
  await page.click('#play');
  const shown = () => page.evaluate(() => ({
    message: document.getElementById('message').textContent,
    song: document.getElementById('song').textContent,
    time: document.getElementById('time').textContent,
  }));
  const typed = async (text) => {
    const edits = await page.evaluate(() => Number(document.body.dataset.edits ?? 0));
    await typeSource(page, text);
    try {
      await page.waitForFunction((n) => Number(document.body.dataset.edits) > n, { timeout: WAIT_MS }, edits);
    } catch {
      assert.fail(`${JSON.stringify(text)} was not opened: "${(await shown()).message}"`);
    }
  };
  for (const text of ['', '# a song to come\n', 'tempo 580\n']) {
    await typed(text);
    await new Promise((resolve) => setTimeout(resolve, 500));  // played a while
    const { message, song, time } = await shown();
    assert.equal(message, `${song} loaded.`, JSON.stringify(text));
    assert.equal(time, '0:00.0 / 0:00.0', JSON.stringify(text));
  }
  await typed(readFileSync(sourcePath, 'utf8'));
  await page.waitForFunction(() => !document.getElementById('time').textContent.startsWith('0:00.0'), { timeout: WAIT_MS });
  const after = await shown();
  assert.equal(after.message, `${after.song} loaded.`);
  assert.deepEqual(errors, []);
  page.off('pageerror', onError);
  console.log(`songs without positions: "${after.song} loaded.", silence, then the song plays on (${after.time})`);
}

// An engine that does not load: a sentence, and no button that does nothing.
async function engineMissing(url) {
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (request) =>
    request.url().endsWith('.wasm') ? request.respond({ status: 404, body: 'gone' }) : request.continue());
  await page.goto(url);
  await page.waitForSelector('body[data-ready="failed"]', { timeout: WAIT_MS });
  const message = await page.$eval('#message', (m) => m.textContent);
  assert.match(message, /^The song engine did not load \(kelvatry\.wasm: 404 .*\), so this page cannot play\./);
  assert.equal(await page.$eval('.controls', (c) => c.hidden), true);
  console.log(`without its engine: "${message}", no transport buttons`);
  await page.close();
}

// The position playing, once the strip has moved to it, is in view beside
// the lane names and not under them.
async function playingColumnInView(page) {
  const playing = await page.$eval('.timeline .position.playing', (b) => Number(b.textContent));
  await page.$eval('.timeline-scroll', (s) => (s.scrollLeft = 0));
  await page.waitForFunction((p) => Number(document.querySelector('.timeline .position.playing')?.textContent) !== p,
                             { timeout: WAIT_MS }, playing);
  const { button, names, strip } = await page.evaluate(() => {
    const box = (element) => element.getBoundingClientRect().toJSON();
    return {
      button: box(document.querySelector('.timeline .position.playing')),
      names: box(document.querySelector('.timeline .lane-name')),
      strip: box(document.querySelector('.timeline-scroll')),
    };
  });
  assert.ok(button.left >= names.right && button.right <= strip.right,
            `the playing position (${button.left}-${button.right} px) is not in view beside the names (to ${names.right} px, strip to ${strip.right} px)`);
  console.log(`${Math.round(strip.width)} px wide: the playing position is in view beside the lane names`);
}

// The module graph's route labels: each beside its own arrow, none over another.
async function graphLabelsApart(page) {
  const labels = await page.$$eval('.route-label', (all) =>
    all.map((label) => ({ text: label.textContent, ...label.getBoundingClientRect().toJSON() })));
  assert.ok(labels.length > 0, 'route labels');
  const over = [];
  labels.forEach((a, i) => labels.slice(i + 1).forEach((b) => {
    if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) over.push(`"${a.text}" and "${b.text}"`);
  }));
  assert.deepEqual(over, [], 'route labels over each other');
  console.log(`module graph: ${labels.length} route labels, none over another`);
}

async function narrow(page) {
  for (const width of [360, 320]) {
    await page.setViewport({ width, height: 800 });
    const sideways = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(sideways <= 0, `${width} px: the page scrolls sideways by ${sideways} px`);
  }
  console.log('360 and 320 px: no sideways scroll');
}

mkdirSync(shots, { recursive: true });
await runInBrowser({
  name: 'studio test', site, seconds: 420, args: ['--autoplay-policy=no-user-gesture-required'], protocolTimeout: 120000,
  onEnd: () => rmSync(work, { recursive: true, force: true }),
}, async (host) => {
  browser = host.browser;
  const url = host.url;

  const page = await openStudio(url);
  await graphLabelsApart(page);
  await renderSpeed(page);
  await clickPlaysFrom(page);
  const edited = await editWhilePlaying(page);
  await page.screenshot({ path: join(shots, 'studio-1280x800.png') });
  await page.screenshot({ path: join(shots, 'studio-1280x800-full.png'), fullPage: true });
  await page.evaluate(() => window.kelvatry.transport.worstBlock());  // from here on
  await measureEdits(page, edited);
  const worst = await page.evaluate(() => window.kelvatry.transport.worstBlock());
  console.log(`the worklet's worst process() while editing with the views drawing: ${worst.worstMs.toFixed(2)} ms ` +
              `(a block lasts 2.90 ms; timed with ${worst.timer}), ${worst.underruns} underruns`);
  writeFileSync(join(work, 'edited.ksong'), await page.evaluate(() => window.kelvatry.editor.text));
  await loopRepeats(page);
  await soloFromGraph(page);
  await page.setViewport({ width: 390, height: 844 });
  await new Promise((resolve) => setTimeout(resolve, 500));
  await page.evaluate(() => window.scrollTo(0, 0));
  await playingColumnInView(page);
  await page.screenshot({ path: join(shots, 'studio-390x844.png') });
  await page.screenshot({ path: join(shots, 'studio-390x844-full.png'), fullPage: true });
  await page.setViewport({ width: 1280, height: 800 });
  await stopLeavesNothingLit(page);
  await narrow(page);
  await missingSoundWarned(page);
  await songsWithoutPositions(page);
  await engineMissing(url);
  console.log(`screenshots: ${shots}`);
});
