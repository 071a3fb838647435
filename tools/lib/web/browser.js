// Serves a web build on 127.0.0.1 and opens it in Debian's headless Chromium
// (SwiftShader's WebGL2) or Firefox ESR (Mesa's llvmpipe through an X
// display), for the tests, the run script and the benchmark.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// A static server for `root` on a free port of 127.0.0.1. `aliases` maps
// request paths to other files of `root`.
function serve(root, { aliases = {} } = {}) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let file = decodeURIComponent(url.pathname);
    if (file.endsWith('/')) file += 'index.html';
    file = aliases[file] || file;
    const full = path.join(base, path.normalize(file));
    if (!full.startsWith(base + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(full, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(full)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(bytes);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port }));
  });
}

const kChromiumFlags = [
  '--headless', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  // This machine's network is closed: without these Chromium's own
  // connections are refused and slow everything down.
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  '--disable-quic',
  // A page in a window nobody sees must not be throttled.
  '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows',
];

// Added to the profile puppeteer writes for Firefox (which already turns off
// updates, safe browsing, the welcome pages and health reports).
const kFirefoxPrefs = {
  // No first-run pages, no telemetry, no update checks.
  'browser.aboutwelcome.enabled': false,
  'datareporting.policy.firstRunURL': '',
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.unified': false,
  'toolkit.telemetry.archive.enabled': false,
  'toolkit.telemetry.server': '',
  'app.update.auto': false,
  'app.shield.optoutstudies.enabled': false,
  // The network is closed: no probes, prefetches, DNS over HTTPS or
  // block-list fetches.
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  'network.trr.mode': 5,
  'extensions.blocklist.enabled': false,
  'browser.region.network.url': '',
  'browser.discovery.enabled': false,
  // Scrollbars over the page rather than beside it, as puppeteer's Chromium
  // has none: the page's picture is then shown at the window's own size.
  'ui.useOverlayScrollbars': 1,
  // A page in a window nobody sees must not be throttled.
  'dom.timeout.enable_budget_timer_throttling': false,
  'dom.min_background_timeout_value': 4,
  'dom.min_background_timeout_value_without_budget_throttling': 4,
};

// The browser from `name`, else BROWSER, else Chromium.
function browserName(name) {
  const chosen = name || process.env.BROWSER || 'chromium';
  if (chosen !== 'chromium' && chosen !== 'firefox') throw new Error(`unknown browser "${chosen}" (chromium or firefox)`);
  return chosen;
}

// Firefox says the page's WebGL warnings and its scripts' errors only on its
// own standard error, as "JavaScript error: SOURCE, line N: TEXT" (warnings
// likewise); a WebGL warning has no source. Kept: those from the page's
// origin and those without a source. Left out, as Firefox's own: the errors
// of its own scripts (resource://, chrome://; two of them come with
// about:blank alone), and lines of no such form (the headless-mode notice,
// the BiDi address; GLib, Gdk, Mesa or the compositor would be such too).
const kFirefoxMessage = /^JavaScript (error|warning): (.*?), line \d+: /;
// Page-origin lines that are no fault of the page:
const kFirefoxExpected = [
  // The device widens the viewport past the target to draw whole point
  // sprites at its edges (Device::PointGuard) and cuts them back with the
  // scissor; Firefox notes it once a context.
  /WebGL warning: drawArrays\w*: Drawing to a destination rect smaller than the viewport rect/,
];

// Reads Firefox's standard error line by line; an entry goes on over the
// lines that follow it indented, as "* " items (WebGL's reasons) or as
// frames of a stack (FUNCTION@URL:LINE:COLUMN).
// `ended` resolves once every Firefox process has let go of the pipe.
function firefoxLog(child) {
  const entries = [];
  let partial = '';
  const add = line => {
    if (/^(\s|\* |\S*@\S+$)/.test(line) && entries.length) entries[entries.length - 1] += '\n' + line;
    else if (line) entries.push(line);
  };
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', chunk => {
    const lines = (partial + chunk).split('\n');
    partial = lines.pop();
    lines.forEach(add);
  });
  const ended = new Promise(resolve => child.stderr.once('close', () => {
    add(partial);
    resolve();
  }));
  // Puppeteer read the BiDi address from this pipe and paused it; unread,
  // it would fill up and stall the browser.
  child.stderr.resume();
  return { entries, ended };
}

// Headless Chromium or Firefox with a fresh profile, removed again by
// close(). `complaints(origin, since)` gives the page's WebGL warnings and
// script errors that only Firefox's standard error shows (none for
// Chromium, whose reach the page's console), from `mark()` on; all of them
// once close() has resolved (Firefox writes them a little later than the
// page makes them).
async function launch({ width = 800, height = 640, browser: name } = {}) {
  const which = browserName(name);
  if (which === 'firefox') {
    // Headless Firefox without X allows no WebGL at all.
    if (!process.env.DISPLAY) throw new Error('Firefox draws WebGL only with an X display: run under tools/lib/with_xvfb.sh');
    const browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      args: [`--window-size=${width},${height}`],
      extraPrefsFirefox: kFirefoxPrefs,
      defaultViewport: { width, height },
    });
    const { entries, ended } = firefoxLog(browser.process());
    // Closing a page stops the script it runs (the program's frame, most of
    // the time), which Firefox reports as the page's warning: no complaint
    // once the close has begun.
    let closedAt = Infinity;
    const incomplete = [];
    const stoppedByClose = (entry, at) => at >= closedAt && /^JavaScript warning: .*: Script terminated by timeout at:/.test(entry);
    const complaints = (origin, since = 0) => entries.map((entry, at) => [entry, at]).slice(since).filter(([entry, at]) => {
      const message = kFirefoxMessage.exec(entry);
      return message && (message[2] === '' || message[2].startsWith(origin + '/')) &&
             !kFirefoxExpected.some(expected => expected.test(entry)) && !stoppedByClose(entry, at);
    }).map(([entry]) => entry).concat(incomplete);
    let closing;
    const close = () => (closing ??= (async () => {
      closedAt = entries.length;
      await browser.close().catch(() => {});
      // Puppeteer removes the profile; the pipe closes with the last process.
      const waited = await Promise.race([ended.then(() => true),
                                         new Promise(resolve => setTimeout(resolve, 30000, false).unref())]);
      if (!waited) incomplete.push('Firefox\'s standard error stayed open 30 s after it was closed: lines may be missing');
    })());
    return { browser, close, name: which, mark: () => entries.length, complaints, stderr: entries };
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'd3d9app-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [...kChromiumFlags, `--user-data-dir=${profile}`, `--window-size=${width},${height}`],
    defaultViewport: { width, height },
  });
  let closing;
  const close = () => (closing ??= (async () => {
    await browser.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  })());
  return { browser, close, name: which, mark: () => 0, complaints: () => [], stderr: [] };
}

// A page that records its console in order; `prepare(page)` runs before it
// loads (to emulate a device, or to add a script of the test's own).
async function openPage(browser, url, { prepare } = {}) {
  const page = await browser.newPage();
  const console_ = [];
  page.on('console', message => console_.push(message.text()));
  page.on('pageerror', error => console_.push('page error: ' + error.message));
  if (prepare) await prepare(page);
  await page.goto(url, { waitUntil: 'load' });
  return { page, console: console_ };
}

// Where the page shows its window's picture (the first canvas), in the
// page's CSS pixels from its top-left: the clip of a screenshot of it.
// The page centres the window and may shrink it to fit (platform/web/window/html5_windows.cpp).
async function pictureBox(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('canvas');
    if (!canvas) return null;
    const box = canvas.getBoundingClientRect();
    return { x: box.x + scrollX, y: box.y + scrollY, width: box.width, height: box.height };
  });
}

// Resolves once `predicate` (run in the page) is true; rejects after `ms`.
async function waitFor(page, predicate, ms) {
  await page.waitForFunction(predicate, { timeout: ms, polling: 100 });
}

// Runs `program` of the web build in `dir` (served as the page's
// Direct3D9App.js) with the command-line `args` until it ends, and returns
// the file it wrote at `file` in the page's file system, with the page's
// console. Fails unless it ends with code 0 within `ms`, or on a complaint
// of the browser's.
async function runToFile(dir, program, args, file, { ms = 120000 } = {}) {
  const { server, port } = await serve(path.resolve(dir), { aliases: { '/Direct3D9App.js': `/${program}.js` } });
  const session = await launch();
  try {
    const query = args.map(arg => 'arg=' + encodeURIComponent(arg)).join('&');
    const origin = `http://127.0.0.1:${port}`;
    const { page, console: messages } = await openPage(session.browser, `${origin}/?${query}`);
    await waitFor(page, () => Module.exitCode !== undefined, ms);
    const code = await page.evaluate(() => Module.exitCode);
    if (code !== 0) throw new Error(`${program} ended with ${code} in ${session.name}:\n  ${messages.join('\n  ')}`);
    const encoded = await page.evaluate(name => {
      const data = Module.FS.readFile(name);
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return btoa(text);
    }, file);
    await session.close();
    const complaints = session.complaints(origin);
    if (complaints.length) throw new Error(`${session.name} complained about ${program}:\n  ${complaints.join('\n  ')}`);
    return { bytes: Buffer.from(encoded, 'base64'), messages, browser: session.name };
  } finally {
    await session.close();
    server.close();
  }
}

module.exports = { serve, launch, openPage, pictureBox, waitFor, runToFile };
