// Runs the frame capture (tools/capture/frame_capture.cpp) of a web build as
// a page in headless Chromium and writes the BMP it made: the program writes
// it to /frame.bmp in the page's file system, read out here once it has ended.
//   node capture_page.js BUILD_DIR OUTPUT.bmp [SEED [FRAMES [STEP]]]
'use strict';
const fs = require('fs');
const path = require('path');
const { serve, launch, openPage, waitFor } = require('./browser.js');

async function main() {
  const [dir, output, ...rest] = process.argv.slice(2);
  if (!dir || !output) {
    console.error('usage: capture_page.js BUILD_DIR OUTPUT.bmp [SEED [FRAMES [STEP]]]');
    return 2;
  }
  const { server, port } = await serve(path.resolve(dir), { aliases: { '/Direct3D9App.js': '/frame_capture.js' } });
  const { browser, close } = await launch();
  try {
    const query = ['/frame.bmp', ...rest].map(arg => 'arg=' + encodeURIComponent(arg)).join('&');
    const { page, console: messages } = await openPage(browser, `http://127.0.0.1:${port}/?${query}`);
    await waitFor(page, () => Module.exitCode !== undefined, 120000);
    const code = await page.evaluate(() => Module.exitCode);
    if (code !== 0) throw new Error(`the capture page ended with ${code}:\n  ${messages.join('\n  ')}`);
    const bytes = await page.evaluate(() => {
      const data = Module.FS.readFile('/frame.bmp');
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return btoa(text);
    });
    fs.writeFileSync(output, Buffer.from(bytes, 'base64'));
    messages.filter(text => text.startsWith('frame_capture')).forEach(text => console.log(text));
    return 0;
  } finally {
    await close();
    server.close();
  }
}

main().then(code => { process.exitCode = code; }, error => {
  console.error(error.message || error);
  process.exitCode = 1;
});
