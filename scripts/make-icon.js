#!/usr/bin/env node
// Draws the web page's home-screen icon: a 180 x 180, 8-bit RGB PNG showing a
// blocky "Z" in green on the dark ground inside a rounded green frame, and
// prints it as a data URL. With --patch it writes the data URL into both icon
// links of remote/web/index.html instead, so the page stays one file.
//
//   node scripts/make-icon.js            print the data URL
//   node scripts/make-icon.js --patch    update remote/web/index.html
//   node scripts/make-icon.js --png F    also write the PNG to file F
//
// Only node's standard library is used (zlib for the image data).
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const SIZE = 180;
const CORNER = [0x00, 0x00, 0x00];  // outside the rounded frame
const FRAME = [0x1d, 0x7a, 0x33];
const GROUND = [0x0a, 0x0a, 0x0a];
const LETTER = [0x33, 0xcc, 0x55];

const FRAME_WIDTH = 6;
const FRAME_RADIUS = 30;

// The letter on a 6 x 7 grid of square blocks: top bar, a stair-step
// diagonal, bottom bar. Blocks rather than a font keep it crisp at 180 px.
const GLYPH = [
  '######',
  '....##',
  '...##.',
  '..##..',
  '.##...',
  '##....',
  '######',
];
const BLOCK = 16;

/** Distance-style test: is (x, y) inside a rounded square inset by `inset`? */
function insideRounded(x, y, inset, radius) {
  const lo = inset, hi = SIZE - inset;
  if (x < lo || y < lo || x >= hi || y >= hi) return false;
  // Pixel centres, so the curve is symmetric on all four corners.
  const px = x + 0.5, py = y + 0.5;
  const cx = Math.min(Math.max(px, lo + radius), hi - radius);
  const cy = Math.min(Math.max(py, lo + radius), hi - radius);
  return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
}

function pixel(x, y) {
  if (!insideRounded(x, y, 0, FRAME_RADIUS)) return CORNER;
  if (!insideRounded(x, y, FRAME_WIDTH, FRAME_RADIUS - FRAME_WIDTH)) return FRAME;
  const gw = GLYPH[0].length * BLOCK, gh = GLYPH.length * BLOCK;
  const gx = Math.floor((SIZE - gw) / 2), gy = Math.floor((SIZE - gh) / 2);
  const col = Math.floor((x - gx) / BLOCK), row = Math.floor((y - gy) / BLOCK);
  if (x >= gx && y >= gy && row < GLYPH.length && col < GLYPH[0].length && GLYPH[row][col] === '#')
    return LETTER;
  return GROUND;
}

// CRC-32 as PNG chunks need it (polynomial 0xedb88320).
const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

function makePng() {
  const stride = SIZE * 3 + 1;
  const raw = Buffer.alloc(stride * SIZE);
  for (let y = 0; y < SIZE; y++) {
    // Filter "Up" (2) for every row but the first: most rows repeat the one
    // above, which turns them into zeros and keeps the file small.
    raw[y * stride] = y === 0 ? 0 : 2;
    for (let x = 0; x < SIZE; x++) {
      const p = pixel(x, y);
      const q = y === 0 ? [0, 0, 0] : pixel(x, y - 1);
      for (let i = 0; i < 3; i++) raw[y * stride + 1 + x * 3 + i] = (p[i] - q[i]) & 0xff;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(SIZE, 0);
  ihdr.writeUInt32BE(SIZE, 4);
  ihdr[8] = 8;   // bits per channel
  ihdr[9] = 2;   // colour type: RGB
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering
  ihdr[12] = 0;  // no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function main(argv) {
  const png = makePng();
  const url = 'data:image/png;base64,' + png.toString('base64');
  const pngAt = argv.indexOf('--png');
  if (pngAt >= 0 && argv[pngAt + 1]) fs.writeFileSync(argv[pngAt + 1], png);

  if (argv.includes('--patch')) {
    const page = path.join(__dirname, '..', 'remote', 'web', 'index.html');
    const before = fs.readFileSync(page, 'ascii');
    const pattern = /data:image\/png;base64,[A-Za-z0-9+/=]*/g;
    const found = (before.match(pattern) || []).length;
    if (found !== 2) {
      process.stderr.write('expected two icon data URLs in ' + page + ', found ' + found + '\n');
      return 1;
    }
    fs.writeFileSync(page, before.replace(pattern, url), 'ascii');
    process.stdout.write('patched ' + page + ' (' + png.length + ' byte PNG)\n');
    return 0;
  }
  process.stdout.write(url + '\n');
  return 0;
}

process.exitCode = main(process.argv.slice(2));
