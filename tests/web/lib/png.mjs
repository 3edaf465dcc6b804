// Reads the 8-bit palette PNGs the headless launcher writes: the indices and the palette, so
// that a picture compares index for index and colour for colour, not as blended RGB.
import zlib from 'node:zlib';

const kSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function Paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the row filters of one byte per pixel in place: rows of width bytes, each after its
// filter-type byte.
function Unfilter(data, width, height) {
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = data[y * (width + 1)];
    const row = data.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    const out = pixels.subarray(y * width, (y + 1) * width);
    const up = y > 0 ? pixels.subarray((y - 1) * width, y * width) : new Uint8Array(width);
    for (let x = 0; x < width; ++x) {
      const a = x > 0 ? out[x - 1] : 0;
      const b = up[x];
      const c = x > 0 ? up[x - 1] : 0;
      const predictor = [0, a, b, (a + b) >> 1, Paeth(a, b, c)][filter];
      if (predictor === undefined) throw new Error(`row ${y} has filter type ${filter}`);
      out[x] = (row[x] + predictor) & 0xff;
    }
  }
  return pixels;
}

// {width, height, pixels: Uint8Array(width * height), palette: Uint8Array(768)}.
export function readIndexedPng(bytes) {
  if (!bytes.subarray(0, 8).equals(kSignature)) throw new Error('not a PNG file');
  let header;
  const palette = new Uint8Array(768);
  const compressed = [];
  for (let at = 8; at + 12 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (body.length !== length) throw new Error(`the ${type} chunk is cut short`);
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0),
        height: body.readUInt32BE(4),
        depth: body[8],
        colourType: body[9],
        interlace: body[12],
      };
    } else if (type === 'PLTE') {
      if (length % 3 !== 0 || length > 768) throw new Error(`a palette of ${length} bytes`);
      palette.set(body);
    } else if (type === 'IDAT') {
      compressed.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  if (!header) throw new Error('the PNG has no header');
  if (header.depth !== 8 || header.colourType !== 3 || header.interlace !== 0) {
    throw new Error(
      `not an 8-bit palette picture without interlace (depth ${header.depth}, ` +
        `colour type ${header.colourType}, interlace ${header.interlace})`,
    );
  }
  const data = zlib.inflateSync(Buffer.concat(compressed));
  if (data.length !== (header.width + 1) * header.height) {
    throw new Error(`${data.length} bytes of rows for ${header.width}x${header.height}`);
  }
  return {
    width: header.width,
    height: header.height,
    pixels: Unfilter(data, header.width, header.height),
    palette,
  };
}
