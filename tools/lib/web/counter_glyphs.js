// Runs the counter's glyph table program (tools/counter/counter_glyphs.cpp)
// of a web build as a page in headless Chromium or Firefox (BROWSER) and
// writes the table it made: the glyphs as the page's own font face draws them.
//   node counter_glyphs.js BUILD_DIR OUTPUT.txt
'use strict';
const fs = require('fs');
const { runToFile } = require('./browser.js');

async function main() {
  const [dir, output] = process.argv.slice(2);
  if (!dir || !output) {
    console.error('usage: counter_glyphs.js BUILD_DIR OUTPUT.txt');
    return 2;
  }
  const { bytes } = await runToFile(dir, 'counter_glyphs', ['/counter_glyphs.txt'], '/counter_glyphs.txt',
                                    { ms: 60000 });
  fs.writeFileSync(output, bytes);
  return 0;
}

main().then(code => { process.exitCode = code; }, error => {
  console.error(error.message || error);
  process.exitCode = 1;
});
