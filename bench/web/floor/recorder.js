// Records a page's own WebGL2 calls, from its first call on, for the replay
// page (replay.html). Injected before the page's scripts run (puppeteer's
// evaluateOnNewDocument) with a configuration; the page is not changed.
//
// A frame ends where the page asks for the next animation frame: the page
// presents and then waits for one, so every call up to that request belongs
// to the picture the browser shows next, and its drawing buffer can still be
// read back there (the browser has not yet composited and cleared it). The
// first `setupFrames` frames (the program's start and a warm-up) become the
// replay's setup; the next `frames` frames are the recorded stretch.
//
// Upload data is copied at the call, since the wasm heap the page passes
// changes afterwards: for calls given the whole heap with an offset and a
// length, only that range. WebGL objects become ids.
function installFloorRecorder(config) {
  'use strict';
  const proto = WebGL2RenderingContext.prototype;
  const rec = {
    config,
    names: [],
    calls: [],          // [nameIndex, args, resultId] in call order
    frameEnds: [],      // index into calls after each frame
    presents: [],       // Module.framesPresented at each frame end
    blobs: [],          // copied upload data
    pixels: {},         // frame number in the stretch -> RGBA bytes read back
    unsupported: {},    // name -> count of arguments the replay cannot rebuild
    canvas: null,
    contexts: 0,
    on: true,
    done: false,
  };
  window.__floorRecording = rec;
  const nameIndex = new Map();
  const ids = new WeakMap();
  let nextId = 1;
  let gl = null;
  const unpack = { alignment: 4, rowLength: 0 };
  const originals = {};

  const idOf = object => {
    let id = ids.get(object);
    if (id === undefined) {
      id = nextId++;
      ids.set(object, id);
    }
    return id;
  };
  const isGlObject = value =>
    value instanceof WebGLBuffer || value instanceof WebGLTexture || value instanceof WebGLProgram ||
    value instanceof WebGLShader || value instanceof WebGLUniformLocation || value instanceof WebGLFramebuffer ||
    value instanceof WebGLRenderbuffer || value instanceof WebGLVertexArrayObject || value instanceof WebGLQuery ||
    value instanceof WebGLSampler || value instanceof WebGLSync || value instanceof WebGLTransformFeedback;
  const unsupported = name => { rec.unsupported[name] = (rec.unsupported[name] || 0) + 1; };
  // Copies `count` elements of `view` from element `offset` on.
  const copy = (view, offset, count) => {
    const start = view.byteOffset + offset * view.BYTES_PER_ELEMENT;
    const bytes = new Uint8Array(view.buffer.slice(start, start + count * view.BYTES_PER_ELEMENT));
    rec.blobs.push(bytes);
    return { d: rec.blobs.length - 1, t: view.constructor.name, n: count };
  };

  const kComponents = { 0x1903: 1, 0x8D94: 1, 0x1906: 1, 0x1909: 1, 0x1902: 1, 0x84F9: 1, 0x8227: 2, 0x8228: 2,
                        0x190A: 2, 0x1907: 3, 0x8D98: 3, 0x1908: 4, 0x8D99: 4 };
  const kTypeBytes = { 0x1400: 1, 0x1401: 1, 0x1402: 2, 0x1403: 2, 0x140B: 2, 0x1404: 4, 0x1405: 4, 0x1406: 4 };
  const kPackedBytes = { 0x8363: 2, 0x8033: 2, 0x8034: 2, 0x8368: 4, 0x8C3B: 4, 0x8C3E: 4, 0x84FA: 4, 0x8DAD: 8 };
  // Bytes an upload of width x height pixels reads, by the unpack state.
  const imageBytes = (width, height, format, type) => {
    const pixel = kPackedBytes[type] || (kComponents[format] || 4) * (kTypeBytes[type] || 1);
    const row = Math.ceil(((unpack.rowLength || width) * pixel) / unpack.alignment) * unpack.alignment;
    return height > 0 ? row * (height - 1) + width * pixel : 0;
  };

  // The argument list to keep for a call: views given with an offset and a
  // length are cut to that range.
  const viewRange = (name, args) => {
    const view = (i, offset, count) => {
      if (!ArrayBuffer.isView(args[i])) return null;
      const start = args[offset] || 0;
      const n = args[count] !== undefined && args[count] !== 0 ? args[count] : args[i].length - start;
      return [i, start, n, offset];
    };
    if (name === 'bufferData') return view(1, 3, 4);
    if (name === 'bufferSubData') return view(2, 3, 4);
    if (/^uniform[1-4](f|i|ui)v$/.test(name)) return view(1, 2, 3);
    if (/^uniformMatrix/.test(name)) return view(2, 3, 4);
    if (/^vertexAttribI?[1-4]u?[if]?v$/.test(name) && ArrayBuffer.isView(args[1])) return [1, 0, args[1].length, 2];
    if ((name === 'texImage2D' || name === 'texSubImage2D') && args.length >= 9 && ArrayBuffer.isView(args[8])) {
      const [w, h] = name === 'texImage2D' ? [args[3], args[4]] : [args[4], args[5]];
      const bytes = imageBytes(w, h, args[6], args[7]);
      return [8, args[9] || 0, Math.ceil(bytes / args[8].BYTES_PER_ELEMENT), 9];
    }
    return undefined;
  };

  const encode = (name, args) => {
    const out = Array.from(args);
    const range = viewRange(name, args);
    if (range) {
      const [i, start, n, offsetIndex] = range;
      out[i] = copy(args[i], start, n);
      out.length = Math.min(out.length, offsetIndex);
    }
    for (let i = 0; i < out.length; ++i) {
      const value = out[i];
      if (value === null || typeof value !== 'object' || (range && i === range[0])) continue;
      if (isGlObject(value)) out[i] = { o: idOf(value) };
      else if (ArrayBuffer.isView(value)) {
        // What the page reads into: the replay reads into a buffer of its own.
        if (name === 'readPixels' || name === 'getBufferSubData') {
          out[i] = { out: value.constructor.name, n: value.length };
          out.length = i + 1;
          break;
        }
        else {
          if (value.byteLength > (1 << 20)) unsupported(name);
          out[i] = copy(value, 0, value.length);
        }
      } else if (Array.isArray(value)) out[i] = { a: value.map(v => (isGlObject(v) ? { o: idOf(v) } : v)) };
      else {
        unsupported(name);
        out[i] = { u: Object.prototype.toString.call(value) };
      }
    }
    return out;
  };

  // Keeps a call whose arguments encode() made before the call: the data
  // must be copied before the page's heap moves on.
  const record = (name, encoded, result) => {
    let index = nameIndex.get(name);
    if (index === undefined) {
      index = rec.names.length;
      rec.names.push(name);
      nameIndex.set(name, index);
    }
    const entry = [index, encoded];
    if (result !== null && typeof result === 'object' && (isGlObject(result) || name === 'getExtension')) {
      entry.push(idOf(result));
    }
    rec.calls.push(entry);
  };

  for (const name of Object.getOwnPropertyNames(proto)) {
    const descriptor = Object.getOwnPropertyDescriptor(proto, name);
    if (name === 'constructor' || typeof descriptor.value !== 'function') continue;
    const original = descriptor.value;
    originals[name] = original;
    proto[name] = function (...args) {
      if (!rec.on || this !== gl) return original.apply(this, args);
      if (name === 'pixelStorei') {
        if (args[0] === 0x0CF5) unpack.alignment = args[1];
        if (args[0] === 0x0CF2) unpack.rowLength = args[1];
      }
      const encoded = encode(name, args);
      const result = original.apply(this, args);
      record(name, encoded, result);
      return result;
    };
  }
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attributes) {
    const context = getContext.call(this, type, attributes);
    if (type === 'webgl2' && context && context !== gl) {
      rec.contexts++;
      if (!gl) {
        gl = context;
        rec.canvas = { width: this.width, height: this.height, attributes: { ...(attributes || {}) },
                       canvas: this };
      }
    }
    return context;
  };

  // The drawing buffer as the page presents it, before the browser takes it.
  const readBack = () => {
    const framebuffer = originals.getParameter.call(gl, gl.READ_FRAMEBUFFER_BINDING);
    const pack = originals.getParameter.call(gl, gl.PIXEL_PACK_BUFFER_BINDING);
    const alignment = originals.getParameter.call(gl, gl.PACK_ALIGNMENT);
    originals.bindFramebuffer.call(gl, gl.READ_FRAMEBUFFER, null);
    originals.bindBuffer.call(gl, gl.PIXEL_PACK_BUFFER, null);
    originals.pixelStorei.call(gl, gl.PACK_ALIGNMENT, 4);
    const { width, height } = gl.canvas;
    const pixels = new Uint8Array(width * height * 4);
    originals.readPixels.call(gl, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    originals.pixelStorei.call(gl, gl.PACK_ALIGNMENT, alignment);
    originals.bindBuffer.call(gl, gl.PIXEL_PACK_BUFFER, pack);
    originals.bindFramebuffer.call(gl, gl.READ_FRAMEBUFFER, framebuffer);
    return pixels;
  };

  // For the script reading the recording out: the calls as JSON, the upload
  // data as one buffer (each piece at a multiple of 8 bytes, so any typed
  // array can view it in place), read in base64 pieces.
  rec.pack = () => {
    let size = 0;
    const blobs = rec.blobs.map(blob => {
      const at = size;
      size += (blob.byteLength + 7) & ~7;
      return [at, blob.byteLength];
    });
    const data = new Uint8Array(size);
    rec.blobs.forEach((blob, i) => data.set(blob, blobs[i][0]));
    const { width, height, attributes, style, rect } = rec.canvas;
    rec.packed = {
      json: new TextEncoder().encode(JSON.stringify({
        names: rec.names, calls: rec.calls, frameEnds: rec.frameEnds, presents: rec.presents, blobs,
        setupFrames: config.setupFrames, frames: config.frames, unsupported: rec.unsupported,
        contexts: rec.contexts, canvas: { width, height, attributes, style, rect },
        readBack: Object.keys(rec.pixels).map(Number),
      })),
      data,
    };
    return { json: rec.packed.json.length, data: size };
  };
  rec.piece = (which, start, length) => {
    const bytes = which === 'json' || which === 'data' ? rec.packed[which] : rec.pixels[which];
    const piece = bytes.subarray(start, start + length);
    let text = '';
    for (let i = 0; i < piece.length; i += 0x8000) text += String.fromCharCode(...piece.subarray(i, i + 0x8000));
    return btoa(text);
  };

  const requestAnimationFrame = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    if (rec.on && gl) {
      rec.frameEnds.push(rec.calls.length);
      rec.presents.push(window.Module && window.Module.framesPresented);
      const frame = rec.frameEnds.length - 1 - config.setupFrames;
      if (frame >= 0 && (config.readBack || []).includes(frame)) rec.pixels[frame] = readBack();
      if (frame + 1 >= config.frames) {
        rec.on = false;
        rec.done = true;
        rec.canvas.style = rec.canvas.canvas.style.cssText;
        rec.canvas.rect = rec.canvas.canvas.getBoundingClientRect().toJSON();
      }
    }
    return requestAnimationFrame.call(window, callback);
  };
}

if (typeof module !== 'undefined') module.exports = { installFloorRecorder };
