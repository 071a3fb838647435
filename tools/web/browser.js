// Serves a web build on 127.0.0.1 and opens it in Debian's headless Chromium
// (SwiftShader's WebGL2), for the tests, the run script and the benchmark.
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

// Headless Chromium with a fresh profile, removed again by close().
async function launch({ width = 800, height = 640 } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'd3d9app-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [...kChromiumFlags, `--user-data-dir=${profile}`, `--window-size=${width},${height}`],
    defaultViewport: { width, height },
  });
  const close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A page that records its console in order.
async function openPage(browser, url) {
  const page = await browser.newPage();
  const console_ = [];
  page.on('console', message => console_.push(message.text()));
  page.on('pageerror', error => console_.push('page error: ' + error.message));
  await page.goto(url, { waitUntil: 'load' });
  return { page, console: console_ };
}

// Resolves once `predicate` (run in the page) is true; rejects after `ms`.
async function waitFor(page, predicate, ms) {
  await page.waitForFunction(predicate, { timeout: ms, polling: 100 });
}

module.exports = { serve, launch, openPage, waitFor };
