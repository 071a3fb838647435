// Serves a web build of the demo, or shows it in headless Chromium or
// Firefox (BROWSER=firefox, under an X display).
//   node run_page.js serve DIR [--open]        serve until interrupted; --open
//       shows the page in the browser BROWSER names (chromium or firefox),
//       else in the default browser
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

async function main() {
  const [command, dir, ...rest] = process.argv.slice(2);
  if (command === 'serve' && dir) {
    const { port } = await serve(dir);
    const url = `http://127.0.0.1:${port}/`;
    console.log(`Serving ${dir} at ${url} (Ctrl-C stops)`);
    if (rest.includes('--open')) {
      const named = { chromium: process.env.CHROMIUM || 'chromium', firefox: process.env.FIREFOX || 'firefox-esr' };
      const [program, args] = named[process.env.BROWSER] ? [named[process.env.BROWSER], [url]] : ['xdg-open', [url]];
      require('child_process').spawn(program, args, { stdio: 'ignore', detached: true }).unref();
    }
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
