// End-to-end checks of the web build in headless Chromium, one case a run:
//   node page_e2e.js CASE BUILD_DIR
// or in Firefox ESR, which draws WebGL only with an X display:
//   BROWSER=firefox tools/lib/with_xvfb.sh node page_e2e.js CASE BUILD_DIR
// scene    sprites in all four quarters, the rate text drawn and changing, the
//          world turning
// camera   holding S flies away from the scene and W back toward it: the
//          picture shrinks toward its centre and spreads out again
// layout_keys
//          a Russian layout's keys (key "\u044b" at KeyS, "\u0446" at KeyW) fly
//          the camera back and forth by their place
// keypad   keypad 4 with NumLock off (key ArrowLeft at Numpad4) turns the
//          camera left
// escape   the canvas is the 800 x 600 window, shown at its size in the middle
//          of a larger browser window, on a page named Direct3D9App; Escape
//          stops the loop and the page says code 0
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
//          space, PageDown, letters, 9, F12) pressed on the picture have their
//          default prevented and leave the page unscrolled; Tab keeps its
// blur     S held, then the page loses the keyboard (blur) before S comes
//          up: the program lets go of S, and the camera stops flying away
// missing  a page whose file system lacks Resource/particle.bmp shows the two
//          boxes in the desktop's order, one at a time, then stops with code 0
// extents  GDI's text extents agree with the glyphs it draws (the check of
//          tests/gdi/text_ink.h, built as text_extent_page)
// present  what Present shows (present_page.cpp): the device draws into the
//          canvas; the frame on screen is the frame read back, rows
//          top-first, with the top-left at the top-left and textures upright
//          (the frame read back is also a device test, tests/device)
// present_stretched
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
// fit      in a 400 x 300 browser window the 800 x 600 picture is shown whole,
//          scaled to 400 x 300 and centred; no touch buttons without a touch
//          screen; Escape still ends it
// touch_phone, touch_tablet
//          Chromium's emulation of a phone (390 x 844, scale 3) and a tablet
//          (820 x 1180, scale 2): laid out at the device's width, the
//          picture fitted, the touch buttons shown clear of its centre and
//          named by the help; a held button flies the camera and letting go
//          (lift, cancel, focus lost) stops it; two fingers hold two keys;
//          the quit button ends the program with code 0 (touchControls)
// gamepad  a gamepad's sticks fly and turn the camera, at rest it stops, and
//          Start ends the program with code 0
'use strict';
const path = require('path');
const tools = path.join(__dirname, '..', '..', 'tools', 'lib', 'web');
const { serve, launch, openPage, pictureBox, waitFor } = require(path.join(tools, 'browser.js'));
const { spawnSync } = require('child_process');
const { PNG } = require(require.resolve('pngjs', { paths: [tools] }));
const decodePng = bytes => PNG.sync.read(Buffer.from(bytes));
const compareImages = path.join(__dirname, '..', '..', 'tools', 'capture', 'compare_images.py');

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

// The scene check of the desktop's tests (compare_images.py --scene:
// sprites in all four quarters, the rate text in the corner) on a PNG:
// { fault, said }, fault null where it passes, said what it counted.
function sceneCheck(png) {
  const run = spawnSync('/usr/bin/python3', [compareImages, '--scene', '-'], { input: png, encoding: 'utf8' });
  if (run.status !== 0 && run.status !== 1) throw new Error(`compare_images.py --scene: ${run.error || run.stderr}`);
  const said = run.stdout.trim();
  return run.status === 0 ? { fault: null, said: said.replace(/^picture: /, '') } : { fault: said, said };
}

// Waits for the scene to show, then for the counter to show a new rate and
// the world to turn. The counter changes once a window of at least a
// second, which a loaded machine stretches: the deadlines only tell a page
// that stopped from a slow one.
async function checkScene(page, what) {
  let png, scene;
  for (const shownBy = Date.now() + 30000; ;) {
    png = await shotPng(page);
    scene = sceneCheck(png);
    if (!scene.fault || Date.now() > shownBy) break;
    await sleep(200);
  }
  check(!scene.fault, `${what}: ${scene.fault}`);
  const first = decodePng(png);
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
  return `${scene.said}; ` +
         `${((Date.now() - started) / 1000).toFixed(1)} s later ` +
         `${textChanged} text pixels and ${sceneChanged} scene pixels changed`;
}

// The picture as the page shows it, which must be at the window's own size.
async function shotPng(page) {
  const box = await pictureBox(page);
  check(box && box.width === 800 && box.height === 600, `the picture is shown at ${JSON.stringify(box)}, not 800 x 600`);
  return page.screenshot({ clip: box });
}
async function shot(page) {
  return decodePng(await shotPng(page));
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

// The orientation frame (tests/device/orientation_frame.h): where each colour must be.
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

// Runs present_page.cpp's checks; `target` is where the device must draw,
// `scale` the canvas's size over the back buffer's.
async function present(page, messages, target, scale = 1) {
  await started(page);
  check(messages.includes(`target: ${target}`), `the device does not draw into the ${target}: ` +
        JSON.stringify(messages.filter(text => text.startsWith('target:'))));
  const frameLine = messages.find(text => text.startsWith('orientation frame: '));
  check(frameLine, 'no orientation frame read back');
  const hex = frameLine.slice('orientation frame: '.length);
  const [width, height] = [64, 48];
  check(hex.length === width * height * 6, `the read-back frame has ${hex.length / 6} pixels`);
  await waitFor(page, () => Module.framesPresented > 2, 30000);
  const box = await pictureBox(page);
  check(box && box.width === width * scale && box.height === height * scale && Number.isInteger(box.x) &&
        Number.isInteger(box.y), `the window is shown at ${JSON.stringify(box)}, not ${width * scale} x ${height * scale} on whole pixels`);
  const picture = decodePng(await page.screenshot({ clip: box }));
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
  console.log(`target ${target}: ${scale === 1 ? 'the frame on screen is the frame read back, ' : ''}` +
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

// The camera as the program sets it, watched in the page's WebGL2 calls (a
// script run before the page's own): the device's world-view matrix
// (u_worldView) carries in its translation where the world's origin, the
// scene's centre, lies in the camera's space. The world only spins about
// that origin, so the origin moves only when the camera does: its distance
// changes as the camera flies, its bearing as it turns. `changedAt` is the
// count of presented frames when it last moved.
function watchCamera() {
  const camera = window.camera = { origin: null, changedAt: 0 };
  const views = new WeakSet();
  const proto = WebGL2RenderingContext.prototype;
  const getUniformLocation = proto.getUniformLocation;
  proto.getUniformLocation = function (program, name) {
    const location = getUniformLocation.call(this, program, name);
    if (location && name === 'u_worldView') views.add(location);
    return location;
  };
  const uniformMatrix4fv = proto.uniformMatrix4fv;
  proto.uniformMatrix4fv = function (location, transpose, data, ...rest) {
    if (location && views.has(location)) {
      const at = rest[0] || 0;
      const origin = [data[at + 12], data[at + 13], data[at + 14]];
      if (!camera.origin || origin.some((value, i) => value !== camera.origin[i])) {
        camera.origin = origin;
        camera.changedAt = (window.Module && Module.framesPresented) || 0;
      }
    }
    return uniformMatrix4fv.call(this, location, transpose, data, ...rest);
  };
}
const distance = origin => Math.hypot(...origin);
const bearing = origin => Math.atan2(origin[0], origin[2]);
// Frames in which a stopped camera must not move.
const kStillFrames = 30;

// Waits until the camera has not moved for kStillFrames frames; its origin.
async function cameraStill(page, what) {
  await page.waitForFunction(frames => Module.exitCode !== undefined ||
                             (window.camera.origin && Module.framesPresented - window.camera.changedAt >= frames),
                             { timeout: 60000, polling: 100 }, kStillFrames)
    .catch(async () => {
      throw new Failure(`${what}: the camera did not stop (${JSON.stringify(await page.evaluate(() => window.camera))})`);
    });
  check(await page.evaluate(() => Module.exitCode === undefined), `${what}: the program ended`);
  return page.evaluate(() => window.camera.origin);
}

// Waits until the camera's distance from the scene's centre has changed by
// `away` (toward it when negative) and its bearing by `turned` radians, from
// `start`; its origin then.
async function cameraMoved(page, { start, away, turned }, what) {
  await page.waitForFunction(({ start, away, turned }) => {
    if (Module.exitCode !== undefined) return true;
    const origin = window.camera.origin;
    const nearer = Math.hypot(...origin) - Math.hypot(...start);
    const turn = Math.abs(Math.atan2(origin[0], origin[2]) - Math.atan2(start[0], start[2]));
    return (away === undefined || (away < 0 ? nearer <= away : nearer >= away)) &&
           (turned === undefined || turn >= turned);
  }, { timeout: 30000, polling: 50 }, { start, away, turned })
    .catch(async () => {
      const origin = await page.evaluate(() => window.camera.origin);
      throw new Failure(`${what}: the camera did not move so from ${distance(start).toFixed(2)} units away at ` +
                        `bearing ${bearing(start).toFixed(3)}: now ${distance(origin).toFixed(2)} at ${bearing(origin).toFixed(3)}`);
    });
  check(await page.evaluate(() => Module.exitCode === undefined), `${what}: the program ended`);
  return page.evaluate(() => window.camera.origin);
}

// The picture fits the browser's window: its drawing buffer is the window's
// 800 x 600, it is shown at 4:3, as large as fits but no larger than the
// window, centred, and its centre is the picture's (nothing covers it).
async function checkFitted(page, what) {
  const layout = await page.evaluate(() => {
    const canvas = document.querySelector('canvas');
    const box = canvas.getBoundingClientRect();
    const centre = [box.x + box.width / 2, box.y + box.height / 2];
    return { box: box.toJSON(), width: canvas.width, height: canvas.height, view: [innerWidth, innerHeight],
             scale: visualViewport.scale, centre, atCentre: document.elementFromPoint(...centre) === canvas };
  });
  const { box, view } = layout;
  check(layout.width === 800 && layout.height === 600, `${what}: drawing buffer ${layout.width} x ${layout.height}`);
  const expected = Math.min(800, view[0], view[1] * 4 / 3);
  const near = (a, b) => Math.abs(a - b) < 0.51;
  check(near(box.width, expected) && near(box.height, expected * 3 / 4) && near(box.x, (view[0] - box.width) / 2) &&
        near(box.y, (view[1] - box.height) / 2),
        `${what}: the picture is shown at ${JSON.stringify(box)} in the ${view.join(' x ')} browser window, not ` +
        `${expected} x ${expected * 3 / 4} centred`);
  check(box.x >= 0 && box.y >= 0 && box.right <= view[0] + 0.5 && box.bottom <= view[1] + 0.5,
        `${what}: the picture ${JSON.stringify(box)} leaves the ${view.join(' x ')} browser window`);
  check(layout.atCentre, `${what}: something covers the picture's centre`);
  return layout;
}

// The page's touch controls: each key's control, whether it shows, its box.
function controlsOf(page) {
  return page.evaluate(() => Object.fromEntries(Array.from(document.querySelectorAll('#controls [data-key]'), control => {
    const box = control.getBoundingClientRect();
    return [control.dataset.key, { x: box.x + box.width / 2, y: box.y + box.height / 2, box: box.toJSON(),
                                   shown: box.width > 0 && getComputedStyle(control).visibility !== 'hidden',
                                   held: control.classList.contains('held') }];
  })));
}
const kControlKeys = ['W', 'S', 'A', 'D', 'R', 'F', 'Left', 'Right', 'Up', 'Down', 'N', 'M', 'Escape'];

async function touch(cdp, type, points = []) {
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
}
const finger = (control, id) => ({ x: control.x, y: control.y, id, radiusX: 5, radiusY: 5, force: 1 });

// The page on a touch device (`device`, Chromium's emulation): laid out at
// the device's width, the picture fitted; the controls shown, clear of the
// picture's centre and named by the help; a held control flies the camera
// and letting go stops it, whether the finger lifts, the touch is cancelled
// or the page loses the focus; two fingers hold two keys, and lifting one
// lets go of its key only; the quit control ends the program with code 0.
async function touchControls(page, device, screenshot) {
  await started(page);
  const view = await page.evaluate(() => [innerWidth, innerHeight, visualViewport.scale]);
  check(view[0] === device.width && view[1] === device.height && view[2] === 1,
        `laid out at ${view[0]} x ${view[1]}, zoomed to ${view[2]}, not at the device's ${device.width} x ${device.height}`);
  const { box, centre } = await checkFitted(page, 'on the touch screen');
  const controls = await controlsOf(page);
  for (const key of kControlKeys) {
    const control = controls[key];
    check(control && control.shown, `no control for ${key} shows`);
    const b = control.box;
    check(b.x >= 0 && b.y >= 0 && b.right <= view[0] && b.bottom <= view[1], `the ${key} control ${JSON.stringify(b)} is off the screen`);
    check(!(b.left <= centre[0] && centre[0] <= b.right && b.top <= centre[1] && centre[1] <= b.bottom),
          `the ${key} control covers the picture's centre`);
  }
  const help = await page.evaluate(() => document.getElementById('help').innerText);
  const unnamed = ['On a touch screen', 'Move', 'Look', 'Esc quit', 'hold one to fly', 'several fingers'].filter(text => !help.includes(text));
  check(unnamed.length === 0, `the help does not name ${JSON.stringify(unnamed)}`);
  const cdp = await page.createCDPSession();

  // Standing still first: what the camera watch sees moves with the camera
  // only, not with the spinning world.
  let origin = await cameraStill(page, 'before any touch');
  const moves = [];
  const holds = [
    { key: 'W', away: -2, release: 'lift' },
    { key: 'S', away: 2, release: 'cancel' },
    { key: 'W', away: -2, release: 'blur' },
  ];
  for (const hold of holds) {
    const start = origin;
    const held = finger(controls[hold.key], 1);
    await touch(cdp, 'touchStart', [held]);
    const moved = await cameraMoved(page, { start, away: hold.away }, `holding ${hold.key}`);
    check((await controlsOf(page))[hold.key].held, `the ${hold.key} control does not show it is held`);
    if (hold.release === 'lift') await touch(cdp, 'touchEnd', [held]);
    if (hold.release === 'cancel') await touch(cdp, 'touchCancel');
    if (hold.release === 'blur') await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    origin = await cameraStill(page, `${hold.key} let go by ${hold.release}`);
    check(!(await controlsOf(page))[hold.key].held, `the ${hold.key} control still shows it is held after ${hold.release}`);
    if (hold.release === 'blur') {
      // The finger lifted later lets go of nothing more.
      await touch(cdp, 'touchEnd', [held]);
      const after = await cameraStill(page, 'the finger lifted after the focus went');
      check(after.every((value, i) => value === origin[i]), 'the camera moved when the finger lifted after the focus went');
    }
    moves.push(`${hold.key} held: ${distance(start).toFixed(2)} -> ${distance(moved).toFixed(2)} units, ` +
               `stopped at ${distance(origin).toFixed(2)} after ${hold.release}`);
  }

  // Two fingers: forward and turn at once; lifting the first, the turn goes on alone.
  const start = origin;
  // Each finger goes down and up as an event of its own, as on a device.
  await touch(cdp, 'touchStart', [finger(controls.W, 2)]);
  await touch(cdp, 'touchStart', [finger(controls.Left, 3)]);
  const both = await cameraMoved(page, { start, away: -2, turned: 0.1 }, 'holding W and Left');
  await touch(cdp, 'touchEnd', [finger(controls.W, 2)]);
  // Let go in the same handler that takes the control's mark off.
  await waitFor(page, () => !document.querySelector('#controls [data-key="W"]').classList.contains('held'), 10000)
    .catch(() => { throw new Failure('the W control still shows it is held after its finger lifted'); });
  const lifted = await cameraMoved(page, { start: both, turned: 0.1 }, 'holding Left, W lifted');
  // The page as the device shows it, a control held.
  if (screenshot) await page.screenshot({ path: screenshot });
  const turning = await cameraMoved(page, { start: lifted, turned: 0.15 }, 'holding Left alone');
  check(Math.abs(distance(turning) - distance(lifted)) < 0.01,
        `with W lifted the camera still flies: ${distance(lifted).toFixed(3)} -> ${distance(turning).toFixed(3)} units`);
  const states = await controlsOf(page);
  check(!states.W.held && states.Left.held, 'the controls do not show W let go and Left held');
  // The buttons take no focus from the program: a keyboard still reaches it.
  const focused = await page.evaluate(() => document.activeElement && document.activeElement.tagName);
  check(['BODY', 'CANVAS'].includes(focused), `touching the buttons gave the focus to a ${focused}`);
  await touch(cdp, 'touchEnd', [finger(controls.Left, 3)]);
  origin = await cameraStill(page, 'both fingers lifted');
  moves.push(`W and Left held: ${distance(start).toFixed(2)} -> ${distance(both).toFixed(2)} units, bearing ` +
             `${bearing(start).toFixed(3)} -> ${bearing(both).toFixed(3)}; Left alone turned to ` +
             `${bearing(turning).toFixed(3)} at ${distance(turning).toFixed(3)} units`);

  // The quit control is Escape.
  await touch(cdp, 'touchStart', [finger(controls.Escape, 4)]);
  await touch(cdp, 'touchEnd', [finger(controls.Escape, 4)]);
  await waitFor(page, () => Module.exitCode !== undefined, 10000)
    .catch(() => { throw new Failure('the program did not end on the quit control'); });
  const code = await page.evaluate(() => Module.exitCode);
  check(code === 0, `exit code ${code} after the quit control`);
  const shown = await page.evaluate(() => getComputedStyle(document.getElementById('controls')).display);
  check(shown === 'none', 'the controls still show after the program ended');
  console.log(`laid out at ${view[0]} x ${view[1]}; the picture shown at ${box.width} x ${box.height} from ` +
              `${box.x},${box.y}; ${kControlKeys.length} controls clear of its centre`);
  for (const move of moves) console.log(move);
  console.log(`the quit control ended the program with code 0${screenshot ? `; screenshot ${screenshot}` : ''}`);
}

// A gamepad in the browser's standard layout whose sticks and buttons the
// check sets (window.fakePad), in place of the browser's own.
function fakeGamepad() {
  const pad = window.fakePad = {
    id: 'check pad', index: 0, connected: true, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  navigator.getGamepads = () => [pad, null, null, null];
}
// Sets the fake pad's axes and buttons (those not named go back to rest).
function setPad(page, { axes = {}, buttons = [] } = {}) {
  return page.evaluate(({ axes, buttons }) => {
    window.fakePad.axes = [0, 1, 2, 3].map(i => axes[i] || 0);
    window.fakePad.buttons.forEach((button, i) => {
      button.pressed = buttons.includes(i);
      button.value = button.pressed ? 1 : 0;
    });
    window.fakePad.timestamp = performance.now();
  }, { axes, buttons });
}

// Chromium's emulation of a phone and a tablet.
const kDevices = {
  touch_phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  touch_tablet: { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};
// The browser's window of a case, where it is not launch()'s own.
const kWindows = { fit: { width: 400, height: 300 } };

const cases = {
  present: (page, messages) => present(page, messages, 'window'),
  present_stretched: (page, messages) => present(page, messages, 'framebuffer', 2),
  device: (page, messages) => deviceTests(page, messages, 'window', kDeviceTestsMinimum),
  device_stretched: (page, messages) => deviceTests(page, messages, 'framebuffer', kDeviceTestsMinimum),

  touch_phone: (page, messages, { buildDir }) =>
    touchControls(page, kDevices.touch_phone, path.join(buildDir, 'page-phone.png')),
  touch_tablet: (page, messages, { buildDir }) =>
    touchControls(page, kDevices.touch_tablet, path.join(buildDir, 'page-tablet.png')),

  // A gamepad flies the camera as the keys do: the left stick pushed up
  // flies toward the scene, and back at rest the camera stops; pulled down
  // with the right stick to the left, it flies away and turns at once;
  // Start ends the program with code 0.
  async gamepad(page) {
    await started(page);
    let origin = await cameraStill(page, 'before the pad is touched');
    const moves = [];
    const steps = [
      { what: 'left stick up', pad: { axes: { 1: -1 } }, move: { away: -2 } },
      { what: 'left stick down, right stick left', pad: { axes: { 1: 1, 2: -1 } }, move: { away: 2, turned: 0.1 } },
    ];
    for (const step of steps) {
      const start = origin;
      await setPad(page, step.pad);
      const moved = await cameraMoved(page, { start, ...step.move }, step.what);
      await setPad(page);
      origin = await cameraStill(page, `after ${step.what}, the pad at rest`);
      moves.push(`${step.what}: ${distance(start).toFixed(2)} -> ${distance(moved).toFixed(2)} units, bearing ` +
                 `${bearing(start).toFixed(3)} -> ${bearing(moved).toFixed(3)}; stopped at rest`);
    }
    await setPad(page, { buttons: [9] });
    await waitFor(page, () => Module.exitCode !== undefined, 10000)
      .catch(() => { throw new Failure('the program did not end on Start'); });
    const code = await page.evaluate(() => Module.exitCode);
    check(code === 0, `exit code ${code} after Start`);
    for (const move of moves) console.log(move);
    console.log('Start ended the program with code 0');
  },

  async fit(page) {
    await started(page);
    const { box } = await checkFitted(page, 'in a 400 x 300 window');
    check(box.width === 400 && box.height === 300, `the picture is shown at ${box.width} x ${box.height}, not 400 x 300`);
    // The whole scene, scaled: sprites in each quarter of it (the streams
    // grow there over the first seconds), and the rate's text.
    let quarters, text;
    for (const deadline = Date.now() + 30000; ;) {
      const picture = decodePng(await page.screenshot({ clip: await pictureBox(page) }));
      check(picture.width === 400 && picture.height === 300, `screenshot ${picture.width} x ${picture.height}`);
      quarters = [[0, 0, 200, 150], [200, 0, 200, 150], [0, 150, 200, 150], [200, 150, 200, 150]]
        .map(quarter => count(picture, quarter, warm));
      text = count(picture, [0, 0, 60, 12], white);
      if (quarters.every(n => n > 5) && text > 5) break;
      check(Date.now() < deadline, `after 30 s, sprites in the picture's quarters: ${quarters}; ${text} white pixels of text`);
      await sleep(200);
    }
    const controls = await page.evaluate(() => getComputedStyle(document.getElementById('controls')).display);
    check(controls === 'none', 'the touch controls show without a touch screen');
    await escapeAndExpectZero(page);
    console.log(`shown at ${box.width} x ${box.height} from ${box.x},${box.y}; sprites in its quarters ${quarters}, ` +
                `${text} white pixels of text; no touch controls; Escape ended it with code 0`);
  },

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

  async layout_keys(page) {
    await started(page);
    // A Russian layout types Cyrillic on the letter keys: the browser says
    // so in the event's key and where the key is in its code. The key is
    // held until the picture shows the flight, within a deadline: the
    // streams' own spread grows by about a fifth in ten seconds, far less
    // than what the checks wait for.
    const hold = async (key, code, test, what) => {
      const send = (type) => page.evaluate((type, key, code) => {
        const target = document.activeElement || document.body;
        target.dispatchEvent(new KeyboardEvent(type, { key, code, bubbles: true, cancelable: true }));
      }, type, key, code);
      await send('keydown');
      const deadline = Date.now() + 10000;
      let value;
      for (;;) {
        value = spread(await shot(page));
        if (test(value) || Date.now() > deadline) break;
      }
      await send('keyup');
      check(test(value), `${what}: the sprites' mean distance from the centre still ${value.toFixed(1)} px after 10 s`);
      return value;
    };
    await sleep(5000);
    const start = spread(await shot(page));
    // From 30 units away to 50 or more, and back to 33 or less.
    const back = await hold('\u044b', 'KeyS', value => value < 0.6 * start,
                            `key "\u044b" at KeyS did not take the camera away from ${start.toFixed(1)} px`);
    const forward = await hold('\u0446', 'KeyW', value => value > 0.9 * start,
                               `key "\u0446" at KeyW did not bring the scene closer from ${back.toFixed(1)} px`);
    console.log(`sprites' mean distance from the centre: ${start.toFixed(1)} px, after "\u044b" (KeyS) ` +
                `${back.toFixed(1)} px, after "\u0446" (KeyW) ${forward.toFixed(1)} px`);
    await escapeAndExpectZero(page);
  },

  async keypad(page) {
    await started(page);
    // Keypad 4 with NumLock off: the browser calls it ArrowLeft at Numpad4.
    // The camera turns left and the scene moves to the right of the picture;
    // a tenth of a second at a time, so the check never turns past it.
    const rightShare = picture => {
      const left = count(picture, [0, 40, 400, 560], warm);
      const right = count(picture, [400, 40, 400, 560], warm);
      return left + right > 0 ? right / (left + right) : 0.5;
    };
    const send = type => page.evaluate(type => {
      const target = document.activeElement || document.body;
      target.dispatchEvent(new KeyboardEvent(type, { key: 'ArrowLeft', code: 'Numpad4', bubbles: true, cancelable: true }));
    }, type);
    await sleep(5000);
    const start = rightShare(await shot(page));
    const deadline = Date.now() + 30000;
    let share = start;
    while (share <= 0.85 && Date.now() < deadline) {
      await send('keydown');
      await sleep(100);
      await send('keyup');
      share = rightShare(await shot(page));
    }
    console.log(`share of the sprites in the right half: ${start.toFixed(3)} at the start, ${share.toFixed(3)} after keypad 4`);
    check(share > 0.85, `keypad 4 (ArrowLeft at Numpad4) did not turn the camera left: the share is still ${share.toFixed(3)}`);
    await escapeAndExpectZero(page);
  },

  async escape(page) {
    await started(page);
    const layout = await page.evaluate(() => {
      const canvas = document.querySelector('canvas');
      const box = canvas.getBoundingClientRect();
      return { title: document.title, x: box.x, y: box.y, shownWidth: box.width, shownHeight: box.height,
               width: canvas.width, height: canvas.height, viewWidth: innerWidth, viewHeight: innerHeight,
               shown: getComputedStyle(canvas).display !== 'none' };
    });
    check(layout.title === 'Direct3D9App', `page title "${layout.title}"`);
    // A browser window larger than the window: shown at its size, centred.
    const centred = [(layout.viewWidth - 800) / 2, (layout.viewHeight - 600) / 2];
    check(layout.x === centred[0] && layout.y === centred[1] && layout.shownWidth === 800 && layout.shownHeight === 600,
          `canvas shown at ${layout.x},${layout.y} (${layout.shownWidth} x ${layout.shownHeight}), not 800 x 600 ` +
          `centred at ${centred} in the ${layout.viewWidth} x ${layout.viewHeight} browser window`);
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
      document.body.prepend(field);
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
    // Keys with a virtual key are the program's; Tab still moves the
    // keyboard on, or the picture would never let go of it.
    // The ends of the numbered ranges too (9 and F12).
    const programs = ['ArrowDown', 'ArrowUp', 'ArrowRight', 'ArrowLeft', ' ', 'PageDown', 'w', 's', 'n', '9', 'F12'];
    const others = ['Tab'];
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
    console.log(`arrows, space, PageDown, letters, 9 and F12 on the picture: default prevented, the page unscrolled; ` +
                `Tab kept its default`);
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
  // with no Resource/ in its file system; the extents and present checks are
  // programs of their own, served in the same way.
  const program = {
    missing: 'Direct3D9App-bare', extents: 'text_extent_page', present: 'web_present', present_stretched: 'web_present',
    device: 'web_device_tests', device_stretched: 'web_device_tests',
  };
  const query = { present_stretched: '?arg=2', device: '?arg=window', device_stretched: '?arg=framebuffer' }[name] || '';
  const aliases = program[name] ? { '/Direct3D9App.js': `/${program[name]}.js` } : {};
  const { server, port } = await serve(path.resolve(buildDir), { aliases });
  // The browser: BROWSER (chromium or firefox; Firefox under an X display).
  const session = await launch(kWindows[name] || {});
  const { browser, close } = session;
  try {
    if (kDevices[name] && session.name !== 'chromium') throw new Failure('the device emulation is Chromium\'s');
    const origin = `http://127.0.0.1:${port}`;
    const mark = session.mark();
    const prepare = kDevices[name] ? async page => {
      await page.setViewport(kDevices[name]);
      await page.evaluateOnNewDocument(watchCamera);
    } : name === 'gamepad' ? async page => {
      await page.evaluateOnNewDocument(watchCamera);
      await page.evaluateOnNewDocument(fakeGamepad);
    } : undefined;
    const { page, console: messages } = await openPage(browser, `${origin}/${query}`, { prepare });
    await cases[name](page, messages, { buildDir: path.resolve(buildDir) });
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
