// Measures the page in headless Chromium: time from the start of loading to
// the first presented frame, and frames presented per second over a window,
// for each way the message loop can give the browser its turn.
//   node bench_page.js BUILD_DIR [SECONDS [TURN...]]   TURN: default frame message timer
'use strict';
const path = require('path');
const { serve, launch, openPage, waitFor } = require('./browser.js');

async function measure(browser, port, turn, seconds) {
  const query = turn === 'default' ? '' : `?turn=${turn}`;
  const { page } = await openPage(browser, `http://127.0.0.1:${port}/${query}`);
  await waitFor(page, () => Module.framesPresented > 0, 120000);
  const first = await page.evaluate(() => Module.firstFrameAt);
  // Start-up frames (shader compilation, first uploads) are left out.
  await new Promise(resolve => setTimeout(resolve, 1000));
  const start = await page.evaluate(() => [Module.framesPresented, performance.now()]);
  await new Promise(resolve => setTimeout(resolve, seconds * 1000));
  const end = await page.evaluate(() => [Module.framesPresented, performance.now()]);
  await page.keyboard.press('Escape');
  await waitFor(page, () => Module.exitCode !== undefined, 10000).catch(() => {});
  await page.close();
  return { first, fps: (end[0] - start[0]) * 1000 / (end[1] - start[1]) };
}

async function main() {
  const [dir, secondsText, ...turns] = process.argv.slice(2);
  const seconds = Number(secondsText || 10);
  const chosen = turns.length ? turns : ['default', 'frame', 'message', 'timer'];
  const { server, port } = await serve(path.resolve(dir));
  const { browser, close } = await launch();
  try {
    for (const turn of chosen) {
      const load = require('fs').readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
      const { first, fps } = await measure(browser, port, turn, seconds);
      console.log(`page turn=${turn}: ${fps.toFixed(1)} frames/s over ${seconds} s, first frame ` +
                  `${Math.round(first)} ms after loading started (load average before: ${load})`);
    }
  } finally {
    await close();
    server.close();
  }
}

main().catch(error => {
  console.error(error.message || error);
  process.exitCode = 1;
});
