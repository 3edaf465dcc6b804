// Figures of the page in headless chromium (not a test: it prints them): the time from the
// start gesture to the first frame, the browser's CPU share while the menu sits, and the
// deterministic mode's speed beside the native headless run's. scripts/measure-web runs it.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { withBrowser, watchedPage } from './lib/chromium.mjs';
import { deterministicResult, servePage, stats, waitForScreen, waitForState } from './lib/page.mjs';
import { menuScreens } from './lib/screens.mjs';

const kRetraceHz = 70.086;
const kSitSeconds = 30;
const kStarts = 5;
const kSpeedRuns = 3;
// The tour's keys up to its last Esc, which would end the program: a run of a known length.
const kTourKeys = fs.readFileSync(new URL('../../scripts/tour.keys', import.meta.url), 'utf8');
const kTourFrames = 4600;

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
  const processes = [];
  for (const pid of parents.keys()) {
    if (!below(pid)) continue;
    try {
      // chromium sets its processes' titles: the arguments are one text with spaces.
      processes.push({ pid, title: fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1') });
    } catch {
      // ended meanwhile
    }
  }
  return processes;
}

// CPU ticks of the browser's processes by the kind chromium names with --type= (the browser
// itself has none).
function browserTicks() {
  const byKind = new Map();
  for (const { pid, title } of browserProcesses()) {
    const fields = statFields(`/proc/${pid}/stat`);
    if (!fields) continue;
    const type = /--type=(\S+)/.exec(title);
    const service = /--utility-sub-type=(\S+)/.exec(title);
    const kind = type ? type[1] + (service ? ` ${service[1]}` : '') : 'browser';
    byKind.set(kind, (byKind.get(kind) ?? 0) + cpuTicks(fields));
  }
  return byKind;
}

// CPU ticks of the threads chromium names DedicatedWorker (the page has one, the machine's) in
// the browser's renderers.
function workerThreadTicks() {
  let ticks = 0;
  for (const { pid, title } of browserProcesses()) {
    if (!title.includes('--type=renderer')) continue;
    let threads = [];
    try {
      threads = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      continue; // ended meanwhile
    }
    for (const tid of threads) {
      let name = '';
      try {
        name = fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, 'latin1');
      } catch {
        continue;
      }
      const fields = name.startsWith('DedicatedWorker') && statFields(`/proc/${pid}/task/${tid}/stat`);
      if (fields) ticks += cpuTicks(fields);
    }
  }
  return ticks;
}

// Per cent of one core that each kind of process used between two browserTicks() and in all.
function cpuShares(before, after, seconds) {
  const shares = {};
  let total = 0;
  for (const [kind, t] of after) {
    const used = t - (before.get(kind) ?? 0);
    shares[kind] = (used / ticksPerSecond / seconds) * 100;
    total += shares[kind];
  }
  return { total, shares };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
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

// The browser's CPU share (per cent of one core) while the menu sits, and the page's own view.
async function menuCpu(server) {
  const menu = menuScreens();
  return withBrowser({}, async (context) => {
    const { page } = watchedPage(context);
    await page.goto(server.url());
    await page.click('#start');
    await waitForState(page, 'running', 10_000);
    if (!(await waitForScreen(page, menu, 60_000))) throw new Error('the menu never showed');
    const t0 = browserTicks();
    const w0 = workerThreadTicks();
    const s0 = await stats(page);
    // The page's own figure each second, beside the worker thread's CPU over the whole sit.
    const figures = [];
    for (let i = 0; i < kSitSeconds; ++i) {
      await new Promise((resolve) => setTimeout(resolve, 1000));
      figures.push((await stats(page)).cpuMsPerSecond);
    }
    const t1 = browserTicks();
    const w1 = workerThreadTicks();
    const s1 = await stats(page);
    return {
      ...cpuShares(t0, t1, kSitSeconds),
      pageCpuMsPerSecond: figures.reduce((a, b) => a + b, 0) / figures.length,
      workerThreadMsPerSecond: ((w1 - w0) / ticksPerSecond / kSitSeconds) * 1000,
      underruns: s1.underruns - s0.underruns,
      audioClock: s1.audioClock,
    };
  });
}

async function deterministicSpeed(server) {
  const run = { keys: kTourKeys.trim(), maxFrames: kTourFrames, captures: [] };
  const virtualSeconds = kTourFrames / kRetraceHz;
  const page = await withBrowser({}, async (context) => {
    const { page } = watchedPage(context);
    await page.goto(server.url());
    const speeds = [];
    for (let i = 0; i < kSpeedRuns; ++i) {
      const start = Date.now();
      const result = await deterministicResult(page, run);
      if (result.status !== 3) throw new Error(`the page's run ended with ${result.status}`);
      speeds.push(virtualSeconds / ((Date.now() - start) / 1000));
    }
    return speeds;
  });
  // A copy of the data, so that the configuration the run may write stays out of the build.
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrin-measure-'));
  fs.cpSync(process.env.VELDRIN_DATA_DIR, data, { recursive: true });
  const native = [];
  for (let i = 0; i < kSpeedRuns; ++i) {
    const start = process.hrtime.bigint();
    const args = ['--headless', '--data', data, '--keys', run.keys];
    args.push('--max-frames', `${kTourFrames}`);
    const r = spawnSync(process.env.VELDRIN_BINARY, args, { stdio: 'ignore' });
    if (r.status !== 3) throw new Error(`the native run ended with ${r.status}`);
    native.push(virtualSeconds / (Number(process.hrtime.bigint() - start) / 1e9));
  }
  fs.rmSync(data, { recursive: true, force: true });
  return { page, native, virtualSeconds };
}

const server = await servePage();
try {
  const starts = await startToFirstFrame(server);
  const spread = (v) =>
    `median ${median(v).toFixed(1)} ms, ${Math.min(...v).toFixed(1)} to ${Math.max(...v).toFixed(1)} ms`;
  console.log(`navigation to ready over ${kStarts} loads: ${spread(starts.ready)}`);
  console.log(`start gesture to first frame over ${kStarts} starts: ${spread(starts.firstFrame)}`);
  const cpu = await menuCpu(server);
  console.log(
    `chromium's CPU while the menu sits for ${kSitSeconds} s: ${cpu.total.toFixed(2)}% of one ` +
      `core (${Object.entries(cpu.shares)
        .map(([kind, share]) => `${kind} ${share.toFixed(2)}%`)
        .join(', ')}; the machine's worker thread ${cpu.workerThreadMsPerSecond.toFixed(1)} ms a second, ` +
      `stats().cpuMsPerSecond ${cpu.pageCpuMsPerSecond.toFixed(1)} on average; ` +
      `audio clock: ${cpu.audioClock}; underruns: ${cpu.underruns})`,
  );
  const speed = await deterministicSpeed(server);
  const range = (v) =>
    `median ${median(v).toFixed(0)} (${Math.min(...v).toFixed(0)} to ${Math.max(...v).toFixed(0)})`;
  console.log(
    `deterministic tour (${kTourFrames} retraces, ${speed.virtualSeconds.toFixed(1)} virtual s), ` +
      `virtual seconds per wall second over ${kSpeedRuns} runs: the page ${range(speed.page)}, ` +
      `the native headless run ${range(speed.native)}`,
  );
  const ratios = speed.page.map((page, i) => page / speed.native[i]);
  const ratio = (v) => `median ${median(v).toFixed(2)} (${Math.min(...v).toFixed(2)} to ${Math.max(...v).toFixed(2)})`;
  console.log(`the page's deterministic speed as a share of the native run's, round by round: ${ratio(ratios)}`);
} finally {
  await server.close();
}
