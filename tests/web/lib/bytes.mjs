// Byte comparisons that say where two results part.
import { createHash } from 'node:crypto';

// null when a and b hold the same bytes, else what differs.
export function byteDifference(a, b) {
  if (a.length !== b.length) return `${a.length} bytes against ${b.length}`;
  let count = 0;
  let first = -1;
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== b[i]) {
      if (first < 0) first = i;
      ++count;
    }
  }
  if (count === 0) return null;
  return `${count} of ${a.length} bytes differ, the first at ${first} (${a[first]} against ${b[first]})`;
}

// One key for a picture and its palette, to find a screen among many.
export function screenKey(pixels, palette) {
  return createHash('sha1').update(pixels).update(palette).digest('hex');
}

// Every way in which the page's deterministic result differs from the native run's: the exit
// status, each captured frame's pixels and palette, the card's bytes and the console's bytes.
export function resultDifferences(page, native) {
  const differences = [];
  if (page.status !== native.status) {
    differences.push(`exit status ${page.status}, the native run's ${native.status}`);
  }
  const pageFrames = page.frames.map((f) => f.frame);
  const nativeFrames = native.frames.map((f) => f.frame);
  if (pageFrames.join() !== nativeFrames.join()) {
    differences.push(`frames [${pageFrames}] captured, the native run's [${nativeFrames}]`);
  }
  for (const expected of native.frames) {
    const got = page.frames.find((f) => f.frame === expected.frame);
    if (!got) continue;
    const pixels = byteDifference(got.pixels, expected.pixels);
    if (pixels) differences.push(`frame ${expected.frame}'s pixels: ${pixels}`);
    const palette = byteDifference(got.palette, expected.palette);
    if (palette) differences.push(`frame ${expected.frame}'s palette: ${palette}`);
  }
  const sound = byteDifference(page.sound, native.sound);
  if (sound) differences.push(`the card's bytes: ${sound}`);
  if (page.soundRateHz !== native.soundRateHz) {
    differences.push(`the sound's rate: ${page.soundRateHz} Hz, natively ${native.soundRateHz} Hz`);
  }
  const text = byteDifference(page.console, native.console);
  if (text) differences.push(`the console's bytes: ${text}`);
  return differences;
}
