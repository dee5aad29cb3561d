// The page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, the page served by Python's static server as scripts/web
// serves it. Checks:
// - Play starts the context and the position advances; a broken file is
//   refused with zul check's sentence while the song plays on; a valid image,
//   and then song source, dropped on the page replaces the song; Stop stops;
// - a browser that will not run at 44,100 Hz gets a message, not a wrong pitch.
// (What the worklet plays is compared with zul render in studio_test.mjs.)
// Prints the CPU the playing browser takes,
// and leaves a screenshot in build/web/screenshot.png. Every wait is bounded
// and the browser and the server are ended however the test ends.
//   ZUL, SITE and IMAGES as in tests/web/run.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runInBrowser } from './page_host.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const zul = process.env.ZUL ?? join(root, 'build/release/tools/zul/zul');
const site = process.env.SITE ?? join(root, 'build/web/site');
const images = process.env.IMAGES ?? join(root, 'build/web/test-images');
const screenshot = join(root, 'build/web/screenshot.png');
const WAIT_MS = 20000;

let browser = null;


// A page of the browser; in `context`, a context of its own (another visitor,
// with nothing kept from the other pages).
async function openPage(url, beforeLoad, context = browser) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: WAIT_MS });
  return page;
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// Seconds of CPU (user + system) used so far by the browser and all its children.
function browserCpuSeconds(pid) {
  const parents = new Map();
  const cpu = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;  // ended meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    cpu.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  const inBrowser = (p) => {
    for (let q = p; q > 1; q = parents.get(q) ?? 0) if (q === pid) return true;
    return false;
  };
  let ticks = 0;
  for (const [p, t] of cpu) if (inBrowser(p)) ticks += t;
  return ticks / 100;  // USER_HZ
}

// The browser's CPU time over `milliseconds` as a share of one core.
async function browserCpuShare(milliseconds) {
  const pid = browser.process().pid;
  const before = browserCpuSeconds(pid);
  await new Promise((resolve) => setTimeout(resolve, milliseconds));
  return (browserCpuSeconds(pid) - before) / (milliseconds / 1000);
}

// Waits until the shown time differs from `before`.
async function positionAdvancesFrom(page, before) {
  await page.waitForFunction((old) => document.getElementById('time').textContent !== old, { timeout: WAIT_MS }, before);
}

async function playRefuseDropStop(page) {
  const firstSong = await text(page, '#song');
  const idleShare = await browserCpuShare(5000);
  await page.click('#play');
  await page.waitForSelector('body[data-audio="running"][data-playing="true"]', { timeout: WAIT_MS });
  await positionAdvancesFrom(page, '0:00.0 / ' + (await text(page, '#time')).split(' / ')[1]);
  console.log(`playing: ${await text(page, '#time')}  ${await text(page, '#where')}`);

  // About the CPU a playing tab takes: the whole browser, idle and playing.
  const playingShare = await browserCpuShare(5000);
  console.log(`CPU of headless chromium (all processes), share of one core over 5 s: ` +
              `${(100 * idleShare).toFixed(1)}% idle, ${(100 * playingShare).toFixed(1)}% playing`);

  // A broken file through the picker: zul check's sentence, and the song plays on.
  const broken = join(images, readdirSync(images).find((n) => n.startsWith('broken-')));
  const check = spawnSync(zul, ['check', broken], { encoding: 'utf8' });
  const sentence = check.stderr.trim().slice(broken.length + 2);
  assert.ok(sentence.length > 0);
  const input = await page.$('#file');
  await input.uploadFile(broken);
  await page.waitForFunction(() => document.getElementById('message').textContent !== '', { timeout: WAIT_MS });
  assert.equal(await text(page, '#message'), `${basename(broken)}: ${sentence}`);
  assert.equal(await page.$eval('#message', (m) => m.classList.contains('problem')), true);
  assert.equal(await text(page, '#song'), firstSong);
  await positionAdvancesFrom(page, await text(page, '#time'));
  await page.screenshot({ path: screenshot });

  // A valid image dropped on the drop zone replaces the song, and so does song source.
  const valid = readdirSync(images).find((n) => n.startsWith('valid-'));
  const source = join(root, 'songs/examples/small-hours.ksong');
  for (const [name, path] of [[valid, join(images, valid)], [basename(source), source]]) {
    await dropFile(page, name, readFileSync(path));
    await page.waitForFunction((n) => document.getElementById('song').textContent === n, { timeout: WAIT_MS }, name);
    assert.equal(await text(page, '#message'), `${name} loaded.`);
  }

  await page.click('#stop');
  await page.waitForSelector('body[data-audio="suspended"][data-playing="false"]', { timeout: WAIT_MS });
  console.log('play, refuse a broken file, drop a valid image and song source, stop: as expected');
}

// Drops a file with these bytes on the page's drop zone.
async function dropFile(page, name, bytes) {
  await page.evaluate(
    (fileName, content) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(content)], fileName));
      const drop = document.getElementById('drop');
      drop.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    },
    name,
    [...bytes],
  );
}

async function wrongRateIsRefused(url) {
  // A browser that offers only 48,000 Hz, on a first visit: the source the
  // first page kept would build meanwhile and say so. The message outlasts
  // the editor's first build, which changes nothing that is heard.
  const visitor = await browser.createBrowserContext();
  const page = await openPage(url, () => {
    const Real = AudioContext;
    window.AudioContext = class extends Real {
      constructor(options) {
        super({ ...options, sampleRate: 48000 });
      }
    };
  }, visitor);
  await page.click('#play');
  await page.waitForFunction(() => document.getElementById('message').textContent !== '', { timeout: WAIT_MS });
  await page.waitForSelector('body[data-builds]', { timeout: WAIT_MS });
  const message = await text(page, '#message');
  assert.match(message, /refused to play at 44,100 Hz \(it offered 48000 Hz\)/);
  assert.equal(await page.$eval('#play', (b) => b.disabled), false);
  console.log(`at another rate: "${message}"`);
  await visitor.close();
}

await runInBrowser({ name: 'browser test', site, seconds: 240 }, async (host) => {
  browser = host.browser;
  const url = host.url;

  const page = await openPage(url);
  assert.equal(await text(page, '#caption'), 'Kelvatry');
  assert.equal(
    await text(page, '#credits'),
    'Created by\n        Tessamir\n\nGenerators and effects made by\n        Brovalk',
  );
  await playRefuseDropStop(page);
  await wrongRateIsRefused(url);
  console.log(`screenshot: ${screenshot}`);
});
