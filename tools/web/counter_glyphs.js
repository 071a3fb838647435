// Runs the counter's glyph table program (tools/counter/counter_glyphs.cpp)
// of a web build as a page in headless Chromium and writes the table it made:
// the glyphs as the page's own font face draws them.
//   node counter_glyphs.js BUILD_DIR OUTPUT.txt
'use strict';
const fs = require('fs');
const path = require('path');
const { serve, launch, openPage, waitFor } = require('./browser.js');

async function main() {
  const [dir, output] = process.argv.slice(2);
  if (!dir || !output) {
    console.error('usage: counter_glyphs.js BUILD_DIR OUTPUT.txt');
    return 2;
  }
  const { server, port } = await serve(path.resolve(dir), { aliases: { '/Direct3D9App.js': '/counter_glyphs.js' } });
  const { browser, close } = await launch();
  try {
    const { page, console: messages } = await openPage(browser, `http://127.0.0.1:${port}/?arg=%2Fcounter_glyphs.txt`);
    await waitFor(page, () => Module.exitCode !== undefined, 60000);
    const code = await page.evaluate(() => Module.exitCode);
    if (code !== 0) throw new Error(`the glyph page ended with ${code}:\n  ${messages.join('\n  ')}`);
    const text = await page.evaluate(() => Module.FS.readFile('/counter_glyphs.txt', { encoding: 'utf8' }));
    fs.writeFileSync(output, text);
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
