// Replays a recording made by recorder.js, with no wasm and no program: a
// canvas of the page's size and context attributes, the setup calls once,
// then the recorded frames, one per animation frame, as fast as the browser
// shows frames. What a page drawing these pictures can at best do.
//   replay.html                  frames in a loop; window.floor.frames counts them
//   replay.html?check=1          the frames once, reading back the frames the recorder read
//   replay.html?check=1&skip=uploads   the same, leaving out the frames' uploads (the
//                                check must then find the pictures differ)
'use strict';
const params = new URLSearchParams(location.search);
const floor = window.floor = { ready: false, done: false, frames: 0, error: null, pixels: {} };
const kUploads = new Set(['bufferData', 'bufferSubData', 'texImage2D', 'texSubImage2D']);

// The drawing buffer before the browser takes it, leaving the state the
// next frame's calls find as it was.
function readBack(gl) {
  const framebuffer = gl.getParameter(gl.READ_FRAMEBUFFER_BINDING);
  const pack = gl.getParameter(gl.PIXEL_PACK_BUFFER_BINDING);
  const alignment = gl.getParameter(gl.PACK_ALIGNMENT);
  gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
  gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
  gl.pixelStorei(gl.PACK_ALIGNMENT, 4);
  const { width, height } = gl.canvas;
  const pixels = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  gl.pixelStorei(gl.PACK_ALIGNMENT, alignment);
  gl.bindBuffer(gl.PIXEL_PACK_BUFFER, pack);
  gl.bindFramebuffer(gl.READ_FRAMEBUFFER, framebuffer);
  return pixels;
}

async function main() {
  const recording = await (await fetch('recording.json')).json();
  const data = await (await fetch('recording.bin')).arrayBuffer();
  const { width, height, attributes, style } = recording.canvas;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.style.cssText = style;
  document.body.appendChild(canvas);
  const gl = canvas.getContext('webgl2', attributes);
  if (!gl) throw new Error('no WebGL2 context');

  // Each call made ready once: its function, its arguments with upload data
  // as views of the recording, and where objects go in at the call.
  const objects = [];
  const prepare = ([nameIndex, args, result]) => {
    const name = recording.names[nameIndex];
    const refs = [];
    const decode = (value, i) => {
      if (value === null || typeof value !== 'object') return value;
      if ('o' in value) {
        refs.push([i, value.o]);
        return null;
      }
      if ('d' in value) return new self[value.t](data, recording.blobs[value.d][0], value.n);
      if ('out' in value) return new self[value.out](value.n);
      if ('a' in value) return value.a;
      return undefined;  // nothing the replay can make (recorder.js counts these)
    };
    return { name, fn: gl[name], args: args.map(decode), refs, result };
  };
  const run = call => {
    const args = call.args;
    for (const [i, id] of call.refs) args[i] = objects[id] === undefined ? null : objects[id];
    const result = call.fn.apply(gl, args);
    if (call.result) objects[call.result] = result;
  };

  const calls = recording.calls;
  const ends = recording.frameEnds;
  const setupEnd = ends[recording.setupFrames - 1];
  const skip = params.get('skip') === 'uploads';
  const frames = [];
  for (let f = 0; f < recording.frames; ++f) {
    const frame = calls.slice(ends[recording.setupFrames + f - 1], ends[recording.setupFrames + f]).map(prepare);
    frames.push(skip ? frame.filter(call => !kUploads.has(call.name)) : frame);
  }
  calls.slice(0, setupEnd).map(prepare).forEach(run);
  floor.setupCalls = setupEnd;
  floor.frameCalls = frames.map(frame => frame.length);

  const check = params.has('check');
  const wanted = new Set(recording.readBack);
  let next = 0;
  const step = () => {
    const frame = next;
    frames[frame].forEach(run);
    floor.frames++;
    if (check && wanted.has(frame)) floor.pixels[frame] = readBack(gl);
    next = (next + 1) % frames.length;
    if (check && next === 0) {
      floor.done = true;
      return;
    }
    requestAnimationFrame(step);
  };
  floor.ready = true;
  floor.startedAt = performance.now();
  requestAnimationFrame(step);
}

floor.piece = (frame, start, length) => {
  const piece = floor.pixels[frame].subarray(start, start + length);
  let text = '';
  for (let i = 0; i < piece.length; i += 0x8000) text += String.fromCharCode(...piece.subarray(i, i + 0x8000));
  return btoa(text);
};

main().catch(error => {
  floor.error = String(error && error.stack || error);
  console.error(floor.error);
});
