// Why the page takes seconds after its first frame to settle in Chromium:
// its frames per second and the renderer's and GPU process's CPU time a
// frame over windows from its first frame on, with Chromium's default wasm
// compilation (a quick first tier, hot functions compiled again later, on
// the renderer's threads) and with the whole module compiled by the
// optimizing tier at load (--no-liftoff --no-wasm-dynamic-tiering), taking
// turns. The flags are browser.js's, which launches with none of ours.
//   node startup_tiers.js BUILD_DIR [ROUNDS (2)]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const floor = require('./floor.js');

const kFlags = [
  '--headless', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  '--disable-quic', '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows',
];
const kWays = [['default compilation', []], ['all optimized at load', ['--js-flags=--no-liftoff --no-wasm-dynamic-tiering']]];
const kWindows = [1, 4, 4, 4];
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function run(port, extra) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'd3d9app-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    args: [...kFlags, ...extra, `--user-data-dir=${profile}`, '--window-size=800,640'],
    defaultViewport: { width: 800, height: 640 },
  });
  try {
    const page = await browser.newPage();
    const count = () => (window.Module && Module.framesPresented) || 0;
    await page.goto(`http://127.0.0.1:${port}/`, { waitUntil: 'load' });
    const until = Date.now() + 120000;
    while (!(await page.evaluate(count))) {
      if (Date.now() > until) throw new Error('no first frame');
      await sleep(50);
    }
    const pid = browser.process().pid;
    let frames = await page.evaluate(count);
    let at = Date.now();
    let cpu = floor.processTimes(pid);
    const out = [];
    for (const seconds of kWindows) {
      await sleep(seconds * 1000);
      const framesNow = await page.evaluate(count);
      const now = Date.now();
      const cpuNow = floor.processTimes(pid);
      const used = floor.cpuPerFrame(cpu, cpuNow, framesNow - frames);
      out.push(`${((framesNow - frames) * 1000 / (now - at)).toFixed(1)} frames/s, renderer ` +
               `${(used.renderer || 0).toFixed(1)} ms, GPU process ${(used['gpu-process'] || 0).toFixed(1)} ms`);
      [frames, at, cpu] = [framesNow, now, cpuNow];
    }
    return out;
  } finally {
    await browser.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function main() {
  const [dir, roundsText] = process.argv.slice(2);
  const { server, port } = await floor.serve(path.resolve(dir));
  try {
    let from = 0;
    const labels = kWindows.map(seconds => `${from}-${(from += seconds)} s`);
    for (let round = 0; round < Number(roundsText || 2); ++round) {
      for (const [label, extra] of kWays) {
        const windows = await run(port, extra);
        console.log(`${label} (load average ${floor.loadAverage()}):`);
        windows.forEach((text, i) => console.log(`  ${labels[i]} after the first frame: ${text} a frame`));
      }
    }
  } finally {
    server.close();
  }
}

main().catch(error => {
  console.error(error.message || error);
  process.exitCode = 1;
});
