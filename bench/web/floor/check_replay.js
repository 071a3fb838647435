// Checks that the replay of the page's recorded WebGL2 calls draws what the
// page drew: the recorder reads the page's drawing buffer back at a few
// frames of the recorded stretch, the replay reads its own back after
// replaying the same frames, and the pictures must be the same bytes. The
// same check on a replay that leaves out the frames' uploads must find them
// differ, or the check could not catch a replay that drops calls.
//   node check_replay.js BUILD_DIR [BROWSER]     BROWSER: chromium (default) or firefox
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch } = require('../../../tools/lib/web/browser.js');
const floor = require('./floor.js');

async function main() {
  const [dir, name = process.env.BROWSER || 'chromium'] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: check_replay.js BUILD_DIR [BROWSER]');
    return 2;
  }
  const frames = 24;
  const readBack = [0, 11, 23];
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'd3d9app-floor-'));
  const { server, port } = await floor.serve(path.resolve(dir));
  const { browser, close } = await launch({ browser: name });
  let failed = 0;
  try {
    const recorded = await floor.recordPage(browser, port, work, { setupFrames: 10, frames, readBack });
    const unsupported = Object.keys(recorded.recording.unsupported);
    if (unsupported.length) {
      console.log(`FAIL: arguments the replay cannot rebuild in ${unsupported.join(', ')}`);
      failed++;
    }
    const replay = await floor.serve(work);
    try {
      const cases = [
        { label: 'replay', query: '', same: true },
        { label: 'replay without the frames\' uploads', query: '&skip=uploads', same: false },
      ];
      for (const { label, query, same } of cases) {
        const pixels = await floor.replayPixels(browser, replay.port, query);
        for (const frame of readBack) {
          const { differing, largest } = floor.difference(recorded.pixels[frame], pixels[frame]);
          const ok = (differing === 0) === same;
          if (!ok) failed++;
          console.log(`${ok ? 'ok' : 'FAIL'}: ${label}, frame ${frame} of ${frames}: ${differing} bytes differ ` +
                      `(largest by ${largest}), expected ${same ? 'none' : 'some'}`);
        }
      }
    } finally {
      replay.server.close();
    }
  } finally {
    await close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`${readBack.length * 2 - failed} passed, ${failed} failed`);
  return failed ? 1 : 0;
}

main().then(code => { process.exitCode = code; }, error => {
  console.error(error.message || error);
  process.exitCode = 1;
});
