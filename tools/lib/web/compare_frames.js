// Compares two captures of the same frame (24- or 32-bit BMPs; alpha is not
// compared: a window shows red, green and blue only).
//   node compare_frames.js A.bmp B.bmp DIFF.png [NAME:X,Y,W,H:PSNR_DB]... [rest:PSNR_DB]
// For the whole picture, each named area and the rest outside the areas it
// prints the share of identical pixels, the largest difference of one
// channel, the share of pixels differing by more than 16 and the PSNR. An
// area with a PSNR limit fails below it (exit code 1). DIFF.png shows the
// first picture at a quarter of its brightness where the two agree and red,
// turning yellow as the difference grows to 64, where they do not.
'use strict';
const fs = require('fs');
const { encodePng } = require('./png.js');

function readBmp(file) {
  const data = fs.readFileSync(file);
  if (data.toString('ascii', 0, 2) !== 'BM') throw new Error(`${file}: not a BMP file`);
  const offset = data.readUInt32LE(10);
  const width = data.readInt32LE(18);
  const rawHeight = data.readInt32LE(22);
  const bits = data.readUInt16LE(28);
  if ((bits !== 24 && bits !== 32) || data.readUInt32LE(30) !== 0) throw new Error(`${file}: not 24/32-bit BI_RGB`);
  const height = Math.abs(rawHeight);
  const step = bits / 8;
  const rowBytes = (width * step + 3) & ~3;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = offset + (rawHeight < 0 ? y : height - 1 - y) * rowBytes;
    for (let x = 0; x < width; ++x) {
      const at = row + x * step;
      rgb[(y * width + x) * 3] = data[at + 2];
      rgb[(y * width + x) * 3 + 1] = data[at + 1];
      rgb[(y * width + x) * 3 + 2] = data[at];
    }
  }
  return { width, height, rgb };
}

class Tally {
  constructor(name, limit) {
    Object.assign(this, { name, limit, pixels: 0, identical: 0, over16: 0, max: 0, squared: 0 });
  }
  add(d) {
    const largest = Math.max(d[0], d[1], d[2]);
    this.pixels++;
    if (largest === 0) this.identical++;
    if (largest > 16) this.over16++;
    this.max = Math.max(this.max, largest);
    this.squared += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  }
  psnr() {
    const mse = this.squared / (3 * this.pixels);
    return mse === 0 ? Infinity : 10 * Math.log10(255 * 255 / mse);
  }
  passed() {
    return this.limit === undefined || this.psnr() >= this.limit;
  }
  report() {
    const share = n => (100 * n / this.pixels).toFixed(3) + '%';
    const psnr = this.psnr() === Infinity ? 'inf' : this.psnr().toFixed(2);
    const verdict = this.limit === undefined ? '' : this.passed() ? ` (limit ${this.limit} dB: ok)` : ` (limit ${this.limit} dB: FAILED)`;
    return `${this.name}: pixels=${this.pixels} identical=${share(this.identical)} over16=${share(this.over16)} ` +
           `max_difference=${this.max} psnr_db=${psnr}${verdict}`;
  }
}

function main(argv) {
  const [fileA, fileB, diffFile, ...areaArgs] = argv;
  if (!diffFile) {
    console.error('usage: compare_frames.js A.bmp B.bmp DIFF.png [NAME:X,Y,W,H:PSNR_DB]... [rest:PSNR_DB]');
    return 2;
  }
  const a = readBmp(fileA);
  const b = readBmp(fileB);
  if (a.width !== b.width || a.height !== b.height) {
    console.error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
    return 2;
  }
  const areas = [];
  let rest = new Tally('rest');
  for (const areaArg of areaArgs) {
    const parts = areaArg.split(':');
    if (parts[0] === 'rest') {
      rest = new Tally('rest', parts[1] === undefined ? undefined : Number(parts[1]));
      continue;
    }
    const [x, y, w, h] = parts[1].split(',').map(Number);
    areas.push({ x, y, w, h, tally: new Tally(parts[0], parts[2] === undefined ? undefined : Number(parts[2])) });
  }
  const whole = new Tally('whole');
  const diff = { width: a.width, height: a.height, data: Buffer.alloc(a.width * a.height * 4) };
  for (let y = 0; y < a.height; ++y) {
    for (let x = 0; x < a.width; ++x) {
      const i = (y * a.width + x) * 3;
      const d = [0, 1, 2].map(k => Math.abs(a.rgb[i + k] - b.rgb[i + k]));
      whole.add(d);
      const area = areas.find(r => x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
      (area ? area.tally : rest).add(d);
      const largest = Math.max(...d);
      const o = (y * a.width + x) * 4;
      const grey = (a.rgb[i] * 0.299 + a.rgb[i + 1] * 0.587 + a.rgb[i + 2] * 0.114) / 4;
      diff.data[o] = largest ? 255 : grey;
      diff.data[o + 1] = largest ? Math.min(255, largest * 4) : grey;
      diff.data[o + 2] = largest ? 0 : grey;
      diff.data[o + 3] = 255;
    }
  }
  fs.writeFileSync(diffFile, encodePng(diff));
  const tallies = [whole, ...areas.map(r => r.tally), rest];
  tallies.forEach(t => console.log(t.report()));
  return tallies.every(t => t.passed()) ? 0 : 1;
}

process.exitCode = main(process.argv.slice(2));
