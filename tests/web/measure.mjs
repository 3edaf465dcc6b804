// Figures of the page in headless chromium (not a test: it prints them), each beside what it is
// judged against, measured in the same run with the same browser flags, with its minimum,
// median and maximum over the rounds:
// - chromium's CPU (its whole process tree) while the menu sits, as a ratio to the silent floor
//   (tests/web/floor.html: an AudioWorklet playing silence at the page's latency hint), and in
//   the show, as a ratio to the display floor (the same plus a 320x200 canvas at the page's
//   picture's place and size whose pixels change at every animation frame);
// - sound underruns while the menu and the show sit (their sum over the rounds);
// - a key to its picture (the keydown's time stamp to the first animation frame at which the
//   page's screen has the key's new screen) and a key to its sound (the sound queued ahead of
//   the key, the worklet's ring and the context's own latencies: what a byte made when the key
//   lands waits before the speaker plays it);
// - navigation to ready and the start gesture to the first frame, in fresh pages;
// - the deterministic tour's speed as a share of the native headless run's, round by round.
// scripts/measure-web runs it (MEASURE_ROUNDS, MEASURE_SIT_SECONDS change the rounds).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { withBrowser, watchedPage } from './lib/chromium.mjs';
import {
  pressKey,
  servePage,
  startPage,
  stats,
  waitForRetraces,
  waitForScreen,
} from './lib/page.mjs';
import { menuScreens } from './lib/screens.mjs';

const kRetraceHz = 70.086;
const kRounds = Number(process.env.MEASURE_ROUNDS) || 3;
const kSitSeconds = Number(process.env.MEASURE_SIT_SECONDS) || 20;
const kStarts = 5;
const kKeyCycles = 3; // each Down, then Enter (the set-up screen) and Esc (the menu) timed
const kShowSettleMs = 5000; // the show's first fade
// The view the CPU is judged in: the picture at 1280x960.
const kView = { viewport: { width: 1280, height: 960 } };
// The tour's keys up to its last Esc, which would end the program: a run of a known length.
const kTourKeys = fs.readFileSync(new URL('../../scripts/tour.keys', import.meta.url), 'utf8');
const kTourFrames = 4600;
const kFloorPage = new URL('floor.html', import.meta.url).pathname;

const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString());

// The fields of /proc/PID/stat (or a thread's) after the command's name, which is in
// parentheses and may hold spaces; null when it has ended.
function statFields(file) {
  try {
    const stat = fs.readFileSync(file, 'latin1');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null; // ended meanwhile
  }
}
const cpuTicks = (fields) => Number(fields[11]) + Number(fields[12]); // user + system

function readOr(file, otherwise) {
  try {
    return fs.readFileSync(file, 'latin1');
  } catch {
    return otherwise; // ended meanwhile
  }
}

// The processes below this one (the browser and its helpers) with their command lines.
function browserProcesses() {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    const fields = statFields(`/proc/${pid}/stat`);
    if (fields) parents.set(pid, fields[1]);
  }
  const below = (pid) => {
    for (let p = parents.get(pid); p; p = parents.get(p)) if (p === `${process.pid}`) return true;
    return false;
  };
  // chromium sets its processes' titles: the arguments are one text with spaces.
  return [...parents.keys()].filter(below).map((pid) => ({ pid, title: readOr(`/proc/${pid}/cmdline`, '') }));
}

// The CPU the browser has used: its processes' ticks in all (threads that ended included), and
// each live thread's nanoseconds (schedstat) by its process's kind and its own name.
function browserCpu() {
  let ticks = 0;
  const threads = new Map();
  for (const { pid, title } of browserProcesses()) {
    const fields = statFields(`/proc/${pid}/stat`);
    if (!fields) continue;
    ticks += cpuTicks(fields);
    const type = /--type=(\S+)/.exec(title);
    const service = /--utility-sub-type=(\S+)/.exec(title);
    const kind = type ? (service ? service[1].replace(/^.*\./, '') : type[1]) : 'browser';
    let tids = [];
    try {
      tids = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      const name = readOr(`/proc/${pid}/task/${tid}/comm`, '').trim();
      const ns = Number(readOr(`/proc/${pid}/task/${tid}/schedstat`, '0').split(' ')[0]);
      threads.set(`${pid}/${tid}`, { name: `${kind} ${name}`, ns });
    }
  }
  return { ticks, threads };
}

// Per cent of one core the browser used between two browserCpu(), in all and by thread name
// (threads born meanwhile count from 0).
function cpuBetween(before, after, seconds) {
  const byThread = {};
  for (const [id, { name, ns }] of after.threads) {
    const used = ns - (before.threads.get(id)?.ns ?? 0);
    byThread[name] = (byThread[name] ?? 0) + (used / 1e9 / seconds) * 100;
  }
  return { total: ((after.ticks - before.ticks) / ticksPerSecond / seconds) * 100, byThread };
}

// What the browser uses over kSitSeconds, with the page's stats() before and after when it has
// them.
async function sit(page, withStats) {
  const s0 = withStats ? await stats(page) : null;
  const c0 = browserCpu();
  const start = Date.now();
  await new Promise((resolve) => setTimeout(resolve, kSitSeconds * 1000));
  const c1 = browserCpu();
  const seconds = (Date.now() - start) / 1000;
  const s1 = withStats ? await stats(page) : null;
  return {
    ...cpuBetween(c0, c1, seconds),
    underruns: withStats ? s1.underruns - s0.underruns : 0,
    frames: withStats ? (s1.frames - s0.frames) / seconds : 0,
    audioClock: withStats ? s1.audioClock : false,
  };
}

// Every AudioContext a page makes, with the options it was made with, for the figures below.
function watchAudioContexts() {
  const Made = window.AudioContext;
  if (!Made) return;
  window.measuredContexts = [];
  window.AudioContext = class extends Made {
    constructor(options) {
      super(options);
      window.measuredContexts.push({ context: this, options });
    }
  };
}

// In the page: the next keydown's time stamp to the first animation frame at which the screen
// differs from the one shown at the key in more than `pixels` pixels (the menu's cursor moves
// fewer) or in its palette (a fade starts); with the sound that waited
// in the worklet at the key and the audio context's own latencies, in milliseconds.
function timeNextKey(pixels) {
  window.keyTimed = new Promise((resolve) => {
    addEventListener(
      'keydown',
      (event) => {
        const { pixels: shownPixels, palette: shownPalette } = window.veldrin.screen();
        const before = shownPixels.slice();
        const beforePalette = shownPalette.slice();
        const queuedMs = window.veldrin.stats().audioBufferMs;
        const made = window.measuredContexts.find((c) => c.context.state === 'running');
        const contextMs = made ? (made.context.baseLatency + (made.context.outputLatency || 0)) * 1000 : NaN;
        const poll = () => {
          const { pixels: now, palette } = window.veldrin.screen();
          let differ = 0;
          for (let i = 0; i < now.length && differ <= pixels; ++i) if (now[i] !== before[i]) ++differ;
          if (differ > pixels || palette.some((v, i) => v !== beforePalette[i])) resolve({ pictureMs: performance.now() - event.timeStamp, queuedMs, contextMs });
          else requestAnimationFrame(poll);
        };
        requestAnimationFrame(poll);
      },
      { capture: true, once: true },
    );
  });
}

// A key pressed as a person does, timed from its press to its new screen.
async function timedKey(page, key) {
  await page.evaluate(timeNextKey, 1000); // Enter draws the set-up screen (~4,900 pixels), Esc fades
  await pressKey(page, key);
  return page.evaluate(() => window.keyTimed);
}

// One round of the page: started by a click; on the menu the keys timed (Down, then Enter to
// the set-up screen and Esc back, which leaves the cursor on "start"), then the menu's sit;
// Enter starts the show, which sits after its first fade. Returns the figures and where the
// picture is shown, for the display floor.
async function pageRound(server) {
  return withBrowser(kView, async (context) => {
    await context.addInitScript(watchAudioContexts);
    const { page, errors } = watchedPage(context);
    await startPage(page, server.url());
    if (!(await waitForScreen(page, menuScreens(), 60_000))) throw new Error('the menu never showed');
    const keys = [];
    for (let i = 0; i < kKeyCycles; ++i) {
      await waitForRetraces(page, 70, 10_000);
      await pressKey(page, 'ArrowDown');
      await waitForRetraces(page, 70, 10_000);
      keys.push(await timedKey(page, 'Enter'));
      await waitForRetraces(page, 70, 10_000);
      keys.push(await timedKey(page, 'Escape'));
      await waitForRetraces(page, 200, 10_000); // the set-up screen fades out, the menu in
    }
    const menu = await sit(page, true);
    await pressKey(page, 'Enter');
    await page.waitForTimeout(kShowSettleMs);
    const show = await sit(page, true);
    if ((await page.evaluate(() => window.veldrin.state)) !== 'running') throw new Error('the show ended');
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    });
    const latency = await page.evaluate(() => window.measuredContexts[0]?.options?.latencyHint ?? 'interactive');
    if (errors.length) throw new Error(errors.join('; '));
    return { keys, menu, show, box, latency };
  });
}

// The floor page sitting: silent, or with the display at the page's picture's box.
async function floorRound(server, latency, box) {
  const query = new URLSearchParams({ latency, ...(box ? { display: '', ...box } : {}) });
  return withBrowser(kView, async (context) => {
    const { page, errors } = watchedPage(context);
    await page.goto(server.url(`?${query}`, '/floor.html'));
    await page.click('#start');
    await page.waitForFunction(() => window.floor.started, null, { timeout: 10_000 });
    await page.waitForTimeout(2000);
    const figures = await sit(page, false);
    if (errors.length) throw new Error(errors.join('; '));
    return figures;
  });
}

// In a fresh page each time: the milliseconds from navigation to the module's ready (the
// page's mark veldrin-ready), and from the click's pointerdown (the event's own time stamp) to
// the first animation frame at which the machine has shown a retrace. The click comes a second
// after ready, as a person's would.
async function startToFirstFrame(server) {
  const ready = [];
  const firstFrame = [];
  for (let i = 0; i < kStarts; ++i) {
    await withBrowser({}, async (context) => {
      const { page } = watchedPage(context);
      await page.goto(server.url());
      await page.evaluate(() => window.veldrin.ready);
      ready.push(await page.evaluate(() => performance.getEntriesByName('veldrin-ready')[0].startTime));
      await page.waitForTimeout(1000);
      await page.evaluate(() => {
        window.firstFrameMs = new Promise((resolve) => {
          addEventListener(
            'pointerdown',
            (event) => {
              const poll = () => {
                if (window.veldrin.stats().frames > 0) resolve(performance.now() - event.timeStamp);
                else requestAnimationFrame(poll);
              };
              requestAnimationFrame(poll);
            },
            { capture: true, once: true },
          );
        });
      });
      await page.click('#start');
      firstFrame.push(await page.evaluate(() => window.firstFrameMs));
    });
  }
  return { ready, firstFrame };
}

// The deterministic tour in one page, run after run, beside the native headless run of the same
// keys; virtual seconds per wall second. The page's result stays in its memory.
async function deterministicSpeed(server) {
  const run = { keys: kTourKeys.trim(), maxFrames: kTourFrames, captures: [] };
  const virtualSeconds = kTourFrames / kRetraceHz;
  const page = await withBrowser({}, async (context) => {
    const { page } = watchedPage(context);
    await page.goto(server.url());
    await page.evaluate(() => window.veldrin.ready);
    const speeds = [];
    for (let i = 0; i < kRounds; ++i) {
      const ms = await page.evaluate(async (run) => {
        const start = performance.now();
        const result = await window.veldrin.runDeterministic(run);
        if (result.status !== 3) throw new Error(`the page's run ended with ${result.status}`);
        return performance.now() - start;
      }, run);
      speeds.push(virtualSeconds / (ms / 1000));
    }
    return speeds;
  });
  // A copy of the data, so that the configuration the run may write stays out of the build.
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrin-measure-'));
  fs.cpSync(process.env.VELDRIN_DATA_DIR, data, { recursive: true });
  const native = [];
  for (let i = 0; i < kRounds; ++i) {
    const start = process.hrtime.bigint();
    const args = ['--headless', '--data', data, '--keys', run.keys, '--max-frames', `${kTourFrames}`];
    const r = spawnSync(process.env.VELDRIN_BINARY, args, { stdio: 'ignore' });
    if (r.status !== 3) throw new Error(`the native run ended with ${r.status}`);
    native.push(virtualSeconds / (Number(process.hrtime.bigint() - start) / 1e9));
  }
  fs.rmSync(data, { recursive: true, force: true });
  return { page, native, virtualSeconds };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
// "median M (min to max)" with digits decimals and a unit.
function spread(values, digits, unit = '') {
  const f = (v) => v.toFixed(digits) + unit;
  return `median ${f(median(values))} (${f(Math.min(...values))} to ${f(Math.max(...values))})`;
}

// The threads that used most, by their median share over the rounds.
function topThreads(sits, count = 6) {
  const names = new Set(sits.flatMap((s) => Object.keys(s.byThread)));
  return [...names]
    .map((name) => [name, median(sits.map((s) => s.byThread[name] ?? 0))])
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([name, share]) => `${name} ${share.toFixed(2)}%`)
    .join(', ');
}

const server = await servePage({ '/floor.html': kFloorPage });
try {
  const rounds = [];
  for (let i = 0; i < kRounds; ++i) {
    const page = await pageRound(server);
    const silent = await floorRound(server, page.latency, null);
    const display = await floorRound(server, page.latency, page.box);
    rounds.push({ ...page, silent, display });
  }
  const box = rounds[0].box;
  console.log(
    `${kRounds} rounds of ${kSitSeconds} s sits in a ${kView.viewport.width}x${kView.viewport.height} view ` +
      `(the picture at ${box.w.toFixed(0)}x${box.h.toFixed(0)}), latency hint ${rounds[0].latency}:`,
  );
  for (const [name, ours, floor] of [
    ['the menu / the silent floor', 'menu', 'silent'],
    ['the show / the display floor', 'show', 'display'],
  ]) {
    const sitsOurs = rounds.map((r) => r[ours]);
    const sitsFloor = rounds.map((r) => r[floor]);
    console.log(
      `${name}: CPU ratio ${spread(rounds.map((r) => r[ours].total / r[floor].total), 2)}; ` +
        `the page ${spread(sitsOurs.map((s) => s.total), 2, '%')} of one core, the floor ` +
        `${spread(sitsFloor.map((s) => s.total), 2, '%')}`,
    );
    console.log(`  the page's threads: ${topThreads(sitsOurs)}`);
    console.log(`  the floor's threads: ${topThreads(sitsFloor)}`);
    console.log(
      `  underruns over ${kRounds * kSitSeconds} s: ${sitsOurs.reduce((a, s) => a + s.underruns, 0)}; ` +
        `retraces a second ${spread(sitsOurs.map((s) => s.frames), 2)}; ` +
        `audio clock ${sitsOurs.every((s) => s.audioClock)}`,
    );
  }
  const keys = rounds.flatMap((r) => r.keys);
  console.log(`a key to its picture over ${keys.length} keys: ${spread(keys.map((k) => k.pictureMs), 1, ' ms')}`);
  console.log(
    `a key to its sound over ${keys.length} keys: ${spread(keys.map((k) => k.queuedMs + k.contextMs), 1, ' ms')} ` +
      `(queued in the worklet ${spread(keys.map((k) => k.queuedMs), 1, ' ms')}, the context's base and output ` +
      `latency ${median(keys.map((k) => k.contextMs)).toFixed(1)} ms)`,
  );

  const starts = await startToFirstFrame(server);
  console.log(`navigation to ready over ${kStarts} loads: ${spread(starts.ready, 1, ' ms')}`);
  console.log(`start gesture to first frame over ${kStarts} starts: ${spread(starts.firstFrame, 1, ' ms')}`);

  const speed = await deterministicSpeed(server);
  console.log(
    `deterministic tour (${kTourFrames} retraces, ${speed.virtualSeconds.toFixed(1)} virtual s): ` +
      `the page / native, round by round ${spread(speed.page.map((p, i) => p / speed.native[i]), 2)}; ` +
      `virtual s a second: the page ${spread(speed.page, 0)}, native ${spread(speed.native, 0)}`,
  );
} finally {
  await server.close();
}
