// Measures the page in headless Chromium, or Firefox ESR with BROWSER=firefox
// (under an X display): time from the start of loading to
// the first presented frame, frames presented per second over a window, and
// how long a screenshot then waits for the browser to show a new picture,
// for each way the message loop can give the browser its turn.
//   node bench_page.js BUILD_DIR [SECONDS [ROUNDS [TURN...]]]   TURN: default frame message timer
// The turns take turns, ROUNDS (1) times over; with more than one round each
// line gives the median and the range, since other work on the machine
// moves single figures a lot.
'use strict';
const path = require('path');
const { serve, launch, openPage, pictureBox, waitFor } = require('../../tools/lib/web/browser.js');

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
  // A screenshot waits for the browser to show a new picture: how stale
  // what the page shows can get.
  const asked = Date.now();
  await page.screenshot({ clip: await pictureBox(page) });
  const shown = Date.now() - asked;
  await page.keyboard.press('Escape');
  await waitFor(page, () => Module.exitCode !== undefined, 10000).catch(() => {});
  await page.close();
  return { first, shown, fps: (end[0] - start[0]) * 1000 / (end[1] - start[1]) };
}

async function main() {
  const [dir, secondsText, roundsText, ...turns] = process.argv.slice(2);
  const seconds = Number(secondsText || 10);
  const rounds = Number(roundsText || 1);
  const chosen = turns.length ? turns : ['default', 'frame', 'message', 'timer'];
  const { server, port } = await serve(path.resolve(dir));
  const { browser, close, name } = await launch();
  console.log(`browser: ${name}`);
  const loadAverage = () => require('fs').readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  try {
    const results = Object.fromEntries(chosen.map(turn => [turn, []]));
    const loadBefore = loadAverage();
    for (let round = 0; round < rounds; ++round) {
      for (const turn of chosen) results[turn].push(await measure(browser, port, turn, seconds));
    }
    const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    for (const turn of chosen) {
      const fps = results[turn].map(r => r.fps);
      const first = results[turn].map(r => r.first);
      const shown = results[turn].map(r => r.shown);
      const range = rounds > 1 ? ` (${Math.min(...fps).toFixed(1)}-${Math.max(...fps).toFixed(1)})` : '';
      console.log(`page turn=${turn}: ${median(fps).toFixed(1)}${range} frames/s over ${seconds} s, first frame ` +
                  `${Math.round(median(first))} ms after loading started, a screenshot waited ${Math.round(median(shown))} ms`);
    }
    console.log(`load average before: ${loadBefore}, after: ${loadAverage()}`);
  } finally {
    await close();
    server.close();
  }
}

main().catch(error => {
  console.error(error.message || error);
  process.exitCode = 1;
});
