// Opening the page and reading its interface (window.veldrin, data-state, the DOM ids) from a
// test.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { screenKey } from './bytes.mjs';

export function pageFile() {
  const file = process.env.VELDRIN_PAGE;
  if (!file) throw new Error("VELDRIN_PAGE is not set (the native build's ctest sets it)");
  if (!fs.existsSync(file)) throw new Error(`${file} does not exist: build it with scripts/web`);
  return path.resolve(file);
}

export function pageFileUrl(query = '') {
  return pathToFileURL(pageFile()).href + query;
}

// Serves the page as /veldrin.html on a free port of the loopback address, and each of others
// ({'/name.html': file}) at its name; url(query, name) addresses one; close() stops it.
export async function servePage(others = {}) {
  const bodies = new Map([['/veldrin.html', fs.readFileSync(pageFile())]]);
  for (const [name, file] of Object.entries(others)) bodies.set(name, fs.readFileSync(file));
  const server = http.createServer((request, response) => {
    const body = bodies.get(new URL(request.url, 'http://localhost').pathname);
    if (!body) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: (query = '', name = '/veldrin.html') => `http://127.0.0.1:${server.address().port}${name}${query}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

export function waitForState(page, state, timeout) {
  return page.waitForFunction((s) => document.documentElement.dataset.state === s, state, {
    timeout,
  });
}

// Opens the page at url, waits for its module and starts the intro as a click does.
export async function startPage(page, url) {
  await page.goto(url);
  await page.evaluate(() => window.veldrin.ready);
  await page.click('#start');
  await waitForState(page, 'running', 10_000);
}

// Byte arrays cross from the page as base64 text; each must be a Uint8Array there.
const kEncoder = `(bytes, what) => {
  if (!(bytes instanceof Uint8Array)) throw new Error(what + ' is not a Uint8Array');
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}`;

// Runs fn(b64, arg) in the page; the encoder goes in as source text (the page's own script
// policy has no say over what the test evaluates through the browser's protocol).
function EvaluateWithEncoder(page, fn, arg) {
  return page.evaluate(`(${fn})(${kEncoder}, ${JSON.stringify(arg ?? null)})`);
}

function Decode(text) {
  return new Uint8Array(Buffer.from(text, 'base64'));
}

function DecodeResult(r) {
  if (!r) return r;
  return {
    status: r.status,
    frames: r.frames.map((f) => ({
      frame: f.frame,
      pixels: Decode(f.pixels),
      palette: Decode(f.palette),
    })),
    sound: Decode(r.sound),
    soundRateHz: r.soundRateHz,
    console: Decode(r.console),
  };
}

// veldrin.runDeterministic(run) when run is given, else veldrin.result as the page left it.
export async function deterministicResult(page, run) {
  const encoded = await EvaluateWithEncoder(
    page,
    async (b64, run) => {
      await window.veldrin.ready;
      const r = run ? await window.veldrin.runDeterministic(run) : window.veldrin.result;
      if (!r) return null;
      return {
        status: r.status,
        frames: r.frames.map((f) => ({
          frame: f.frame,
          pixels: b64(f.pixels, `frame ${f.frame}'s pixels`),
          palette: b64(f.palette, `frame ${f.frame}'s palette`),
        })),
        sound: b64(r.sound, 'the sound'),
        soundRateHz: r.soundRateHz,
        console: b64(r.console, 'the console'),
      };
    },
    run,
  );
  return DecodeResult(encoded);
}

// The screen the page shows now: {frame, mode, key} (key only for a graphics screen; mode
// 'none' while the page has none yet).
export async function shownScreen(page) {
  const s = await EvaluateWithEncoder(page, (b64) => {
    const screen = window.veldrin.screen();
    if (!screen) return { frame: null, mode: 'none' }; // between the start and its first frame
    if (screen.mode !== 'graphics') return { frame: screen.frame, mode: screen.mode };
    return {
      frame: screen.frame,
      mode: screen.mode,
      pixels: b64(screen.pixels, 'the pixels'),
      palette: b64(screen.palette, 'the palette'),
    };
  });
  if (s.mode !== 'graphics') return s;
  return { frame: s.frame, mode: s.mode, key: screenKey(Decode(s.pixels), Decode(s.palette)) };
}

// Polls the shown screen until it equals one of frames (native {pixels, palette}); true when
// it did within timeout milliseconds. The screens fade in and out over seconds, longer on a
// loaded machine, so the wait is for the state, with a limit.
export async function waitForScreen(page, frames, timeout) {
  const keys = new Set(frames.map((f) => screenKey(f.pixels, f.palette)));
  const end = Date.now() + timeout;
  for (;;) {
    const screen = await shownScreen(page);
    if (screen.key && keys.has(screen.key)) return true;
    if (Date.now() > end) return false;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export function stats(page) {
  return page.evaluate(() => window.veldrin.stats());
}

// Waits until the machine has run count more retraces, as a person takes in a screen before
// pressing a key on it.
export async function waitForRetraces(page, count, timeout) {
  const start = (await stats(page)).frames;
  await page.waitForFunction((n) => window.veldrin.stats().frames >= n, start + count, {
    timeout,
  });
}

// A key pressed and let go as a person does, held for seven retraces (100 ms).
export async function pressKey(page, key) {
  await page.keyboard.down(key);
  await waitForRetraces(page, 7, 10_000);
  await page.keyboard.up(key);
}
