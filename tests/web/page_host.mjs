// What the page's tests in Chromium share: the site served by Python's static
// server on a free port, as scripts/web serves it, and Debian's chromium,
// headless, driven by puppeteer-core.
//
//   await runInBrowser({ name, site, seconds, args, protocolTimeout, onEnd }, async ({ url, browser }) => ...)
//
// Runs the test with the page's address and the browser, and ends the browser
// and the server however it ends, and within `seconds` whatever happens (then
// onEnd). A failure is printed with "FAIL:" and sets the exit code.
import { spawn } from 'node:child_process';
import puppeteer from 'puppeteer-core';

// Resolves to the address of the server once it says its port.
function serve(server) {
  return new Promise((resolve, reject) => {
    server.once('exit', (code) => reject(new Error(`the server exited (${code})`)));
    server.stdout.on('data', (text) => {
      const port = /port (\d+)/.exec(String(text));
      if (port) resolve(`http://127.0.0.1:${port[1]}/`);
    });
  });
}

export async function runInBrowser({ name, site, seconds, args = [], protocolTimeout = 60000, onEnd = () => {} }, test) {
  let server = null;
  let browser = null;
  const end = async () => {
    if (browser) await browser.close().catch(() => browser.process()?.kill('SIGKILL'));
    if (server) server.kill();
    onEnd();
  };
  const deadline = setTimeout(async () => {
    console.error(`FAIL: the ${name} took longer than ${seconds} s`);
    await end();
    process.exit(1);
  }, seconds * 1000);
  try {
    server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    const url = await serve(server);
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--mute-audio', ...args],
      protocolTimeout,
    });
    await test({ url, browser });
  } catch (error) {
    console.error(`FAIL: ${error.stack ?? error}`);
    process.exitCode = 1;
  } finally {
    clearTimeout(deadline);
    await end();
  }
}
