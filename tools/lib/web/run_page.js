// Serves a web build of the demo, or shows it in headless Chromium or
// Firefox (BROWSER=firefox, under an X display).
//   node run_page.js serve DIR [--open]        serve until interrupted; --open
//       shows the page in the browser BROWSER names (chromium or firefox),
//       else in the default browser (Chromium as root), and says which, or
//       why it could not
//   node run_page.js shot DIR SECONDS PNG      run it SECONDS after its first
//       frame, save the page's 800 x 600 top-left as PNG, press Escape and
//       report the exit code the page shows (exit status 0 only for code 0)
'use strict';
const path = require('path');
const { serve, launch, openPage, pictureBox, waitFor } = require('./browser.js');

async function shot(dir, seconds, png) {
  const { server, port } = await serve(dir);
  const url = `http://127.0.0.1:${port}/`;
  console.log(`Serving ${dir} at ${url}`);
  const session = await launch();
  const { browser, close } = session;
  console.log(`Browser: ${session.name}`);
  try {
    const { page, console: messages } = await openPage(browser, url);
    await waitFor(page, () => Module.framesPresented > 0 || Module.exitCode !== undefined, 60000);
    const loaded = await page.evaluate(() => ({ first: Module.firstFrameAt, exit: Module.exitCode }));
    if (loaded.exit !== undefined) throw new Error(`the program ended before its first frame (${loaded.exit})`);
    console.log(`First frame ${Math.round(loaded.first)} ms after the page started loading.`);
    await new Promise(resolve => setTimeout(resolve, seconds * 1000));
    const box = await pictureBox(page);
    if (!box) throw new Error('the page shows no picture');
    await page.screenshot({ path: png, clip: box });
    console.log(`Screenshot: ${path.resolve(png)}`);
    await page.keyboard.press('Escape');
    await waitFor(page, () => Module.exitCode !== undefined, 10000).catch(() => {});
    const code = await page.evaluate(() => Module.exitCode);
    const status = await page.$eval('#status', element => element.textContent);
    console.log(`Page after Escape: ${status}`);
    const errors = messages.filter(text => /error|FAILED/i.test(text));
    if (errors.length) console.log('Console:\n  ' + errors.join('\n  '));
    await close();
    const complaints = session.complaints(`http://127.0.0.1:${port}`);
    if (complaints.length) console.log(`${session.name} complained:\n  ` + complaints.join('\n  '));
    return code === 0 ? 0 : 1;
  } finally {
    await close();
    server.close();
  }
}

// Opens `url` in the browser BROWSER names, else in the default browser, and
// says what it did: which program, and why it failed if it ends in failure.
// Chromium refuses to run as root without --no-sandbox, and a default
// browser may be Chromium, so as root Chromium is used, with that flag.
function open(url) {
  const named = { chromium: process.env.CHROMIUM || 'chromium', firefox: process.env.FIREFOX || 'firefox-esr' };
  const root = process.getuid && process.getuid() === 0;
  let which = named[process.env.BROWSER] ? process.env.BROWSER : null;
  let note = '';
  if (!which && root) {
    which = 'chromium';
    note = ' (as root, instead of the default browser, which may be Chromium and refuse to start; BROWSER=firefox for Firefox ESR)';
  }
  const program = which ? named[which] : 'xdg-open';
  const args = which === 'chromium' && root ? ['--no-sandbox', url] : [url];
  if (which === 'chromium' && root) note += ' with --no-sandbox, since it runs as root';
  const child = require('child_process').spawn(program, args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  console.log(`Opening ${url} in ${program}${note}.`);
  // The browser's last words, for when it ends in failure.
  let said = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', chunk => { said = (said + chunk).slice(-2000); });
  const tell = reason => console.log(`Could not open the page in ${program}: ${reason}. Open ${url} by hand; serving goes on.`);
  child.on('error', error => tell(error.message));
  child.on('exit', (code, signal) => {
    if (code === 0) return;
    const last = said.trim().split('\n').filter(Boolean).pop();
    tell(`it ended with ${signal || `status ${code}`}${last ? `: ${last.trim()}` : ''}`);
  });
}

async function main() {
  const [command, dir, ...rest] = process.argv.slice(2);
  if (command === 'serve' && dir) {
    const { port } = await serve(dir);
    const url = `http://127.0.0.1:${port}/`;
    console.log(`Serving ${dir} at ${url} (Ctrl-C stops)`);
    if (rest.includes('--open')) open(url);
    return;
  }
  if (command === 'shot' && dir && rest.length === 2) {
    process.exitCode = await shot(dir, Number(rest[0]), rest[1]);
    return;
  }
  console.error('usage: run_page.js serve DIR | shot DIR SECONDS PNG');
  process.exitCode = 2;
}

main().catch(error => {
  console.error(error.message || error);
  process.exitCode = 1;
});
