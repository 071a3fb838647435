// How close the page comes to its own floor, in one browser: the page's
// frames per second (as tools/web/bench_page.js measures them: presented
// frames over a window, a second after the first frame), then the replay of
// its own recorded WebGL2 calls (replay.html: the same calls, no wasm, one
// recorded frame per animation frame), taking turns ROUNDS times; and the
// calls per recorded frame by name.
//   node bench_floor.js BUILD_DIR BROWSER [SECONDS [ROUNDS]]    FLOOR_FRAMES (120) frames recorded
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const floor = require('./floor.js');

async function main() {
  const [dir, name = 'chromium', secondsText, roundsText] = process.argv.slice(2);
  const seconds = Number(secondsText || 10);
  const rounds = Number(roundsText || 3);
  const frames = Number(process.env.FLOOR_FRAMES || 120);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'd3d9app-floor-'));
  const { server, port } = await floor.serve(path.resolve(dir));
  const { browser, close } = await floor.launchBrowser(name);
  try {
    console.log(`${name} ${await browser.version()}; load average before: ${floor.loadAverage()}`);
    const { recording, dataBytes } = await floor.recordPage(browser, port, work, { setupFrames: 60, frames });
    const { perFrame, total, uploadBytes } = floor.callsPerFrame(recording);
    console.log(`recorded ${frames} frames after 60: ${total.toFixed(1)} calls and ${Math.round(uploadBytes)} ` +
                `upload bytes a frame (recording ${dataBytes} bytes of data)`);
    console.log('calls a frame: ' + perFrame.map(([call, n]) => `${call} ${+n.toFixed(2)}`).join(', '));
    const replay = await floor.serve(work);
    const page = [];
    const replayed = [];
    try {
      for (let round = 0; round < rounds; ++round) {
        page.push(await floor.measurePage(browser, port, seconds));
        replayed.push(await floor.measureReplay(browser, replay.port, seconds));
        console.log(`round ${round + 1}: page ${page[round].fps.toFixed(1)} frames/s ` +
                    `(${page[round].busyMs.toFixed(2)} ms of main thread a frame), replay ` +
                    `${replayed[round].fps.toFixed(1)} frames/s (${replayed[round].busyMs.toFixed(2)} ms) ` +
                    `(load average ${floor.loadAverage()})`);
        const cpu = result => Object.entries(result.cpu).filter(([, ms]) => ms >= 0.05)
          .map(([kind, ms]) => `${kind} ${ms.toFixed(1)}`).join(', ');
        console.log(`  CPU ms a frame by process: page ${cpu(page[round])}; replay ${cpu(replayed[round])}`);
      }
    } finally {
      replay.server.close();
    }
    const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const range = values => `${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)}`;
    const pageFps = page.map(r => r.fps);
    const replayFps = replayed.map(r => r.fps);
    // Each round's page beside the replay right after it: the machine's
    // other work moves both, less so their ratio.
    const ratios = page.map((r, i) => (100 * r.fps) / replayed[i].fps);
    console.log(`${name}: page ${median(pageFps).toFixed(1)} (${range(pageFps)}) frames/s and ` +
                `${median(page.map(r => r.busyMs)).toFixed(2)} ms of main thread a frame, replay ` +
                `${median(replayFps).toFixed(1)} (${range(replayFps)}) frames/s and ` +
                `${median(replayed.map(r => r.busyMs)).toFixed(2)} ms, over ${seconds} s, medians of ${rounds}; ` +
                `the page at ${median(ratios).toFixed(0)} % (${range(ratios)}) of its replay`);
    console.log(`load average after: ${floor.loadAverage()}`);
  } finally {
    await close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch(error => {
  console.error(error.message || error);
  process.exitCode = 1;
});
