// How close the page comes to its own floor, in one browser: the page's
// frames per second, then the replay of its own recorded WebGL2 calls
// (replay.html: the same calls, no wasm, one recorded frame per animation
// frame), taking turns ROUNDS times; each over two windows of SECONDS: the
// first from a second after the first frame, as bench/web/bench_page.js
// measures the page, and the one right after it. Measured in Chromium, the
// page takes several seconds after its first frame to settle (its renderer
// spends several times its settled CPU time a frame at first, and wasm
// compiled eagerly at load shows no such start), which the first window
// includes; the second shows the page settled. With the main thread's time
// a frame and the browser's CPU time a frame by process kind, and the calls
// a recorded frame makes, by name.
//   node bench_floor.js BUILD_DIR BROWSER [SECONDS [ROUNDS]]    FLOOR_FRAMES (120) frames recorded
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch } = require('../../../tools/lib/web/browser.js');
const floor = require('./floor.js');

const kWindows = ['first window (as bench_page.js)', 'second window (settled)'];

async function main() {
  const [dir, name = 'chromium', secondsText, roundsText] = process.argv.slice(2);
  const seconds = Number(secondsText || 10);
  const rounds = Number(roundsText || 3);
  const frames = Number(process.env.FLOOR_FRAMES || 120);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'd3d9app-floor-'));
  const { server, port } = await floor.serve(path.resolve(dir));
  const { browser, close } = await launch({ browser: name });
  try {
    console.log(`${name} ${await browser.version()}; load average before: ${floor.loadAverage()}`);
    const { recording, dataBytes } = await floor.recordPage(browser, port, work, { setupFrames: 60, frames });
    const { perFrame, total, uploadBytes } = floor.callsPerFrame(recording);
    console.log(`recorded ${frames} frames after 60: ${total.toFixed(1)} calls and ${Math.round(uploadBytes)} ` +
                `upload bytes a frame (recording ${dataBytes} bytes of data)`);
    console.log('calls a frame: ' + perFrame.map(([call, n]) => `${call} ${+n.toFixed(2)}`).join(', '));
    const unchanging = floor.unchangingCalls(recording);
    console.log(`of which ${unchanging.total.toFixed(1)} change nothing: ` +
                unchanging.perFrame.map(([call, n]) => `${call} ${+n.toFixed(2)}`).join(', '));
    const replay = await floor.serve(work);
    const page = [];
    const replayed = [];
    const cpu = result => Object.entries(result.cpu).filter(([, ms]) => ms >= 0.05)
      .map(([kind, ms]) => `${kind} ${ms.toFixed(1)}`).join(', ');
    const line = (label, r) => `${label} ${r.fps.toFixed(1)} frames/s, main thread ${r.busyMs.toFixed(2)} ms ` +
                               `a frame, CPU ms a frame ${cpu(r)}`;
    try {
      for (let round = 0; round < rounds; ++round) {
        page.push(await floor.measurePage(browser, port, seconds));
        replayed.push(await floor.measureReplay(browser, replay.port, seconds));
        console.log(`round ${round + 1} (load average ${floor.loadAverage()}):`);
        kWindows.forEach((window, w) => {
          console.log(`  ${window}: ${line('page', page[round][w])}; ${line('replay', replayed[round][w])}`);
        });
      }
    } finally {
      replay.server.close();
    }
    const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const range = values => `${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)}`;
    kWindows.forEach((window, w) => {
      const pageFps = page.map(r => r[w].fps);
      const replayFps = replayed.map(r => r[w].fps);
      // Each round's page beside the replay right after it: the machine's
      // other work moves both, less so their ratio.
      const ratios = page.map((r, i) => (100 * r[w].fps) / replayed[i][w].fps);
      console.log(`${name}, ${window}: page ${median(pageFps).toFixed(1)} (${range(pageFps)}) frames/s, ` +
                  `replay ${median(replayFps).toFixed(1)} (${range(replayFps)}) frames/s, medians of ${rounds}; ` +
                  `the page at ${median(ratios).toFixed(0)} % (${range(ratios)}) of its replay`);
    });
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
