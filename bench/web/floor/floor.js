// What bench_floor.js and check_replay.js share: the browser by name, the
// page recorded (recorder.js), its replay served (replay.html), frame rates
// of both, pixels read out of either.
'use strict';
const fs = require('fs');
const path = require('path');
const { serve } = require('../../../tools/lib/web/browser.js');
const { installFloorRecorder } = require('./recorder.js');

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function poll(page, predicate, ms, what) {
  const until = Date.now() + ms;
  for (;;) {
    if (await page.evaluate(predicate)) return;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Bytes read out of a page in base64 pieces, by `read(start, length)`.
async function readOut(page, read, size, ...args) {
  const pieces = [];
  const piece = 4 << 20;
  for (let start = 0; start < size; start += piece) {
    pieces.push(Buffer.from(await page.evaluate(read, ...args, start, piece), 'base64'));
  }
  return Buffer.concat(pieces);
}

// Records the page of build `dir` (served at `port`) into directory `out`:
// recording.json and recording.bin, and the pixels of the frames in
// `readBack`. Returns those pixels by frame and the recording's summary.
async function recordPage(browser, port, out, { setupFrames, frames, readBack = [] }) {
  const page = await browser.newPage();
  const messages = [];
  page.on('console', message => messages.push(message.text()));
  await page.evaluateOnNewDocument(installFloorRecorder, { setupFrames, frames, readBack });
  await page.goto(`http://127.0.0.1:${port}/`, { waitUntil: 'load' });
  await poll(page, () => window.__floorRecording && window.__floorRecording.done, 300000,
             'the recorded frames');
  const sizes = await page.evaluate(() => window.__floorRecording.pack());
  const json = await readOut(page, (start, length) => window.__floorRecording.piece('json', start, length), sizes.json);
  const data = await readOut(page, (start, length) => window.__floorRecording.piece('data', start, length), sizes.data);
  const pixels = {};
  for (const frame of readBack) {
    const size = await page.evaluate(f => window.__floorRecording.pixels[f].length, frame);
    pixels[frame] = await readOut(page, (f, start, length) => window.__floorRecording.piece(f, start, length), size, frame);
  }
  await page.keyboard.press('Escape').catch(() => {});
  await page.close();
  fs.mkdirSync(out, { recursive: true });
  fs.writeFileSync(path.join(out, 'recording.json'), json);
  fs.writeFileSync(path.join(out, 'recording.bin'), data);
  for (const file of ['replay.html', 'replay.js']) fs.copyFileSync(path.join(__dirname, file), path.join(out, file));
  return { pixels, recording: JSON.parse(json.toString()), dataBytes: data.length, messages };
}

// Calls per recorded frame by name, the largest first, with the upload bytes.
function callsPerFrame(recording) {
  const counts = new Map();
  const start = recording.frameEnds[recording.setupFrames - 1];
  const end = recording.frameEnds[recording.setupFrames + recording.frames - 1];
  let uploadBytes = 0;
  for (const [nameIndex, args] of recording.calls.slice(start, end)) {
    const name = recording.names[nameIndex];
    counts.set(name, (counts.get(name) || 0) + 1);
    for (const arg of args) {
      if (arg && typeof arg === 'object' && 'd' in arg) uploadBytes += recording.blobs[arg.d][1];
    }
  }
  const perFrame = [...counts].map(([name, n]) => [name, n / recording.frames]).sort((a, b) => b[1] - a[1]);
  return { perFrame, total: (end - start) / recording.frames, uploadBytes: uploadBytes / recording.frames };
}

// Injected into the page and the replay alike: the main thread's time from
// each animation frame's callback to the next request for one, which is
// where the page runs its program for a frame (the frame's calls, and for
// the page the wasm around them and the unwinding and rewinding of its
// stack) and the replay its recorded calls.
function installTurnTimer() {
  const timer = window.__floorTurns = { busy: 0, turns: 0 };
  let began = -1;
  const request = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    if (began >= 0) {
      timer.busy += performance.now() - began;
      timer.turns++;
      began = -1;
    }
    return request.call(window, time => {
      began = performance.now();
      callback(time);
    });
  };
}

// CPU milliseconds used so far by each process of the browser's tree, by
// pid, with the process's kind: Chromium's --type (gpu-process, renderer,
// ...), Firefox's content process kind (tab, gpu, rdd, ...), else browser.
function processTimes(rootPid) {
  const parents = new Map();
  const stats = new Map();
  for (const pid of fs.readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(pid), Number(fields[1]));
      stats.set(Number(pid), (Number(fields[11]) + Number(fields[12])) * 1000 / kClockTicks);
    } catch (error) {
      // gone meanwhile
    }
  }
  const inTree = pid => {
    for (let at = pid; at > 1; at = parents.get(at)) if (at === rootPid) return true;
    return false;
  };
  const times = new Map();
  for (const [pid, ms] of stats) {
    if (!inTree(pid)) continue;
    let kind = 'browser';
    try {
      // Chromium rewrites its children's command lines into one string.
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/).filter(Boolean);
      const type = args.find(arg => arg.startsWith('--type='));
      if (type) kind = type.slice(7);
      else if (args.includes('-contentproc')) kind = args[args.length - 1];
    } catch (error) {
      continue;
    }
    times.set(pid, { kind, ms });
  }
  return times;
}
const kClockTicks = 100;

// CPU milliseconds a frame by process kind between two processTimes(),
// of the processes there at both ends.
function cpuPerFrame(before, after, frames) {
  const kinds = {};
  for (const [pid, { kind, ms }] of after) {
    if (!before.has(pid)) continue;
    kinds[kind] = (kinds[kind] || 0) + (ms - before.get(pid).ms) / Math.max(1, frames);
  }
  return kinds;
}

// Calls a recorded frame makes that change nothing, by name: state set to
// what it already is (followed from the first call on, for the state the
// page's device sets each draw), and uniforms set at no location (null: a
// uniform the program does not have).
function unchangingCalls(recording) {
  const start = recording.frameEnds[recording.setupFrames - 1];
  const end = recording.frameEnds[recording.setupFrames + recording.frames - 1];
  const state = new Map();
  let unit = 0;
  let arrayBuffer = null;
  const same = JSON.stringify;
  const slot = (name, args) => {
    switch (name) {
      case 'bindBuffer': return [`buffer ${args[0]}`, same(args[1])];
      case 'enableVertexAttribArray': return [`array ${args[0]}`, 1];
      case 'disableVertexAttribArray': return [`array ${args[0]}`, 0];
      case 'vertexAttribPointer': return [`pointer ${args[0]}`, same([...args.slice(1), arrayBuffer])];
      case 'vertexAttrib4f': return [`attribute ${args[0]}`, same(args.slice(1))];
      case 'activeTexture': return ['unit', args[0]];
      case 'bindTexture': return [`texture ${unit} ${args[0]}`, same(args[1])];
      case 'useProgram': return ['program', same(args[0])];
      case 'enable': return [`cap ${args[0]}`, 1];
      case 'disable': return [`cap ${args[0]}`, 0];
      case 'blendFunc': case 'blendFuncSeparate': case 'blendEquation': case 'depthFunc': case 'depthMask':
      case 'viewport': case 'scissor': case 'clearColor': case 'clearDepth': case 'clearStencil':
      case 'colorMask': case 'depthRange': case 'cullFace': case 'frontFace': case 'stencilFunc': case 'stencilOp':
      case 'stencilMask':
        return [name, same(args)];
      default: return null;
    }
  };
  const counts = new Map();
  recording.calls.slice(0, end).forEach(([nameIndex, args], i) => {
    const name = recording.names[nameIndex];
    let nothing = /^uniform/.test(name) && args[0] === null;
    const at = slot(name, args);
    if (at) {
      if (state.get(at[0]) === at[1]) nothing = true;
      state.set(at[0], at[1]);
    }
    if (name === 'activeTexture') unit = args[0];
    if (name === 'bindBuffer' && args[0] === 0x8892) arrayBuffer = same(args[1]);
    if (nothing && i >= start) counts.set(name, (counts.get(name) || 0) + 1);
  });
  const perFrame = [...counts].map(([name, n]) => [name, n / recording.frames]).sort((a, b) => b[1] - a[1]);
  return { perFrame, total: perFrame.reduce((sum, [, n]) => sum + n, 0) };
}

// Frames per second, main-thread milliseconds a frame and the browser's
// CPU time a frame over two windows of `seconds` each, the first a second
// from now; `frames` (run in the page) counts the frames. The page settles
// over its first seconds (see bench_floor.js): the second window shows it
// settled.
async function overWindows(page, seconds, frames) {
  await sleep(1000);
  const read = counter => {
    const count = new Function(`return (${counter})()`)();
    return [count, performance.now(), window.__floorTurns.busy, window.__floorTurns.turns];
  };
  const process = page.browser().process();
  const cpuNow = () => (process ? processTimes(process.pid) : new Map());
  let cpu = cpuNow();
  let at = await page.evaluate(read, frames);
  const windows = [];
  for (let i = 0; i < 2; ++i) {
    await sleep(seconds * 1000);
    const end = await page.evaluate(read, frames);
    const cpuEnd = cpuNow();
    windows.push({
      fps: (end[0] - at[0]) * 1000 / (end[1] - at[1]),
      busyMs: (end[2] - at[2]) / Math.max(1, end[3] - at[3]),
      cpu: cpuPerFrame(cpu, cpuEnd, end[0] - at[0]),
    });
    at = end;
    cpu = cpuEnd;
  }
  return windows;
}

// The page's two windows (overWindows); the first is the one
// bench/web/bench_page.js measures: presented frames over `seconds`, from a
// second past the first frame.
async function measurePage(browser, port, seconds) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(installTurnTimer);
  await page.goto(`http://127.0.0.1:${port}/`, { waitUntil: 'load' });
  await poll(page, () => window.Module && Module.framesPresented > 0, 120000, 'the first frame');
  const result = await overWindows(page, seconds, '() => Module.framesPresented');
  await page.keyboard.press('Escape').catch(() => {});
  await page.close();
  return result;
}

// The replay's (served at `port`) two windows, as the page's.
async function measureReplay(browser, port, seconds) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(installTurnTimer);
  await page.goto(`http://127.0.0.1:${port}/replay.html`, { waitUntil: 'load' });
  await poll(page, () => window.floor && (window.floor.frames > 0 || window.floor.error), 120000, 'the replay');
  const error = await page.evaluate(() => window.floor.error);
  if (error) throw new Error(`the replay failed: ${error}`);
  const result = await overWindows(page, seconds, '() => window.floor.frames');
  await page.close();
  return result;
}

// The replay's pixels at the recorder's read-back frames, once through.
async function replayPixels(browser, port, query) {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/replay.html?check=1${query}`, { waitUntil: 'load' });
  await poll(page, () => window.floor && (window.floor.done || window.floor.error), 300000, 'the replay check');
  const error = await page.evaluate(() => window.floor.error);
  if (error) throw new Error(`the replay failed: ${error}`);
  const frames = await page.evaluate(() => Object.keys(window.floor.pixels).map(Number));
  const pixels = {};
  for (const frame of frames) {
    const size = await page.evaluate(f => window.floor.pixels[f].length, frame);
    pixels[frame] = await readOut(page, (f, start, length) => window.floor.piece(f, start, length), size, frame);
  }
  await page.close();
  return pixels;
}

// How two RGBA pictures differ: bytes that differ and the largest difference.
function difference(a, b) {
  if (!a || !b || a.length !== b.length) return { differing: Infinity, largest: Infinity };
  let differing = 0;
  let largest = 0;
  for (let i = 0; i < a.length; ++i) {
    const d = Math.abs(a[i] - b[i]);
    if (d) {
      differing++;
      if (d > largest) largest = d;
    }
  }
  return { differing, largest };
}

const loadAverage = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

module.exports = {
  serve, recordPage, callsPerFrame, unchangingCalls, measurePage, measureReplay, replayPixels, difference,
  loadAverage, processTimes, cpuPerFrame,
};
