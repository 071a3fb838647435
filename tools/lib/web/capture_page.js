// Runs the frame capture (tools/capture/frame_capture.cpp) of a web build as
// a page in headless Chromium or Firefox (BROWSER) and writes the BMP it
// made: the program writes it to /frame.bmp in the page's file system, read
// out here once it has ended.
//   node capture_page.js BUILD_DIR OUTPUT.bmp [SEED [FRAMES [STEP]]]
'use strict';
const fs = require('fs');
const { runToFile } = require('./browser.js');

async function main() {
  const [dir, output, ...rest] = process.argv.slice(2);
  if (!dir || !output) {
    console.error('usage: capture_page.js BUILD_DIR OUTPUT.bmp [SEED [FRAMES [STEP]]]');
    return 2;
  }
  const { bytes, messages } = await runToFile(dir, 'frame_capture', ['/frame.bmp', ...rest], '/frame.bmp');
  fs.writeFileSync(output, bytes);
  messages.filter(text => text.startsWith('frame_capture')).forEach(text => console.log(text));
  return 0;
}

main().then(code => { process.exitCode = code; }, error => {
  console.error(error.message || error);
  process.exitCode = 1;
});
