// End-to-end checks of the web build in headless Chromium, one case a run:
//   node page_e2e.js CASE BUILD_DIR
// or in Firefox ESR, which draws WebGL only with an X display:
//   BROWSER=firefox tools/with_xvfb.sh node page_e2e.js CASE BUILD_DIR
// scene    sprites in all four quarters, the rate text drawn and changing, the
//          world turning
// camera   holding S flies away from the scene and W back toward it: the
//          picture shrinks toward its centre and spreads out again
// escape   the canvas is the 800 x 600 window at the top-left of a page named
//          Direct3D9App; Escape stops the loop and the page says code 0
// lost     the browser takes the WebGL context away mid-run
//          (WEBGL_lose_context): the page says the picture was lost, shows
//          no frame and throws nothing while the program goes on; given the
//          context back, the scene is drawn again (sprites in all four
//          quarters, the rate text changing, the world turning) and the page
//          says it runs; lost once more, Escape still ends the program with
//          code 0
// keys     nothing clicked: the help below the picture names the keys and
//          the status line's messages, and the first key pressed, Escape,
//          reaches the program (the page says it exited with code 0)
// text_field
//          a text field on the page keeps its keys: letters and Escape typed
//          into it stay there and the program runs on; Tab takes the
//          keyboard from the field to the picture and Shift+Tab back, and
//          on the picture Escape ends the program with code 0
// scroll   on a page taller than the window, the program's keys (arrows,
//          space, letters) pressed on the picture have their default
//          prevented and leave the page unscrolled; PageDown and Tab keep
//          theirs
// blur     S held, then the page loses the keyboard (blur) before S comes
//          up: the program lets go of S, and the camera stops flying away
// missing  a page whose file system lacks Resource/particle.bmp shows the two
//          boxes in the desktop's order, one at a time, then stops with code 0
// extents  GDI's text extents agree with the glyphs it draws (the check of
//          tests/gdi/text_ink.h, built as text_extent_page)
// fill     the device's fill rule and orientation (fill_rule_page.cpp): it
//          draws into the canvas; the device tests' fill-rule cases
//          come out right, read back through Direct3D 9 (all the ties; the
//          cases a step of 1/256 pixel off them only where the rasteriser
//          has 8 sub-pixel bits), and so do the sprites at the viewport's
//          edges (tests/device/edge_sprite_cases.h); the frame on screen is the frame read back,
//          rows top-first, with the top-left at the top-left and textures
//          upright
// fill_stretched
//          the same with a canvas twice the back buffer's size: the device
//          draws into its own framebuffer, and Present stretches it onto the
//          canvas the right way up (only the orientation is checked on
//          screen, at the probes' places doubled)
// device   the device tests' tables (tests/device, device_tests_page.cpp) in
//          the page, the canvas the back buffer's size: gtest's summary
//          with no failure and at least kDeviceTestsMinimum passed; each
//          skip is printed with its reason; no GL complaint but from the
//          test that makes them on purpose
// device_stretched
//          the same with a larger canvas: the device draws into its object
'use strict';
const path = require('path');
const tools = path.join(__dirname, '..', '..', 'tools', 'web');
const { serve, launch, openPage, waitFor } = require(path.join(tools, 'browser.js'));
const { decodePng } = require(path.join(tools, 'png.js'));

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

class Failure extends Error {}
function check(condition, message) {
  if (!condition) throw new Failure(message);
}

// Counts the pixels of a region [x, y, w, h] of a picture that pass a test.
function count(picture, [x0, y0, w, h], test) {
  let n = 0;
  for (let y = y0; y < y0 + h; ++y) {
    for (let x = x0; x < x0 + w; ++x) {
      const i = (y * picture.width + x) * 4;
      if (test(picture.data[i], picture.data[i + 1], picture.data[i + 2])) ++n;
    }
  }
  return n;
}
const warm = (r, g, b) => r > 127 && r > b + 76;  // the sprites' orange-red
const white = (r, g, b) => r > 204 && g > 204 && b > 204;
function changed(a, b, [x0, y0, w, h]) {
  let n = 0;
  for (let y = y0; y < y0 + h; ++y) {
    for (let x = x0; x < x0 + w; ++x) {
      const i = (y * a.width + x) * 4;
      if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) ++n;
    }
  }
  return n;
}
// Mean distance of the sprites' pixels from the centre of the picture (the
// counter's rows left out): flying toward the scene magnifies it about there.
function spread(picture) {
  let n = 0, sum = 0;
  for (let y = 40; y < picture.height; ++y) {
    for (let x = 0; x < picture.width; ++x) {
      const i = (y * picture.width + x) * 4;
      if (warm(picture.data[i], picture.data[i + 1], picture.data[i + 2])) {
        ++n;
        sum += Math.hypot(x - picture.width / 2, y - picture.height / 2);
      }
    }
  }
  return n ? sum / n : 0;
}

// Checks of a picture of the running scene; `what` names it in failures.
// What is wrong with a picture of the scene (sprites in all four quarters,
// the rate text in the corner), or null.
function sceneFault(picture) {
  const warmPixels = count(picture, [0, 0, 800, 600], warm);
  if (warmPixels <= 200) return `no orange-red sprites drawn (${warmPixels} pixels)`;
  for (const quarter of [[0, 0, 400, 300], [400, 0, 400, 300], [0, 300, 400, 300], [400, 300, 400, 300]]) {
    const n = count(picture, quarter, warm);
    if (n <= 20) return `no sprites in the quarter ${quarter} (${n} pixels)`;
  }
  const text = count(picture, [0, 0, 120, 24], white);
  if (text <= 20) return `no white frame-rate text in the corner (${text} pixels)`;
  return null;
}

// Waits for the scene to show, then for the counter to show a new rate and
// the world to turn. The counter changes once a window of at least a
// second, which a loaded machine stretches: the deadlines only tell a page
// that stopped from a slow one.
async function checkScene(page, what) {
  let first, fault;
  for (const shownBy = Date.now() + 30000; ;) {
    first = await shot(page);
    fault = sceneFault(first);
    if (!fault || Date.now() > shownBy) break;
    await sleep(200);
  }
  check(!fault, `${what}: ${fault}`);
  const warmPixels = count(first, [0, 0, 800, 600], warm);
  const text = count(first, [0, 0, 120, 24], white);
  const started = Date.now();
  let textChanged = 0, sceneChanged = 0;
  for (;;) {
    const later = await shot(page);
    textChanged = changed(first, later, [0, 0, 120, 24]);
    sceneChanged = changed(first, later, [0, 40, 800, 560]);
    if (textChanged > 0 && sceneChanged > 1000) break;
    check(Date.now() - started < 10000,
          `${what}: in 10 s ${textChanged ? '' : 'the frame-rate text did not change, '}` +
          `${textChanged} text and ${sceneChanged} scene pixels changed (the world turning changes over 1000)`);
    await sleep(200);
  }
  return `${warmPixels} orange-red pixels, ${text} white pixels in the corner; ` +
         `${((Date.now() - started) / 1000).toFixed(1)} s later ` +
         `${textChanged} text pixels and ${sceneChanged} scene pixels changed`;
}

async function shot(page) {
  return decodePng(await page.screenshot({ clip: { x: 0, y: 0, width: 800, height: 600 } }));
}

async function started(page) {
  await waitFor(page, () => Module.framesPresented > 0 || Module.exitCode !== undefined, 60000);
  check(await page.evaluate(() => Module.exitCode === undefined), 'the program ended before its first frame');
}

async function escapeAndExpectZero(page) {
  await page.keyboard.press('Escape');
  await waitFor(page, () => Module.exitCode !== undefined, 10000)
    .catch(() => { throw new Failure('the program did not end on Escape'); });
  const code = await page.evaluate(() => Module.exitCode);
  check(code === 0, `exit code ${code} after Escape`);
}

// The orientation frame of fill_rule_page.cpp: where each colour must be.
const kOrientation = [
  { what: 'red block at the top-left', x: 4, y: 4, rgb: [255, 0, 0] },
  { what: 'black right of it', x: 60, y: 4, rgb: [0, 0, 0] },
  { what: 'quad texture, first row, left', x: 28, y: 12, rgb: [0, 255, 0] },
  { what: 'quad texture, first row, right', x: 36, y: 12, rgb: [0, 0, 255] },
  { what: 'quad texture, second row, left', x: 28, y: 20, rgb: [255, 255, 0] },
  { what: 'quad texture, second row, right', x: 36, y: 20, rgb: [0, 255, 255] },
  { what: 'sprite texture, first row, left', x: 48, y: 28, rgb: [0, 255, 0] },
  { what: 'sprite texture, first row, right', x: 57, y: 28, rgb: [0, 0, 255] },
  { what: 'sprite texture, second row, left', x: 48, y: 37, rgb: [255, 255, 0] },
  { what: 'sprite texture, second row, right', x: 57, y: 37, rgb: [0, 255, 255] },
];

// Runs fill_rule_page.cpp's checks; `target` is where the device must draw,
// `scale` the canvas's size over the back buffer's.
async function fillRule(page, messages, target, scale = 1) {
  await started(page);
  check(messages.includes(`target: ${target}`), `the device does not draw into the ${target}: ` +
        JSON.stringify(messages.filter(text => text.startsWith('target:'))));
  const lines = messages.filter(text => text.startsWith('fill rule:'));
  const summary = /^fill rule: (\d+) cases, (\d+) wrong, (\d+) skipped$/.exec(lines[lines.length - 1] || '');
  check(summary, `no summary of the fill-rule cases:\n  ${messages.join('\n  ')}`);
  const okLines = lines.filter(text => text.endsWith(': ok'));
  // The triangles and the four sprites on or clear of ties are never skipped.
  check(Number(summary[1]) >= 5 && okLines.length === Number(summary[1]) && summary[2] === '0',
        `fill-rule cases wrong:\n  ${lines.join('\n  ')}`);
  const skipped = lines.filter(text => / skipped: /.test(text));
  check(skipped.length === Number(summary[3]), `skipped cases:\n  ${lines.join('\n  ')}`);
  // Sprites at the viewport's edges (tests/device/edge_sprite_cases.h): none skipped.
  const edgeLines = messages.filter(text => text.startsWith('edge sprite: '));
  const edgeSummary = /^edge sprites: (\d+) cases, (\d+) wrong$/.exec(
    messages.find(text => text.startsWith('edge sprites: ')) || '');
  check(edgeSummary, `no summary of the edge-sprite cases:\n  ${messages.join('\n  ')}`);
  check(Number(edgeSummary[1]) > 0 && edgeLines.length === Number(edgeSummary[1]) && edgeSummary[2] === '0' &&
        edgeLines.every(text => text.endsWith(': ok')),
        `edge-sprite cases wrong:\n  ${edgeLines.join('\n  ')}`);
  // Fill modes WebGL2 cannot draw are refused, solid stays.
  const fillModes = messages.filter(text => text.startsWith('fill mode: '));
  check(fillModes.length === 3 && fillModes.every(text => text.endsWith(': ok')),
        `fill modes wrong:\n  ${fillModes.join('\n  ')}`);
  const frameLine = messages.find(text => text.startsWith('orientation frame: '));
  check(frameLine, 'no orientation frame read back');
  const hex = frameLine.slice('orientation frame: '.length);
  const [width, height] = [64, 48];
  check(hex.length === width * height * 6, `the read-back frame has ${hex.length / 6} pixels`);
  await waitFor(page, () => Module.framesPresented > 2, 30000);
  const picture = decodePng(await page.screenshot({ clip: { x: 0, y: 0, width: width * scale,
                                                                 height: height * scale } }));
  if (scale === 1) {
    let differing = 0;
    for (let i = 0; i < width * height; ++i) {
      const read = [0, 1, 2].map(k => parseInt(hex.substr(i * 6 + k * 2, 2), 16));
      if (read.some((value, k) => value !== picture.data[i * 4 + k])) ++differing;
    }
    check(differing === 0, `${differing} pixels on screen differ from the frame read back`);
  }
  for (const probe of kOrientation) {
    const read = [0, 1, 2].map(k => parseInt(hex.substr((probe.y * width + probe.x) * 6 + k * 2, 2), 16));
    check(read.every((value, k) => value === probe.rgb[k]),
          `${probe.what} (${probe.x}, ${probe.y}) reads back as ${read}, not ${probe.rgb}`);
    const i = (probe.y * scale * picture.width + probe.x * scale) * 4;
    const shown = [0, 1, 2].map(k => picture.data[i + k]);
    check(shown.every((value, k) => value === probe.rgb[k]),
          `${probe.what} (${probe.x}, ${probe.y}) is ${shown}, not ${probe.rgb}`);
  }
  console.log(`target ${target}: ${okLines.length} fill-rule cases ok, ${skipped.length} skipped` +
              (skipped.length ? ` (${skipped[0].replace(/.* skipped: /, '')})` : '') +
              `, ${edgeLines.length} edge-sprite cases ok` +
              `; ${scale === 1 ? 'the frame on screen is the frame read back, ' : ''}` +
              `${kOrientation.length} probes of its orientation right, read back and on screen`);
  await escapeAndExpectZero(page);
}

// Runs the device tests' tables in the page (device_tests_page.cpp) with
// the device drawing into `target`, and reads gtest's summary from the
// console: every test that ran passed, at least `minimum` of them, and each
// skipped one is listed with its reason.
async function deviceTests(page, messages, target, minimum) {
  await waitFor(page, () => Module.exitCode !== undefined, 540000)
    .catch(() => { throw new Failure(`the device tests did not finish; last lines:\n  ${messages.slice(-5).join('\n  ')}`); });
  const code = await page.evaluate(() => Module.exitCode);
  check(messages.includes(`device tests: target ${target}`), `not run for the ${target}`);
  const lines = messages.join('\n').split('\n');
  const ran = lines.map(text => /^\[==========\] (\d+) tests? from \d+ test suites? ran/.exec(text)).find(m => m);
  const passed = lines.map(text => /^\[  PASSED  \] (\d+) tests?\./.exec(text)).find(m => m);
  const failedTests = lines.filter(text => /^\[  FAILED  \] [A-Za-z]/.test(text) && !/listed below/.test(text));
  if (failedTests.length) {
    // Each failed test's own output, from its RUN line to its FAILED line.
    const failures = [];
    for (let i = 0, start = 0; i < lines.length; ++i) {
      if (/^\[ RUN      \]/.test(lines[i])) start = i;
      if (/^\[  FAILED  \] .* \(\d+ ms\)$/.test(lines[i])) failures.push(...lines.slice(start, i + 1));
    }
    throw new Failure(`failed:\n  ${failures.join('\n  ')}`);
  }
  check(ran && passed, `no gtest summary; last lines:\n  ${lines.slice(-5).join('\n  ')}`);
  const skippedCount = lines.map(text => /^\[  SKIPPED \] (\d+) tests?, listed below/.exec(text)).find(m => m);
  const skipped = skippedCount ? Number(skippedCount[1]) : 0;
  check(Number(passed[1]) + skipped === Number(ran[1]), `${ran[1]} ran, ${passed[1]} passed, ${skipped} skipped`);
  check(Number(passed[1]) >= minimum, `only ${passed[1]} tests passed, at least ${minimum} expected`);
  check(code === 0, `exit code ${code}`);
  // Each skip with its reason: the line gtest prints after "Skipped".
  const reasons = [];
  for (let i = 0; i < lines.length; ++i) {
    const m = /^\[  SKIPPED \] (\S+) \(\d+ ms\)$/.exec(lines[i]);
    if (!m) continue;
    let j = i - 1;
    while (j > 0 && !/^\[ RUN      \]/.test(lines[j])) --j;
    const why = lines.slice(j + 1, i).filter(text => text && !/^Skipped$|: Skipped$|^WARNING: Too many active WebGL/.test(text)).join(' ');
    reasons.push(`${m[1]}: ${why}`);
  }
  for (const reason of reasons) console.log(`skipped ${reason}`);
  // The GL's complaints, each with the test that caused it.
  const complaints = [];
  for (let i = 0, test = ''; i < lines.length; ++i) {
    const run = /^\[ RUN      \] (\S+)/.exec(lines[i]);
    if (run) test = run[1];
    // Each test's window is a new canvas, and the browser keeps a released
    // device's context until it collects garbage: past 16 it drops the
    // oldest, a released one, and says so. Not a complaint about a call.
    if (/^WARNING: Too many active WebGL contexts/.test(lines[i])) continue;
    if (/^WebGL|GL_INVALID/.test(lines[i]) && !kProvokesGlErrors.includes(test)) {
      complaints.push(`${test}: ${lines[i]}`);
    }
  }
  check(complaints.length === 0, `the GL complained:\n  ${complaints.join('\n  ')}`);
  console.log(`target ${target}: ${ran[1]} tests ran, ${passed[1]} passed, ${skipped} skipped, 0 failed`);
}

// The test that makes GL errors of its own before creating resources.
const kProvokesGlErrors = ['DeviceTest.ResourcesAreCreatedDespiteEarlierUnrelatedGlErrors'];
// Fewer passing than this means the page ran only part of the tables.
const kDeviceTestsMinimum = 290;

// What Firefox says on its standard error about what a case does on purpose,
// each pattern excusing one line: the lost case loses the context twice, and
// kProvokesGlErrors makes its two errors twice.
const kLossNote = /, line \d+: WebGL context was lost\.$/;
const kProvoked = [/WebGL warning: enable\/disable: Bad `cap`: 0xffff$/, /WebGL warning: viewport: `width` must be non-negative\.$/];
const kExcusedComplaints = { lost: [kLossNote, kLossNote], device: [...kProvoked, ...kProvoked] };
const kTooManyContexts = /, line \d+: Exceeded \d+ live WebGL contexts for this principal, losing the least recently used one\.$/;

const cases = {
  fill: (page, messages) => fillRule(page, messages, 'window'),
  fill_stretched: (page, messages) => fillRule(page, messages, 'framebuffer', 2),
  device: (page, messages) => deviceTests(page, messages, 'window', kDeviceTestsMinimum),
  device_stretched: (page, messages) => deviceTests(page, messages, 'framebuffer', kDeviceTestsMinimum),

  async scene(page) {
    await started(page);
    console.log(`picture: ${await checkScene(page, 'the scene')}`);
    await escapeAndExpectZero(page);
  },

  async lost(page) {
    await started(page);
    console.log(`before the loss: ${await checkScene(page, 'before the loss')}`);
    const status = () => page.evaluate(() => document.getElementById('status').textContent);
    // The extension's loss is the browser's own: the same events, the same
    // lost context, as a GPU reset gives.
    const lose = async () => {
      const offered = await page.evaluate(() => {
        const gl = document.querySelector('canvas').getContext('webgl2');
        window.lossControl = gl && gl.getExtension('WEBGL_lose_context');
        if (!window.lossControl) return false;
        window.lossControl.loseContext();
        return true;
      });
      check(offered, 'the browser offers no WEBGL_lose_context');
      await waitFor(page, () => Module.pictureLost === true || Module.exitCode !== undefined, 10000)
        .catch(async () => { throw new Failure(`the page did not say the picture was lost: "${await status()}"`); });
      check(await page.evaluate(() => Module.exitCode === undefined), 'the program ended when the context was lost');
      const says = await status();
      check(/picture was lost/.test(says), `the page says "${says}" while the context is lost`);
      return says;
    };

    const says = await lose();
    const framesAtLoss = await page.evaluate(() => (window.framesAtLoss = Module.framesPresented));
    await sleep(1500);
    const whileLost = await page.evaluate(() => ({ frames: Module.framesPresented, lost: Module.pictureLost,
                                                   exitCode: Module.exitCode }));
    check(whileLost.exitCode === undefined, `the program ended while the context was lost (${whileLost.exitCode})`);
    check(whileLost.lost === true, 'the page stopped saying the picture was lost before the context came back');
    check(whileLost.frames === framesAtLoss,
          `${whileLost.frames - framesAtLoss} frames presented into the lost context`);
    const blank = count(await shot(page), [0, 0, 800, 600], warm);
    check(blank === 0, `the lost context still shows ${blank} sprite pixels`);

    await page.evaluate(() => window.lossControl.restoreContext());
    await waitFor(page, () => Module.framesPresented > window.framesAtLoss + 10 || Module.exitCode !== undefined,
                  15000)
      .catch(() => { throw new Failure('no frame presented after the context came back'); });
    check(await page.evaluate(() => Module.exitCode === undefined), 'the program ended when the context came back');
    const back = await checkScene(page, 'after the context came back');
    const running = await status();
    check(running === 'Running.', `the page says "${running}" with the picture back`);
    console.log(`while lost the page said "${says}" and showed no frame for 1.5 s; ` +
                `after the context came back: ${back}`);

    // Lost again, the program still ends on Escape.
    await lose();
    await escapeAndExpectZero(page);
    const ended = await status();
    check(/exited with code 0/.test(ended), `the page says "${ended}" after Escape with the context lost`);
    console.log(`lost again, Escape ended the program: "${ended}"`);
  },

  async camera(page) {
    await started(page);
    // The streams grow for their first seconds; later, the spin alone moves
    // the spread by less than a fifth from one second to the next. Near the
    // scene much of it leaves the picture, so the check flies back first
    // (S) and then forward (W), where the whole scene stays in view.
    await sleep(5000);
    const start = spread(await shot(page));
    // How far the camera flies depends on how long the program sees the key
    // down, which a loaded machine stretches or shortens: the key is held
    // until the picture shows a little more than the check asks, then let go,
    // and the picture taken ten frames later.
    const hold = async (key, reached, what) => {
      await page.keyboard.down(key);
      const heldSince = Date.now();
      for (;;) {
        const now = spread(await shot(page));
        if (reached(now)) break;
        if (Date.now() - heldSince > 15000) {
          await page.keyboard.up(key);
          throw new Failure(`${what}: after 15 s of ${key} the sprites' mean distance from the centre is ` +
                            `${now.toFixed(1)} px (${start.toFixed(1)} px at the start)`);
        }
      }
      await page.keyboard.up(key);
      await page.evaluate(() => { window.framesMark = Module.framesPresented; });
      await waitFor(page, () => Module.framesPresented > window.framesMark + 10 || Module.exitCode !== undefined,
                    15000);
      return spread(await shot(page));
    };
    // 20 units a second from 30 units away: S to about 50, W to about 30.
    const back = await hold('s', now => now < 0.6 * start, 'holding S did not take the camera away');
    const forward = await hold('w', now => now > 1.7 * back, 'holding W did not bring the scene closer');
    console.log(`sprites' mean distance from the centre: ${start.toFixed(1)} px, after S ${back.toFixed(1)} px, ` +
                `after W ${forward.toFixed(1)} px`);
    check(back < 0.75 * start, `holding S did not take the camera away (${start} -> ${back})`);
    check(forward > 1.5 * back, `holding W did not bring the scene closer (${back} -> ${forward})`);
    await escapeAndExpectZero(page);
  },

  async escape(page) {
    await started(page);
    const layout = await page.evaluate(() => {
      const canvas = document.querySelector('canvas');
      const box = canvas.getBoundingClientRect();
      return { title: document.title, x: box.x, y: box.y, width: canvas.width, height: canvas.height,
               shown: getComputedStyle(canvas).display !== 'none' };
    });
    check(layout.title === 'Direct3D9App', `page title "${layout.title}"`);
    check(layout.x === 0 && layout.y === 0, `canvas at ${layout.x},${layout.y}, not the top-left corner`);
    check(layout.width === 800 && layout.height === 600, `canvas ${layout.width} x ${layout.height}`);
    check(layout.shown, 'the canvas is hidden');
    // The background is cleared to black: most of the picture stays dark,
    // from the first frame on (ten of them, to be sure one is on screen).
    await waitFor(page, () => Module.framesPresented > 10 || Module.exitCode !== undefined, 30000);
    const picture = await shot(page);
    const dark = count(picture, [0, 0, 800, 600], (r, g, b) => r + g + b < 77) / (800 * 600);
    check(dark > 0.5, `the picture is not mostly black (dark share ${dark})`);
    await escapeAndExpectZero(page);
    const frames = await page.evaluate(() => Module.framesPresented);
    await sleep(500);
    const after = await page.evaluate(() => ({
      frames: Module.framesPresented,
      status: document.getElementById('status').textContent,
      canvases: document.querySelectorAll('canvas').length,
    }));
    check(after.frames === frames, `frames still presented after the exit (${frames} -> ${after.frames})`);
    check(/exited with code 0/.test(after.status), `the page says "${after.status}"`);
    check(after.canvases === 0, 'the window\'s canvas is still on the page');
    console.log(`exit code 0 after ${frames} frames; the page says "${after.status}"`);
  },

  async keys(page) {
    await started(page);
    const page_ = await page.evaluate(() => {
      const picture = document.querySelector('canvas').getBoundingClientRect();
      const help = document.getElementById('help');
      const box = help && help.getBoundingClientRect();
      return { help: help && help.innerText, top: box && box.top, height: box && box.height,
               pictureBottom: picture.bottom, focused: document.activeElement && document.activeElement.tagName };
    });
    check(page_.help, 'no help on the page');
    check(page_.top >= page_.pictureBottom && page_.height > 0,
          `the help is not below the picture (top ${page_.top}, height ${page_.height}, picture's bottom ${page_.pictureBottom})`);
    const missing = ['W / S', 'A / D', 'R / F', 'Up / Down', 'Left / Right', 'N / M', 'Escape',
                     'Running.', 'The program exited with code 0.', 'The picture was lost',
                     'The program stopped with an error']
      .filter(text => !page_.help.includes(text));
    check(missing.length === 0, `the help does not name ${JSON.stringify(missing)}:\n${page_.help}`);
    // The first key the page gets, with nothing clicked.
    await escapeAndExpectZero(page);
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    check(status === 'The program exited with code 0.', `the page says "${status}" after Escape`);
    console.log(`the help is below the picture and names the keys; the keyboard was on the ${page_.focused}, ` +
                `nothing clicked, and Escape ended the program: "${status}"`);
  },

  async text_field(page) {
    await started(page);
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    // Waits until the program has had its turns at whatever keys it was
    // given: ten frames later it has read its queue, or it has ended.
    const turns = async () => {
      await page.evaluate(() => { window.framesMark = Module.framesPresented; });
      await waitFor(page, () => Module.framesPresented > window.framesMark + 10 || Module.exitCode !== undefined,
                    15000);
      check(await page.evaluate(() => Module.exitCode === undefined),
            'the program ended on keys typed into the text field');
    };
    const picture = await page.evaluate(() => document.querySelector('canvas').id);
    check(await focused() === picture, `the keyboard is on ${await focused()}, not on the picture`);
    // A field before the picture in the page's order of Tab.
    await page.evaluate(() => {
      const field = document.createElement('input');
      field.id = 'field';
      document.getElementById('status').after(field);
    });
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    check(await focused() === 'field', `Shift+Tab on the picture took the keyboard to ${await focused()}, not the field`);
    await page.keyboard.type('wasd');
    await page.keyboard.press('Escape');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.type('n');
    await turns();
    const typed = await page.evaluate(() => document.getElementById('field').value);
    check(typed === 'wasnd', `the field holds "${typed}", not "wasnd"`);
    await page.keyboard.press('Tab');
    check(await focused() === picture, `Tab in the field took the keyboard to ${await focused()}, not the picture`);
    await escapeAndExpectZero(page);
    console.log(`the field holds "${typed}" (an arrow moved its caret), Escape typed there did not end the program; ` +
                'Shift+Tab took the keyboard to the field and Tab back; Escape on the picture ended it with 0');
  },

  async scroll(page) {
    await started(page);
    // A page taller than the window, scrolled to its top, the keyboard on
    // the picture; a listener after the program's sees each key's default.
    await page.evaluate(() => {
      document.body.style.minHeight = '5000px';
      window.scrollTo(0, 0);
      window.keysSeen = [];
      window.addEventListener('keydown', event => window.keysSeen.push([event.key, event.defaultPrevented]));
    });
    const programs = ['ArrowDown', 'ArrowUp', 'ArrowRight', 'ArrowLeft', ' ', 'w', 's', 'n'];
    const others = ['PageDown', 'Tab'];  // none of the program's: the page keeps their defaults
    for (const key of programs) await page.keyboard.press(key);
    await page.evaluate(() => { window.framesMark = Module.framesPresented; });
    await waitFor(page, () => Module.framesPresented > window.framesMark + 10 || Module.exitCode !== undefined, 15000);
    const scrolled = await page.evaluate(() => window.scrollY);
    check(scrolled === 0, `the program's keys scrolled the page by ${scrolled} px`);
    for (const key of others) await page.keyboard.press(key);
    const seen = await page.evaluate(() => window.keysSeen);
    for (const key of [...programs, ...others]) {
      const entry = seen.find(([name]) => name === key);
      check(entry, `no keydown of "${key}" reached the page`);
      check(entry[1] === programs.includes(key),
            `"${key}": its default ${entry[1] ? 'prevented' : 'kept'} (${JSON.stringify(seen)})`);
    }
    await page.focus('canvas');
    await escapeAndExpectZero(page);
    console.log(`arrows, space and letters on the picture: default prevented, the page unscrolled; ` +
                `PageDown and Tab kept their defaults`);
  },

  async blur(page) {
    await started(page);
    await sleep(5000);  // the streams grow for their first seconds (see camera)
    const start = spread(await shot(page));
    // S held flies the camera away: the picture shrinks toward its centre.
    await page.keyboard.down('s');
    for (const heldSince = Date.now(); ;) {
      if (spread(await shot(page)) < 0.8 * start) break;
      check(Date.now() - heldSince < 15000, 'holding S did not take the camera away');
    }
    // The page loses the keyboard with S still down, and never hears it
    // come up: the program lets go of it, and the camera stops.
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
    await page.evaluate(() => { window.framesMark = Module.framesPresented; });
    await waitFor(page, () => Module.framesPresented > window.framesMark + 10 || Module.exitCode !== undefined, 15000);
    const atBlur = spread(await shot(page));
    // Two seconds more of S would take it 40 units further, halving the
    // spread; the spin alone moves it by less than a fifth.
    await sleep(2000);
    const later = spread(await shot(page));
    console.log(`sprites' mean distance from the centre: ${start.toFixed(1)} px at the start, ` +
                `${atBlur.toFixed(1)} px as the page lost the keyboard, ${later.toFixed(1)} px 2 s later`);
    check(later > 0.8 * atBlur, `the camera flew on after the page lost the keyboard (${atBlur} -> ${later})`);
    await page.keyboard.up('s');
    await escapeAndExpectZero(page);
  },

  async missing(page, messages) {
    const boxes = [];
    for (let i = 0; i < 2; ++i) {
      await page.waitForSelector('dialog.message-box[open]', { timeout: 60000 });
      const box = await page.evaluate(() => {
        const open = document.querySelectorAll('dialog.message-box[open]');
        const dialog = open[0];
        return { count: open.length, caption: dialog.querySelector('h2').textContent,
                 text: dialog.querySelector('p').textContent, modal: dialog.matches(':modal') };
      });
      check(box.count === 1, `${box.count} boxes open at once`);
      check(box.modal, 'the box is not modal');
      boxes.push(`${box.caption}: ${box.text}`);
      // The program waits for the box: no second box while this one is up.
      await sleep(300);
      check(await page.evaluate(() => document.querySelectorAll('dialog.message-box').length === 1),
            'a second box appeared before the first was closed');
      await page.click('dialog.message-box[open] button');
    }
    const expected = ['PSystem: D3DXCreateTextureFromFile() - FAILED', 'Error: Setup() - FAILED'];
    check(JSON.stringify(boxes) === JSON.stringify(expected), `boxes ${JSON.stringify(boxes)}`);
    await waitFor(page, () => Module.exitCode !== undefined, 10000)
      .catch(() => { throw new Failure('the program did not stop after the boxes'); });
    const code = await page.evaluate(() => Module.exitCode);
    check(code === 0, `exit code ${code}`);
    const logged = messages.filter(text => expected.includes(text));
    check(JSON.stringify(logged) === JSON.stringify(expected), `console lines ${JSON.stringify(logged)}`);
    const frames = await page.evaluate(() => Module.framesPresented || 0);
    check(frames === 0, `${frames} frames presented`);
    console.log(`boxes in order: ${boxes.join(' | ')}; exit code 0`);
  },

  async extents(page, messages) {
    await waitFor(page, () => Module.exitCode !== undefined, 120000)
      .catch(() => { throw new Failure('the check did not finish'); });
    const lines = messages.filter(text => /^(em \d+|fault): /.test(text));
    for (const line of lines) console.log(line);
    const sizes = lines.filter(line => line.startsWith('em ')).length;
    check(sizes === 3, `${sizes} of 3 sizes measured`);
    const faults = lines.length - sizes;
    const code = await page.evaluate(() => Module.exitCode);
    check(faults === 0 && code === 0, `${faults} faults, exit code ${code}`);
  },
};

async function main() {
  const [name, buildDir] = process.argv.slice(2);
  if (!cases[name] || !buildDir) {
    console.error(`usage: page_e2e.js ${Object.keys(cases).join('|')} BUILD_DIR`);
    return 2;
  }
  // The page without the sprite is the same page loading the program built
  // with no Resource/ in its file system; the extents and fill checks are
  // programs of their own, served in the same way.
  const program = {
    missing: 'Direct3D9App-bare', extents: 'text_extent_page', fill: 'web_fill_rule', fill_stretched: 'web_fill_rule',
    device: 'web_device_tests', device_stretched: 'web_device_tests',
  };
  const query = { fill_stretched: '?arg=2', device: '?arg=window', device_stretched: '?arg=framebuffer' }[name] || '';
  const aliases = program[name] ? { '/Direct3D9App.js': `/${program[name]}.js` } : {};
  const { server, port } = await serve(path.resolve(buildDir), { aliases });
  // The browser: BROWSER (chromium or firefox; Firefox under an X display).
  const session = await launch();
  const { browser, close } = session;
  try {
    const origin = `http://127.0.0.1:${port}`;
    const mark = session.mark();
    const { page, console: messages } = await openPage(browser, `${origin}/${query}`);
    await cases[name](page, messages);
    // The browser's notes on performance (a read-back stalls its GPU process) are not errors.
    // The device tests' page checks its console test by test (deviceTests).
    const errors = name.startsWith('device') ? [] : messages.filter(text => /^page error|WebGL|GL_INVALID/.test(text) &&
                                           !/GL Driver Message \(OpenGL, Performance/.test(text));
    check(errors.length === 0, `errors in the console:\n  ${errors.join('\n  ')}`);
    // Firefox's WebGL warnings and the page's errors reach only its standard
    // error, all of it once the browser has closed.
    await close();
    const excused = [...(kExcusedComplaints[name.replace(/_stretched$/, '')] || [])];
    // Each test's window is a new canvas, and Firefox keeps a released
    // device's context until it collects garbage: past 300 it drops the
    // oldest, a released one (every test passed, so none in use was), and
    // says so and that it was lost, as Chromium does past 16 (deviceTests).
    if (name.startsWith('device')) {
      const dropped = session.complaints(origin, mark).filter(text => kTooManyContexts.test(text)).length;
      for (let i = 0; i < dropped; ++i) excused.push(kTooManyContexts, kLossNote);
    }
    const complaints = session.complaints(origin, mark).filter(text => {
      const at = excused.findIndex(pattern => pattern.test(text));
      return at < 0 || !excused.splice(at, 1);
    });
    check(complaints.length === 0, `${session.name} complained on its standard error:\n  ${complaints.join('\n  ')}`);
    console.log(`PASS: ${name} (${session.name})`);
    return 0;
  } catch (error) {
    console.error(`FAIL: ${name} (${session.name}): ${error instanceof Failure ? error.message : error.stack}`);
    return 1;
  } finally {
    await close();
    server.close();
  }
}

main().then(code => { process.exitCode = code; });
