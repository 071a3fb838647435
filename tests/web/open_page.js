// `run_page.js serve DIR --open` (what `tools/run.sh web` runs with a
// display) with stand-in browsers: it says which browser it opened, gives
// Chromium --no-sandbox as root (where Chromium refuses to start without),
// and says why when the browser ends in failure or cannot be started.
'use strict';
const assert = require('assert');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const runPage = path.join(__dirname, '..', '..', 'tools', 'lib', 'web', 'run_page.js');
const root = process.getuid() === 0;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'open-page-'));
fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>t</title>');

// A stand-in browser: records its arguments in FILE, then behaves as CODE says.
function fake(name, body) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, `#!/bin/sh\nprintf '%s\\n' "$@" >"$0.args"\n${body}\n`, { mode: 0o755 });
  return file;
}
// Refuses as root without --no-sandbox, as Chromium does; else keeps running.
const chromiumLike = fake('chromium-like', `
if [ "$(id -u)" = 0 ] && ! grep -qx -- --no-sandbox "$0.args"; then
  echo "[1:1:ERROR:zygote_host_impl_linux.cc(100)] Running as root without --no-sandbox is not supported." >&2
  exit 1
fi
exit 0`);
const failing = fake('failing', 'echo "first line" >&2; echo "boom: no display" >&2; exit 3');
const bin = path.join(dir, 'bin');
fs.mkdirSync(bin);
fs.renameSync(fake('xdg-open', 'exit 0'), path.join(bin, 'xdg-open'));

// Runs the server with `env` until a line matches `want` (or 20 s pass);
// returns its output so far and the server, still running.
function serveUntil(env, want) {
  return new Promise((resolve, reject) => {
    const child = spawn('node', [runPage, 'serve', dir, '--open'], {
      env: { ...process.env, BROWSER: '', PATH: `${bin}:${process.env.PATH}`, ...env },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    const timer = setTimeout(() => { child.kill(); reject(new Error(`no line matching ${want} in 20 s:\n${out}`)); }, 20000);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', chunk => {
      out += chunk;
      if (want.test(out)) {
        clearTimeout(timer);
        resolve({ out, server: child });
      }
    });
  });
}

// Waits for a stand-in browser's recorded arguments.
async function argsOf(file) {
  for (let i = 0; i < 200; ++i) {
    if (fs.existsSync(`${file}.args`)) {
      const text = fs.readFileSync(`${file}.args`, 'utf8');
      if (text.endsWith('\n')) return text.trim().split('\n');
    }
    await new Promise(resolve => setTimeout(resolve, 100));
  }
  throw new Error(`${file} was never started`);
}

const cases = [
  {
    name: 'chromium named: started, with --no-sandbox only as root',
    env: { BROWSER: 'chromium', CHROMIUM: chromiumLike },
    want: new RegExp(`Opening http://127\\.0\\.0\\.1:\\d+/ in ${chromiumLike}${root ? ' with --no-sandbox, since it runs as root' : ''}\\.`),
    program: chromiumLike,
    args: url => (root ? ['--no-sandbox', url] : [url]),
  },
  {
    name: 'default browser: Chromium with --no-sandbox as root, xdg-open otherwise',
    env: { CHROMIUM: chromiumLike },
    want: root ? /Opening http:\S+ in \S+chromium-like \(as root, instead of the default browser[^\n]*with --no-sandbox/
               : /Opening http:\S+ in xdg-open\./,
    program: root ? chromiumLike : path.join(bin, 'xdg-open'),
    args: url => (root ? ['--no-sandbox', url] : [url]),
  },
  {
    name: 'a browser that ends in failure: its status and last line',
    env: { BROWSER: 'chromium', CHROMIUM: failing },
    want: new RegExp(`Could not open the page in ${failing}: it ended with status 3: boom: no display\\. Open http:\\S+ by hand`),
  },
  {
    name: 'a browser that is not there',
    env: { BROWSER: 'chromium', CHROMIUM: path.join(dir, 'missing') },
    want: /Could not open the page in \S+missing: spawn \S+missing ENOENT\. Open http:\S+ by hand/,
  },
];

(async () => {
  for (const c of cases) {
    for (const file of [chromiumLike, failing, path.join(bin, 'xdg-open')]) fs.rmSync(`${file}.args`, { force: true });
    const { out, server } = await serveUntil(c.env, c.want);
    try {
      if (c.program) {
        const url = /Serving \S+ at (\S+)/.exec(out)[1];
        assert.deepStrictEqual(await argsOf(c.program), c.args(url), c.name);
      }
    } finally {
      server.kill();
    }
    console.log(`ok: ${c.name}`);
  }
  fs.rmSync(dir, { recursive: true, force: true });
  console.log('PASS: open_page');
})().catch(error => {
  console.error(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
