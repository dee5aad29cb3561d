// The page's song source editor and downloads in a real browser (Debian's
// chromium, headless, driven by puppeteer-core). Checks:
// - the editor opens with the embedded song's source; a broken value shows
//   zul build's message at its line;
// - completion of a column name and a hover on a row's value show what zul
//   describe says of the column, and the hover the value of that byte as
//   zul describe's examples give it;
// - a reload brings the edited source back (the .ksong download equals it);
// - the .zul download equals zul build of it, the .wav equals zul render of
//   it, and the stems .zip of an example song holds zul render --stems' files;
// - a module type's recipe from the menu; a sound dropped on the page plays
//   in the sample line that names it, as zul plays the file, after a reload
//   too.
// Every wait is bounded; the browser and the server end however the test ends.
//   ZUL and SITE as in tests/web/run.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runInBrowser } from './page_host.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const zul = process.env.ZUL ?? join(root, 'build/release/tools/zul/zul');
const site = process.env.SITE ?? join(root, 'build/web/site');
const WAIT_MS = 20000;
const RENDER_WAIT_MS = 120000;

let browser = null;
const work = mkdtempSync(join(tmpdir(), 'kelvatry-studio-'));


async function ready(page) {
  await page.waitForSelector('body[data-ready="true"] #editor .cm-content', { timeout: WAIT_MS });
}

const zulText = (args) => execFileSync(zul, args, { encoding: 'utf8' });

// Scrolls the editor until a line holding `lineText` shows, and returns the
// middle of `word` in it (its first occurrence after the start of lineText).
async function wordOnScreen(page, lineText, word) {
  const box = await page.evaluate(async (lineText, word) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const scroller = document.querySelector('#editor .cm-scroller');
    scroller.scrollIntoView({ block: 'center' });
    scroller.scrollTop = 0;
    for (let tries = 0; tries < 300; ++tries) {
      await frame();
      const line = [...scroller.querySelectorAll('.cm-line')].find((l) => l.textContent.includes(lineText));
      if (line) {
        line.scrollIntoView({ block: 'center' });
        await frame();
        let at = line.textContent.indexOf(lineText) + lineText.indexOf(word);
        const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          if (at < node.length) {
            const range = document.createRange();
            range.setStart(node, at);
            range.setEnd(node, Math.min(node.length, at + word.length));
            const r = range.getBoundingClientRect();
            return { x: r.x + r.width / 2, y: r.y + r.height / 2, left: r.x };
          }
          at -= node.length;
        }
      }
      scroller.scrollTop += scroller.clientHeight / 2;
    }
    return null;
  }, lineText, word);
  assert.ok(box, `the editor shows a line with "${lineText}"`);
  return box;
}

// Selects `word` (a click at its start, then shift and the arrow) and types
// `replacement` over it.
async function retype(page, lineText, word, replacement) {
  await noHover(page);
  const { left, y } = await wordOnScreen(page, lineText, word);
  await page.mouse.click(left + 1, y);
  await page.keyboard.down('Shift');
  for (let i = 0; i < word.length; ++i) await page.keyboard.press('ArrowRight');
  await page.keyboard.up('Shift');
  await page.keyboard.type(replacement);
}

async function statusText(page) {
  return page.$eval('#editor .editor-status', (s) => s.textContent);
}

// Waits until the status under the editor says `text`.
async function statusSays(page, text) {
  try {
    await page.waitForFunction((t) => document.querySelector('#editor .editor-status').textContent === t,
                               { timeout: WAIT_MS }, text);
  } catch {
    assert.equal(await statusText(page), text, 'the status under the editor');
  }
}

// A broken value: zul build's message, placed at its line.
async function brokenValueIsShown(page, original) {
  await retype(page, '0: 140  75   8 | E-5', 'E-5', 'H-5');
  const broken = original.replace('0: 140  75   8 | E-5', '0: 140  75   8 | H-5');
  const file = join(work, 'song.ksong');
  writeFileSync(file, broken);
  let expected = '';
  try {
    execFileSync(zul, ['build', file, '-o', join(work, 'broken.zul')], { stdio: 'pipe' });
  } catch (error) {
    expected = String(error.stderr).trim().replace(`${work}/`, '');
  }
  assert.match(expected, /^song\.ksong:\d+:\d+: /);
  await statusSays(page, expected);
  const line = Number(expected.split(':')[1]);
  const marked = await page.$$eval('#editor .cm-line', (lines) =>
    lines.filter((l) => l.querySelector('.cm-lintRange-error')).map((l) => l.textContent));
  assert.deepEqual(marked, [broken.split('\n')[line - 1]]);
  // Typing slowly makes several steps of history: undo them all.
  for (let undone = 0; undone < 3; ++undone) {
    const before = await statusText(page);
    if (before === '') break;
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    await page.waitForFunction((t) => document.querySelector('#editor .editor-status').textContent !== t,
                               { timeout: 3000 }, before).catch(() => {});
  }
  await statusSays(page, '');
  console.log(`a broken value: "${expected}" at its line, gone on undo`);
}

async function completionShowsDescribe(page) {
  await noHover(page);
  const { x, y } = await wordOnScreen(page, 'columns vol cut res note', 'note');
  await page.mouse.click(x, y);
  await page.keyboard.press('End');
  await page.keyboard.type(' cu');
  const expected = zulText(['describe', 'Generator.cut']);
  await page.waitForFunction((text) => document.querySelector('.cm-tooltip-autocomplete li[aria-selected]')?.textContent === 'cut' &&
                                       document.querySelector('.cm-completionInfo')?.textContent === text,
                             { timeout: WAIT_MS }, expected).catch(() => {});
  assert.equal(await page.$eval('.cm-tooltip-autocomplete li[aria-selected]', (li) => li.textContent), 'cut');
  assert.equal(await page.$eval('.cm-completionInfo', (i) => i.textContent), expected);
  await page.keyboard.press('Escape');
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Backspace');
  console.log('completion of a column: cut, with zul describe Generator.cut');
}

// The mouse away from the editor, and its hover gone.
async function noHover(page) {
  await page.mouse.move(0, 0);
  await page.waitForFunction(() => !document.querySelector('.cm-tooltip-hover'), { timeout: WAIT_MS });
}

// Hovers over `word` on the line and returns the tooltip's text.
async function hover(page, lineText, word) {
  await noHover(page);
  const { x, y } = await wordOnScreen(page, lineText, word);
  await page.mouse.move(x, y);
  await page.waitForSelector('.cm-tooltip-hover .cm-describe', { timeout: WAIT_MS });
  return page.$eval('.cm-tooltip-hover .cm-describe', (d) => d.textContent);
}

// The value zul describe's examples give byte `byte` ("127 -> 0.498039246").
function exampleOf(described, byte) {
  const examples = described.split('\n').find((l) => l.startsWith('  examples: '));
  return examples.slice(12).split(/[,;] (?=\d+ ->)/).find((e) => e.startsWith(`${byte} ->`));
}

async function hoverShowsDescribe(page) {
  await retype(page, '0: 140  75   8 | E-5', '140', '127');
  const vol = zulText(['describe', 'Generator.vol']);
  const unit = /^ {2}unit: +(.*)$/m.exec(vol)[1];
  assert.equal(await hover(page, '0: 127  75   8 | E-5', '127'), `${vol}  here:     ${exampleOf(vol, 127)} ${unit}\n`);
  await retype(page, '0: 127  75   8 | E-5', 'E-5', 'A-4');
  const note = zulText(['describe', 'Generator.note']);
  assert.equal(await hover(page, '0: 127  75   8 | A-4', 'A-4'), `${note}  here:     ${exampleOf(note, 74)}\n`);
  console.log('hovers on a vol and a note: zul describe of the column and the byte\'s value in its unit');
}

// A sound dropped on the page plays in the Sampler line that names it, and
// is still there after a reload: the Sampler's recipe with a sample line
// renders as zul renders it with the file beside the source.
async function soundIsKept(page) {
  const sound = Buffer.alloc(44 + 2 * 3000);
  sound.write('RIFF', 0);
  sound.writeUInt32LE(sound.length - 8, 4);
  sound.write('WAVEfmt ', 8);
  for (const [at, size, value] of [[16, 4, 16], [20, 2, 1], [22, 2, 1], [24, 4, 44100], [28, 4, 88200], [32, 2, 2], [34, 2, 16]])
    sound[size === 4 ? 'writeUInt32LE' : 'writeUInt16LE'](value, at);
  sound.write('data', 36);
  sound.writeUInt32LE(2 * 3000, 40);
  for (let i = 0; i < 3000; ++i) sound.writeInt16LE(Math.round(20000 * Math.sin(i / 5) * (1 - i / 3000)), 44 + 2 * i);
  writeFileSync(join(work, 'downloads', 'hit.wav'), sound);  // beside the source zul renders
  await page.evaluate((content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(content)], 'hit.wav'));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [...sound]);

  await page.select('#source-tools select', 'recipe:Sampler');
  await noHover(page);
  await page.waitForFunction(() => [...document.querySelectorAll('#editor .cm-line')].some((l) => l.textContent === 'module drums Sampler'),
                             { timeout: WAIT_MS });
  const { x, y } = await wordOnScreen(page, 'module drums Sampler', 'Sampler');
  await page.mouse.click(x, y);
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.sendCharacter('  sample 1 "hit.wav"');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await statusSays(page, '');
  const source = await download(page, '.ksong', 'song.ksong');
  assert.match(readFileSync(source, 'utf8'), /module drums Sampler\n {2}sample 1 "hit\.wav"\n/);
  execFileSync(zul, ['render', source, '-o', join(work, 'sampler.wav'), '-q']);
  const expected = readFileSync(join(work, 'sampler.wav'));
  assert.ok(expected.subarray(44).some((byte) => byte !== 0), 'the sound sounds');
  assert.ok(readFileSync(await download(page, '.wav', 'song.wav')).equals(expected), 'the .wav with the sound');
  await page.reload();
  await ready(page);
  assert.ok(readFileSync(await download(page, '.wav', 'song.wav')).equals(expected), 'the .wav after a reload');
  console.log('a dropped sound plays in the Sampler line that names it, as zul plays the file, and is kept');
}

async function download(page, label, name) {
  const path = join(work, 'downloads', name);
  rmSync(path, { force: true });
  await page.$$eval('#source-tools .downloads button', (buttons, label) => buttons.find((b) => b.textContent === label).click(), label);
  const started = Date.now();
  while (!existsSync(path) || readdirSync(join(work, 'downloads')).some((f) => f.endsWith('.crdownload'))) {
    if (Date.now() - started > RENDER_WAIT_MS) throw new Error(`${name} was not downloaded`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return path;
}

await runInBrowser({
  name: 'editor test', site, seconds: 280, protocolTimeout: 120000,
  onEnd: () => rmSync(work, { recursive: true, force: true }),
}, async (host) => {
  browser = host.browser;
  const url = host.url;

  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: join(work, 'downloads') });

  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  page.on('console', (message) => message.type() === 'error' && console.error(`page console: ${message.text()}`));
  await page.goto(url);
  await ready(page);
  const original = readFileSync(join(root, 'songs/kelvatry.ksong'), 'utf8');
  assert.equal(await statusText(page), '');
  // The highlighter parses as time allows.
  await page.waitForSelector('#editor .tok-keyword', { timeout: WAIT_MS });

  // Escape, then Tab, leaves the editor for the next control.
  await page.focus('#editor .cm-content');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.getElementById('editor').contains(document.activeElement)), false);

  await brokenValueIsShown(page, original);
  await completionShowsDescribe(page);
  await hoverShowsDescribe(page);
  const edited = original.replace('0: 140  75   8 | E-5', '0: 127  75   8 | A-4');

  // The source is kept as it is typed.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.reload();
  await ready(page);
  const source = await download(page, '.ksong', 'song.ksong');
  assert.equal(readFileSync(source, 'utf8'), edited);
  console.log('a reload brings the edited source back');

  const image = await download(page, '.zul', 'song.zul');
  execFileSync(zul, ['build', source, '-o', join(work, 'expected.zul')]);
  assert.ok(readFileSync(image).equals(readFileSync(join(work, 'expected.zul'))), 'the .zul equals zul build');

  let started = Date.now();
  const wav = await download(page, '.wav', 'song.wav');
  const wavSeconds = (Date.now() - started) / 1000;
  execFileSync(zul, ['render', source, '-o', join(work, 'expected.wav'), '-q']);
  assert.ok(readFileSync(wav).equals(readFileSync(join(work, 'expected.wav'))), 'the .wav equals zul render');
  const songSeconds = (readFileSync(wav).length - 44) / 4 / 44100;
  console.log(`the .zul equals zul build, the .wav zul render; the worker rendered ${songSeconds.toFixed(1)} s ` +
              `in ${wavSeconds.toFixed(1)} s (${(songSeconds / wavSeconds).toFixed(0)}x real time, download included)`);

  // An example song from the menu, and its stems.
  await page.select('#source-tools select', 'song:small-hours.ksong');
  const example = readFileSync(join(root, 'songs/examples/small-hours.ksong'), 'utf8');
  // The menu fetches the song: until then the editor holds the one before.
  for (let tries = 0; readFileSync(await download(page, '.ksong', 'song.ksong'), 'utf8') !== example; ++tries) {
    assert.ok(tries < 40, 'the example song reaches the editor');
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  const zip = await download(page, 'stems .zip', 'song-stems.zip');
  const expectedStems = join(work, 'expected-stems');
  execFileSync(zul, ['render', join(root, 'songs/examples/small-hours.ksong'), '-o', join(work, 'small.wav'), '-q',
                     '--stems', expectedStems]);
  const unzipped = join(work, 'unzipped');
  execFileSync('python3', ['-m', 'zipfile', '-e', zip, unzipped]);
  const names = readdirSync(expectedStems).sort();
  assert.deepEqual(readdirSync(unzipped).sort(), names);
  for (const name of names)
    assert.ok(readFileSync(join(unzipped, name)).equals(readFileSync(join(expectedStems, name))), `stem ${name}`);
  console.log(`the stems .zip of small-hours.ksong holds zul render --stems' ${names.length} files, byte for byte`);

  // A module type's recipe, as zul describe --markdown gives it as a song, builds.
  await page.select('#source-tools select', 'recipe:Chorus');
  const markdown = zulText(['describe', '--markdown']);
  const chorus = markdown.slice(markdown.indexOf('## 6 Chorus'));
  const recipe = chorus.slice(chorus.indexOf('```\n') + 4, chorus.indexOf('```\n', chorus.indexOf('```\n') + 4));
  for (let tries = 0; readFileSync(await download(page, '.ksong', 'song.ksong'), 'utf8') !== recipe; ++tries)
    assert.ok(tries < 40, 'the recipe reaches the editor');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal(await statusText(page), '');
  console.log('the Chorus recipe from the menu: zul describe --markdown\'s song, and it builds');

  await soundIsKept(page);
});
