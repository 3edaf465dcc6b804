// The machine's thread: a dedicated Worker that runs the WebAssembly module, so that nothing
// the page's main thread does (drawing, a busy tab, a test reading the screen) delays the sound.
//
// The machine's program is a blocking call stack; it runs in slices. At the end of a slice it
// yields (an Asyncify sleep, machine_yield.js) and hands over the function that resumes it. A
// real-time run is resumed on every tick of its clock: the AudioWorklet's reports, which come
// straight to this worker through their own MessagePort (the audio clock), else the page's
// animation frames (the display's clock). Before each slice the machine is told where the
// clock stands, and it runs until its own time has caught up; the card's bytes of the slice go
// straight back to the AudioWorklet. A deterministic run is resumed at once after each yield:
// it runs on the virtual clock as fast as it goes and yields only to read its messages.
//
// The AudioWorklet reports every 8 render quanta; the machine runs a lead ahead of the audio
// clock, enough to fill the sound until the next report. Between reports the worker runs a
// slice when a key comes, so that the key is answered at once, on the audio clock as the last
// report and the time since give it.
//
// The page hears of the screen only when the picture it draws changes; of the figures
// (stats()) with each picture, when it asks and every kStatsEveryMs.
//
// Messages from the page: load, create, start, tick, key, stats, stop, record, raw, replay,
// deterministic. Messages to the page: ready, failed, created, frame, retrace, stats,
// explanations, ended, recorded, replay, result.
'use strict';

// A retrace and its end (70.086 Hz): the machine's first frame.
const kFirstFrameMs = 15;
// How far ahead of the audio clock the machine runs: the worklet's reports come every 8 render
// quanta (23 ms at 44.1 kHz, 21 at 48 kHz), and the sound must last until the next one with a
// margin for one that comes late (the audio thread renders several quanta at a time).
const kLeadMs = 50;
const kStatsEveryMs = 250;

let M = null;
let resumeMachine = null; // resumes the suspended machine; null while it runs or when none
let running = null; // 'session', 'deterministic' or null
let audioPort = null; // to and from the AudioWorklet, while sound plays
let audioReport = { received: 0, bufferedBytes: 0, bufferedMs: 0, underruns: 0, time: 0 };
let audioBase = null; // the audio clock's time at the session's start
let audioReportAt = 0; // when the last report came (the worker's performance.now())
let statsSentAt = 0;
const figures = { cpuMs: 0, windowStart: 0, cpuMsPerSecond: 0, longestSliceMs: 0 };

// The worker's time: every event it handles goes through busy(), which adds the handler's
// milliseconds to the second under way (the worker does nothing between events). An event's
// time starts when it was made (its timeStamp, before its data is read), or when the worker
// finished the one before if that was later.
let lastEventEnd = 0;
function busy(handler) {
  return (event) => {
    const now = performance.now();
    const made = event && event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
    const start = Math.max(made, lastEventEnd);
    try {
      handler(event);
    } finally {
      const end = performance.now();
      lastEventEnd = end;
      figures.cpuMs += end - start;
      if (end - figures.windowStart >= 1000) {
        figures.cpuMsPerSecond = (figures.cpuMs * 1000) / (end - figures.windowStart);
        figures.cpuMs = 0;
        figures.windowStart = end;
      }
    }
  };
}

const yieldChannel = new MessageChannel();
yieldChannel.port1.onmessage = busy(() => resume());

function onMachineYield(resumeFunction) {
  resumeMachine = resumeFunction;
  // A deterministic run goes on at once, after the messages that wait.
  if (running === 'deterministic') yieldChannel.port2.postMessage(0);
}

// Resumes the machine for one slice; returns the slice's milliseconds.
function resume() {
  const r = resumeMachine;
  if (!r) return 0;
  resumeMachine = null;
  const start = performance.now();
  r();
  return performance.now() - start;
}

// Calls export name with its arguments. A string goes as two arguments, its UTF-8 bytes and
// their number (a character that does not encode becomes U+FFFD, which the machine's side
// refuses to read); null as a text not given (a null pointer). Exports are called directly,
// never through ccall, which would take a call made while the machine is suspended for an
// asynchronous one.
const utf8 = new TextEncoder();
function call(name, ...args) {
  const pointers = [];
  const values = args.flatMap((arg) => {
    if (arg === null) return [0, 0];
    if (typeof arg !== 'string') return [arg];
    const bytes = utf8.encode(arg);
    const p = M._malloc(bytes.length + 1);
    M.HEAPU8.set(bytes, p);
    pointers.push(p);
    return [p, bytes.length];
  });
  try {
    return M['_' + name](...values);
  } finally {
    pointers.forEach((p) => M._free(p));
  }
}
const text = (pointer) => M.UTF8ToString(pointer);
const bytesAt = (pointer, size) => M.HEAPU8.slice(pointer, pointer + size);

// The screen on show: {frame, mode, width, height, pixels (indices), palette (8-bit RGB)}.
function readScreen() {
  M._veldrin_screen_refresh();
  const width = M._veldrin_screen_width();
  const height = M._veldrin_screen_height();
  return {
    frame: M._veldrin_screen_frame(),
    mode: M._veldrin_screen_mode() === 0x13 ? 'graphics' : 'text',
    width,
    height,
    pixels: bytesAt(M._veldrin_screen_pixels(), width * height),
    palette: bytesAt(M._veldrin_screen_palette(), 768),
  };
}

// The last screen sent to the page. A retrace whose picture is the one already sent costs the
// page no drawing: only its number goes, so that the page's frame count stays current.
const sent = { frame: -1, mode: 0, pixels: new Uint8Array(0), palette: new Uint8Array(768), mixing: false };

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  let i = 0;
  if (a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
    const a32 = new Uint32Array(a.buffer, a.byteOffset, a.length >> 2);
    const b32 = new Uint32Array(b.buffer, b.byteOffset, b.length >> 2);
    for (; i < a32.length; ++i) if (a32[i] !== b32[i]) return false;
    i <<= 2;
  }
  for (; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// Raw frames: the latest retrace drawn as it is, never the retraces mixed as the eye saw them.
let rawFrames = false;

// The picture to draw when it mixes retraces (RGBA bytes), else null: the screen itself.
function presentedPicture() {
  const size = M._veldrin_present();
  return size ? bytesAt(M._veldrin_presented_pixels(), size) : null;
}

// Sends the screen when it differs from the one sent, else the mixed picture while it moves
// (and once more when it settles on the screen itself); true when a picture went.
function sendScreen(force) {
  if (!force && M._veldrin_screen_frame() === sent.frame) return false;
  M._veldrin_screen_refresh();
  const picture = presentedPicture();
  const pictureTransfer = picture ? [picture.buffer] : [];
  const frame = M._veldrin_screen_frame();
  const mode = M._veldrin_screen_mode();
  const width = M._veldrin_screen_width();
  const height = M._veldrin_screen_height();
  const pixelsAt = M._veldrin_screen_pixels();
  const paletteAt = M._veldrin_screen_palette();
  const pixels = M.HEAPU8.subarray(pixelsAt, pixelsAt + width * height);
  const palette = M.HEAPU8.subarray(paletteAt, paletteAt + 768);
  sent.frame = frame;
  const mixing = sent.mixing;
  sent.mixing = Boolean(picture);
  if (!force && mode === sent.mode && sameBytes(pixels, sent.pixels) && sameBytes(palette, sent.palette)) {
    if (!picture && !mixing) return false;
    postMessage({ type: 'retrace', frame, picture, stats: stats() }, pictureTransfer);
    statsSentAt = performance.now();
    return true;
  }
  sent.mode = mode;
  if (sent.pixels.length !== pixels.length) sent.pixels = new Uint8Array(pixels.length);
  sent.pixels.set(pixels);
  sent.palette.set(palette);
  const screen = {
    frame,
    mode: mode === 0x13 ? 'graphics' : 'text',
    width,
    height,
    pixels: pixels.slice(),
    palette: palette.slice(),
  };
  postMessage({ type: 'frame', screen, picture, stats: stats() }, [
    screen.pixels.buffer,
    screen.palette.buffer,
    ...pictureTransfer,
  ]);
  statsSentAt = performance.now();
  return true;
}

// The figures and the retrace the machine has reached, for a page that asked or has not heard
// of them for kStatsEveryMs.
function sendStats() {
  postMessage({ type: 'stats', frame: M._veldrin_screen_frame(), stats: stats() });
  statsSentAt = performance.now();
}

function stats() {
  return {
    frames: M._veldrin_session_frames(),
    audioBufferMs: audioPort ? audioReport.bufferedMs : 0,
    underruns: audioReport.underruns,
    audioBytes: audioReport.received,
    cpuMsPerSecond: figures.cpuMsPerSecond,
    audioClock: Boolean(audioPort),
    longestSliceMs: figures.longestSliceMs,
  };
}

// The session's explanations of what its machine saw go wrong, in the page's words, whenever
// they were made anew.
let explained = 0;
function sendExplanations() {
  const made = M._veldrin_session_explained();
  if (made === explained) return;
  explained = made;
  postMessage({ type: 'explanations', lines: text(M._veldrin_session_explanations()) });
}

// The card's bytes to the AudioWorklet, a block for each rate they were played at.
function forwardSound() {
  for (let size; (size = M._veldrin_sound_take()); ) {
    if (!audioPort) continue;
    const bytes = bytesAt(M._veldrin_sound_data(), size);
    audioPort.postMessage({ bytes, rateHz: M._veldrin_sound_rate() }, [bytes.buffer]);
  }
}

// One tick of the clock: a slice of the real-time machine, its sound, its screen.
function tick(clockMs) {
  if (running !== 'session' || !resumeMachine) return;
  M._veldrin_session_clock(clockMs);
  figures.longestSliceMs = Math.max(figures.longestSliceMs, resume());
  forwardSound();
  sendScreen(false);
  sendExplanations();
  if (performance.now() - statsSentAt >= kStatsEveryMs) sendStats();
}

// A slice between the audio clock's reports.
function tickNow() {
  if (audioBase !== null) tick(audioClockMs() + kLeadMs);
}

// The audio clock now: the last report's time and the time since it came.
function audioClockMs() {
  return audioReport.time - audioBase + (performance.now() - audioReportAt);
}

function startSession(port) {
  audioPort = port || null;
  audioReport = { received: 0, bufferedBytes: 0, bufferedMs: 0, underruns: 0, time: 0 };
  audioBase = null;
  if (audioPort) {
    audioPort.onmessage = busy((event) => {
      audioReport = event.data;
      audioReportAt = performance.now();
      if (audioBase === null) audioBase = audioReport.time;
      tick(audioReport.time - audioBase + kLeadMs);
    });
  }
  Object.assign(figures, { cpuMs: 0, windowStart: performance.now(), cpuMsPerSecond: 0 });
  statsSentAt = -kStatsEveryMs; // the first slice's figures go at once
  running = 'session';
  M._veldrin_session_clock(0); // the machine's time 0
  M.ccall('veldrin_session_run', 'number', [], [], { async: true }).then(
    (status) => {
      running = null;
      resumeMachine = null;
      forwardSound();
      if (audioPort) audioPort.onmessage = null;
      audioPort = null;
      const recording = M._veldrin_recording() ? finishRecording() : null;
      sendScreen(true);
      sendExplanations();
      postMessage({ type: 'ended', status, recording });
      stopWaiters.splice(0).forEach((resolve) => resolve());
    },
    (error) => {
      running = null;
      resumeMachine = null;
      postMessage({ type: 'ended', status: -1, error: String(error && error.message ? error.message : error) });
      stopWaiters.splice(0).forEach((resolve) => resolve());
    },
  );
  // The first slice at once, with the clock one retrace on, so that the first frame waits for
  // no tick: the clock's next values, short of that, leave the machine waiting (the clock only
  // moves forward) until the clock has caught up.
  tick(kFirstFrameMs);
}

function finishRecording() {
  const error = text(M._veldrin_record_stop());
  if (error) return { error };
  const file = text(M._veldrin_record_file());
  const wav = M.FS.readFile(file);
  M.FS.unlink(file);
  return { wav };
}

// Stops a running session: its machine throws at its next idle point.
function stopSession() {
  if (running !== 'session') return Promise.resolve();
  return new Promise((resolve) => {
    stopWaiters.push(resolve);
    M._veldrin_session_stop();
    resume();
  });
}
const stopWaiters = [];

async function deterministic({ id, run, lenient }) {
  await stopSession();
  const { keys = '', maxFrames, captures = [], sb = '', mem = '' } = run || {};
  const given = (value) => (value === undefined || value === null ? '' : String(value));
  const errors = text(
    call(
      'veldrin_deterministic_options',
      given(keys),
      maxFrames === undefined || maxFrames === null ? null : String(maxFrames),
      (Array.isArray(captures) ? captures : [captures]).join(','),
      given(sb),
      given(mem),
    ),
  ).replace(/\n/g, '; ');
  if (M._veldrin_deterministic_refused() || (errors && !lenient)) {
    postMessage({ type: 'result', id, error: errors });
    return;
  }
  running = 'deterministic';
  let status;
  try {
    status = await M.ccall('veldrin_deterministic_run', 'number', [], [], { async: true });
  } catch (error) {
    running = null;
    resumeMachine = null;
    postMessage({ type: 'result', id, error: String(error && error.message ? error.message : error) });
    return;
  }
  running = null;
  resumeMachine = null;
  const frames = [];
  for (let i = 0, n = M._veldrin_capture_count(); i < n; ++i) {
    M._veldrin_capture_show(i);
    const s = readScreen();
    frames.push({ frame: s.frame, width: s.width, height: s.height, pixels: s.pixels, palette: s.palette });
  }
  const result = {
    status,
    frames,
    sound: bytesAt(M._veldrin_deterministic_sound(), M._veldrin_deterministic_sound_size()),
    soundRateHz: M._veldrin_deterministic_sound_rate(),
    console: bytesAt(M._veldrin_deterministic_console(), M._veldrin_deterministic_console_size()),
    errors: text(M._veldrin_deterministic_errors()),
  };
  const transfer = [result.sound.buffer, result.console.buffer];
  for (const f of frames) transfer.push(f.pixels.buffer, f.palette.buffer);
  postMessage({ type: 'result', id, result, notes: errors }, transfer);
}

const handlers = {
  // The module comes deflated: it is compiled as it is inflated (a streaming compile).
  async load({ deflated }) {
    try {
      let failed;
      const failure = new Promise((resolve, reject) => {
        failed = reject;
      });
      const module = VeldrinModule({
        instantiateWasm(imports, receive) {
          const inflated = new Blob([deflated]).stream().pipeThrough(new DecompressionStream('deflate'));
          const wasm = new Response(inflated, { headers: { 'Content-Type': 'application/wasm' } });
          WebAssembly.instantiateStreaming(wasm, imports).then(({ instance }) => receive(instance), failed);
          return {};
        },
        onMachineYield,
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
      });
      M = await Promise.race([module, failure]);
      // The keys the program reads, by the names of their positions (KeyboardEvent.code).
      postMessage({ type: 'ready', keys: text(M._veldrin_program_keys()).split(' ') });
    } catch (error) {
      postMessage({ type: 'failed', error: String(error && error.message ? error.message : error) });
    }
  },
  create({ sb = '', mem = '' }) {
    const errors = text(call('veldrin_session_create', String(sb), String(mem)));
    M._veldrin_set_raw_frames(rawFrames ? 1 : 0);
    explained = 0;
    sent.frame = -1;
    sendScreen(true);
    postMessage({ type: 'created', errors, ready: M._veldrin_session_ready() === 1 });
  },
  start({ port }) {
    startSession(port);
  },
  tick({ clockMs }) {
    if (!audioPort) tick(clockMs);
  },
  // A key is answered at once: with sound, a slice runs now rather than at the next report.
  key({ code, action }) {
    if (running !== 'session') return;
    call('veldrin_session_key', code, action);
    if (audioPort) tickNow();
  },
  stats() {
    if (M) sendStats();
  },
  stop() {
    stopSession();
  },
  raw({ on }) {
    rawFrames = Boolean(on);
    M._veldrin_set_raw_frames(rawFrames ? 1 : 0);
    if (running === 'session') sendScreen(true);
  },
  record({ on }) {
    if (on) {
      const error = running === 'session' ? text(M._veldrin_record_start()) : 'the machine is not running';
      postMessage({ type: 'recorded', started: !error, error });
    } else {
      postMessage({ type: 'recorded', ...(M._veldrin_recording() ? finishRecording() : { error: 'no recording' }) });
    }
  },
  replay() {
    postMessage({ type: 'replay', text: M ? text(M._veldrin_session_replay()) : '' });
  },
  deterministic,
};

onmessage = busy((event) => {
  const handler = handlers[event.data.type];
  if (handler) handler(event.data);
});
