// The check of what Firefox says only on its standard error (browser.js
// complaints, which the page checks fail on): a page that misuses WebGL and
// throws (fixtures/webgl_misuse.html) must show up there with both faults,
// and the guard band's note that the device makes on purpose must not.
//   node firefox_stderr.js       (under an X display: tools/lib/with_xvfb.sh)
'use strict';
const path = require('path');
const { serve, launch, openPage, waitFor } = require(path.join(__dirname, '..', '..', 'tools', 'lib', 'web', 'browser.js'));

async function main() {
  const { server, port } = await serve(path.join(__dirname, 'fixtures'));
  const session = await launch({ browser: 'firefox' });
  const origin = `http://127.0.0.1:${port}`;
  const failures = [];
  try {
    const { page } = await openPage(session.browser, `${origin}/webgl_misuse.html`);
    await waitFor(page, () => window.done === true, 30000);
  } finally {
    await session.close();
    server.close();
  }
  const complaints = session.complaints(origin);
  const expected = [
    { what: 'the WebGL warning', pattern: /^JavaScript warning: , line \d+: WebGL warning: enable\/disable: .*0x1234/ },
    { what: 'the thrown error', pattern: new RegExp(`^JavaScript error: ${origin}/webgl_misuse\\.html, line \\d+: Error: thrown on purpose`) },
  ];
  for (const { what, pattern } of expected) {
    if (!complaints.some(text => pattern.test(text))) failures.push(`${what} is not among the complaints`);
  }
  if (complaints.length !== expected.length) failures.push(`${complaints.length} complaints, ${expected.length} expected`);
  // The tolerated note was made (so leaving it out means something) but is no complaint.
  if (!session.stderr.some(text => /destination rect smaller than the viewport rect/.test(text))) {
    failures.push('Firefox did not note the viewport wider than the canvas');
  }
  console.log(`complaints:\n  ${complaints.join('\n  ')}`);
  if (failures.length) {
    console.error(`FAIL: ${failures.join('; ')}\nFirefox's standard error:\n  ${session.stderr.join('\n  ')}`);
    return 1;
  }
  console.log('PASS: Firefox\'s complaints about the page are read from its standard error');
  return 0;
}

main().then(code => { process.exitCode = code; }, error => {
  console.error(error.stack || error);
  process.exitCode = 1;
});
