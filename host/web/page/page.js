// The page's main thread: the screen on the canvas, the sound device, the keyboard and touch,
// the buttons, and window.veldrin. The machine itself runs in a Worker (machine_worker.js),
// whose card bytes go straight to the AudioWorklet (card_processor.js) and whose screens come
// here to be drawn.
(() => {
  'use strict';

  // How long an autostart waits for the browser to let sound start before running silent.
  const kAudioStartWaitMs = 500;
  const kKnownParameters = new Set(['autostart', 'deterministic', 'keys', 'frames', 'capture', 'sb', 'mem', 'raw']);
  const kTouchSwipePx = 30;

  const root = document.documentElement;
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context2d = canvas.getContext('2d');
  const messageBox = $('message');

  // One line of notes and errors on the page, and after them the session's explanations of
  // what its machine saw go wrong (made anew as it sees more).
  const notes = [];
  let explanations = [];
  function showMessage() {
    messageBox.textContent = [...notes, ...explanations].join(' · ');
  }
  function note(line) {
    if (notes.includes(line)) return;
    notes.push(line);
    showMessage();
  }

  let readyResolve;
  let readyReject;
  const api = {
    ready: new Promise((resolve, reject) => {
      readyResolve = () => {
        performance.mark('veldrin-ready'); // for measurements, from navigation
        resolve();
      };
      readyReject = reject;
    }),
    state: 'waiting',
    result: null,
    runDeterministic,
    replay,
    stats,
    screen,
  };
  api.ready.catch(() => {}); // a page that cannot run says so on the page
  window.veldrin = api;

  function setState(state) {
    api.state = state;
    root.dataset.state = state;
    relayOut(); // the buttons change with the state ("run again")
  }

  // ---- The machine's worker ---------------------------------------------------------------

  let worker = null;
  let shown = null; // the latest screen from the worker: {frame, mode, width, height, pixels, palette}
  // What to draw instead of shown while the retraces the eye took in differ (RGBA bytes of
  // shown's size, mixed as host/presenter.h mixes them); null: shown itself.
  let presented = null;
  // The keys the program reads (from its description, when the module is ready); every other
  // key is left to the browser.
  const programKeys = new Set();
  let machineStats = { frames: 0, audioBufferMs: 0, underruns: 0, audioBytes: 0, cpuMsPerSecond: 0, audioClock: false };
  const waiting = new Map(); // deterministic runs by id: {resolve, reject}
  let nextRunId = 1;
  let createdResolve = null;

  function post(message, transfer) {
    worker.postMessage(message, transfer || []);
  }

  // The worker sends its figures with each new picture and every quarter of a second; a caller
  // of stats() or screen() asks for them anew, so that one who keeps asking sees them current.
  let statsAsked = false;
  function askStats() {
    if (statsAsked || !worker) return;
    statsAsked = true;
    post({ type: 'stats' });
  }

  // The worker the loader started (loader.js) while the page was read: what it said meanwhile
  // is handled now, in order.
  function takeWorker() {
    const loader = window.veldrinLoader;
    if (!loader) {
      note('The intro cannot load: its worker did not start.');
      readyReject(new Error('no worker'));
      return;
    }
    worker = loader.worker;
    const onError = (event) => {
      note(`The machine failed: ${event.message || 'its worker stopped'}`);
      readyReject(new Error(event.message));
      setState('ended');
    };
    worker.onerror = onError;
    worker.onmessage = (event) => onWorkerMessage(event.data);
    for (const event of loader.early.splice(0)) {
      if (event.type === 'message') onWorkerMessage(event.data);
      else onError(event);
    }
  }

  function onWorkerMessage(message) {
    switch (message.type) {
      case 'ready':
        for (const code of message.keys) programKeys.add(code);
        onReady();
        break;
      case 'failed':
        note(`The intro cannot load: ${message.error}`);
        readyReject(new Error(message.error));
        break;
      case 'frame':
        shown = message.screen;
        presented = message.picture;
        machineStats = message.stats;
        requestPaint();
        updatePanel();
        break;
      case 'stats': // asked for, or not heard of for a while
        if (shown && api.state === 'running') shown.frame = message.frame;
        machineStats = message.stats;
        statsAsked = false;
        updatePanel();
        break;
      case 'retrace': // the screen as it was, its mixed picture moving on
        if (shown) shown.frame = message.frame;
        if (message.picture || presented) {
          presented = message.picture; // a mix moving on, or settled on the screen itself
          requestPaint();
        }
        machineStats = message.stats;
        updatePanel();
        break;
      case 'explanations':
        explanations = message.lines ? message.lines.split('\n') : [];
        showMessage();
        break;
      case 'created':
        explanations = [];
        showMessage();
        if (message.errors) note(message.errors.replace(/\n/g, '; '));
        if (createdResolve) createdResolve(message.ready);
        createdResolve = null;
        break;
      case 'ended':
        onEnded(message);
        break;
      case 'replay':
        replayWaiters.splice(0).forEach((resolve) => resolve(message.text));
        break;
      case 'recorded':
        onRecorded(message);
        break;
      case 'result': {
        const run = waiting.get(message.id);
        waiting.delete(message.id);
        if (!run) break;
        if (message.error) run.reject(new Error(message.error));
        else {
          if (message.notes) note(message.notes);
          run.resolve(message.result);
        }
        break;
      }
    }
  }

  // ---- The screen ---------------------------------------------------------------------------

  const picture = document.createElement('canvas'); // the machine's own pixels
  const pictureContext = picture.getContext('2d');
  let image = null; // the picture's RGBA, reused from frame to frame
  let image32 = null;
  // The palette as RGBA words, so that a pixel is one copy whatever the byte order.
  const colours = new Uint8Array(256 * 4);
  const colours32 = new Uint32Array(colours.buffer);
  let drawn = null; // the screen or mixed picture last painted
  let onCanvas = null; // its RGBA words, as the canvas holds them
  let layoutChanged = true;

  function rgba(shown) {
    const out = new Uint8ClampedArray(shown.width * shown.height * 4);
    const p = shown.palette;
    for (let i = 0, o = 0; i < shown.pixels.length; ++i, o += 4) {
      const c = shown.pixels[i] * 3;
      out[o] = p[c];
      out[o + 1] = p[c + 1];
      out[o + 2] = p[c + 2];
      out[o + 3] = 255;
    }
    return out;
  }

  // The picture at 4:3 inside width x height, centred: where it goes and the whole multiples of
  // the nearest-neighbour step (at or above the shown size, then filtered down to it).
  function layOut(pictureWidth, pictureHeight, width, height) {
    const w = Math.max(1, Math.min(width, Math.round((height * 4) / 3)));
    const h = Math.max(1, Math.min(height, Math.round((w * 3) / 4)));
    return {
      x: Math.floor((width - w) / 2),
      y: Math.floor((height - h) / 2),
      w,
      h,
      multipleX: Math.max(1, Math.ceil(w / pictureWidth)),
      multipleY: Math.max(1, Math.ceil(h / pictureHeight)),
    };
  }

  // The canvas holds the picture at whole multiples of its pixels (nearest neighbour) and is
  // placed at 4:3 on the page, where the browser scales it smoothly to the shown size: a change
  // of the picture costs one small conversion and one blit, a still picture costs nothing.
  // The buttons never cover the picture: in a column beside it or in a row below it, whichever
  // leaves the larger 4:3 picture (beside on a desktop and a phone held sideways, below on a
  // phone held upright). Returns the picture's area in CSS pixels: {x, y, width, height}, and
  // places the bar; upright, the picture goes to the top with the buttons right under it.
  const kBarGapPx = 8;
  function placeBar() {
    const bar = $('bar');
    const width = window.innerWidth;
    const height = window.innerHeight;
    root.dataset.bar = 'side';
    const side = bar.getBoundingClientRect().width + 2 * kBarGapPx;
    root.dataset.bar = 'below';
    bar.style.top = '';
    bar.style.bottom = '';
    const below = bar.getBoundingClientRect().height + 2 * kBarGapPx;
    const besideWidth = Math.min(width - side, (height * 4) / 3);
    const belowWidth = Math.min(width, ((height - below) * 4) / 3);
    if (besideWidth > belowWidth) {
      root.dataset.bar = 'side';
      return { x: 0, y: 0, width: width - side, height };
    }
    if (height > width) {
      // Upright: the picture at the top, the buttons under it.
      const pictureHeight = Math.min(height - below, (width * 3) / 4);
      bar.style.top = `${pictureHeight + kBarGapPx}px`;
      bar.style.bottom = 'auto';
      return { x: 0, y: 0, width, height: pictureHeight };
    }
    return { x: 0, y: 0, width, height: height - below };
  }

  function placeCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const area = placeBar();
    const width = Math.max(1, Math.round(area.width * ratio));
    const height = Math.max(1, Math.round(area.height * ratio));
    const layout = layOut(shown.width, shown.height, width, height);
    const canvasWidth = shown.width * layout.multipleX;
    const canvasHeight = shown.height * layout.multipleY;
    if (canvas.width !== canvasWidth || canvas.height !== canvasHeight) {
      canvas.width = canvasWidth;
      canvas.height = canvasHeight;
    }
    canvas.style.left = `${area.x + layout.x / ratio}px`;
    canvas.style.top = `${area.y + layout.y / ratio}px`;
    canvas.style.width = `${layout.w / ratio}px`;
    canvas.style.height = `${layout.h / ratio}px`;
  }

  function draw(force) {
    if (!shown || !shown.width) return;
    const source = presented || shown;
    if (!force && !layoutChanged && source === drawn) return;
    const sizeChanged = !image || image.width !== shown.width || image.height !== shown.height;
    if (sizeChanged) {
      image = new ImageData(shown.width, shown.height);
      image32 = new Uint32Array(image.data.buffer);
      picture.width = shown.width;
      picture.height = shown.height;
    }
    if (sizeChanged || layoutChanged) placeCanvas();
    const whole = force || sizeChanged || layoutChanged;
    drawn = source;
    layoutChanged = false;
    if (presented) {
      image.data.set(presented);
    } else {
      const p = shown.palette;
      for (let i = 0; i < 256; ++i) {
        colours[i * 4] = p[i * 3];
        colours[i * 4 + 1] = p[i * 3 + 1];
        colours[i * 4 + 2] = p[i * 3 + 2];
        colours[i * 4 + 3] = 255;
      }
      const pixels = shown.pixels;
      for (let i = 0; i < pixels.length; ++i) image32[i] = colours32[pixels[i]];
    }
    // Only the rectangle that changed is painted: the compositor then redraws only that much
    // of the page (the menu's cursor, a few hundred pixels, rather than the whole picture).
    if (!onCanvas || onCanvas.length !== image32.length) onCanvas = new Uint32Array(image32.length);
    const box = whole ? { x: 0, y: 0, w: image.width, h: image.height } : changedBox(image32, onCanvas, image.width);
    onCanvas.set(image32);
    if (!box) return;
    const mx = canvas.width / image.width;
    const my = canvas.height / image.height;
    pictureContext.putImageData(image, 0, 0, box.x, box.y, box.w, box.h);
    context2d.imageSmoothingEnabled = false;
    context2d.drawImage(picture, box.x, box.y, box.w, box.h, box.x * mx, box.y * my, box.w * mx, box.h * my);
  }

  // The rectangle of the pixels in which a and b (rows of width words) differ; null: none. The
  // rows are looked at from the top and from the bottom, the columns only as far as needed, so
  // that a picture that changed all over costs little more than one that did not.
  function changedBox(a, b, width) {
    const rows = a.length / width;
    const differs = (row) => {
      for (let i = row * width, end = i + width; i < end; ++i) if (a[i] !== b[i]) return true;
      return false;
    };
    let top = 0;
    while (top < rows && !differs(top)) ++top;
    if (top === rows) return null;
    let bottom = rows - 1;
    while (!differs(bottom)) --bottom;
    let left = width;
    let right = -1;
    for (let row = top; row <= bottom && (left > 0 || right < width - 1); ++row) {
      const i = row * width;
      for (let x = 0; x < left; ++x) {
        if (a[i + x] !== b[i + x]) {
          left = x;
          break;
        }
      }
      for (let x = width - 1; x > right; --x) {
        if (a[i + x] !== b[i + x]) {
          right = x;
          break;
        }
      }
    }
    return { x: left, y: top, w: right - left + 1, h: bottom - top + 1 };
  }

  // Paints at the next animation frame, once however many screens came meanwhile.
  let paintRequested = false;
  function requestPaint() {
    if (paintRequested) return;
    paintRequested = true;
    requestAnimationFrame(onAnimationFrame);
  }

  function onAnimationFrame() {
    paintRequested = false;
    // Without sound the display's frames are the machine's clock: they go on while it runs.
    if (api.state === 'running' && !audio) {
      post({ type: 'tick', clockMs: displayClock.now() });
      requestPaint();
    }
    draw(false);
  }

  function screen() {
    askStats();
    if (!shown) return null;
    const { frame, mode, width, height, palette } = shown;
    const pixels = mode === 'graphics' ? shown.pixels : new Uint8Array(rgba(shown).buffer);
    return { frame, mode, width, height, pixels, palette };
  }

  function relayOut() {
    layoutChanged = true;
    requestPaint();
  }
  window.addEventListener('resize', relayOut);

  // ---- The clock ----------------------------------------------------------------------------

  // The display's clock in milliseconds, for a run without sound: it stands still while the
  // page is hidden and resumes where it stopped, so that a hidden tab freezes the machine and
  // brings no burst of catching up. (With sound, the audio clock drives the machine from the
  // AudioWorklet, and a hidden page suspends the audio context.)
  const displayClock = {
    ms: 0,
    last: null,
    now() {
      if (document.hidden) {
        this.last = null;
        return this.ms;
      }
      const t = performance.now();
      if (this.last !== null) this.ms += Math.min(Math.max(t - this.last, 0), 250);
      this.last = t;
      return this.ms;
    },
    restart() {
      this.ms = 0;
      this.last = null;
    },
  };

  // ---- Sound --------------------------------------------------------------------------------

  let audio = null; // {context, node, gain}
  let muted = false;

  // The processor's module as a data: URL, which loads from a web server and from file://
  // alike (a blob: URL of a file:// page has an opaque origin the worklet refuses).
  function workletUrl() {
    return 'data:text/javascript;charset=utf-8,' + encodeURIComponent($('veldrin-worklet').textContent);
  }

  // The audio context with the card's AudioWorklet, made suspended once the module is ready
  // (making a context takes tens of milliseconds, loading the worklet more): the start gesture
  // only resumes it. {context, ready}: ready resolves to {context, node, gain}, or rejects.
  let preparedAudio = null;
  function prepareAudio() {
    if (preparedAudio || !window.AudioContext || typeof AudioWorkletNode === 'undefined') return;
    let context;
    try {
      context = new AudioContext({ latencyHint: 'interactive' });
    } catch (error) {
      preparedAudio = { context: null, ready: Promise.reject(error) };
      preparedAudio.ready.catch(() => {});
      return;
    }
    // A browser that lets sound start unasked plays nothing before the start.
    if (context.state === 'running') context.suspend().catch(() => {});
    const ready = (async () => {
      await context.audioWorklet.addModule(workletUrl());
      const node = new AudioWorkletNode(context, 'veldrin-card', { numberOfInputs: 0, outputChannelCount: [2] });
      const gain = new GainNode(context, { gain: muted ? 0 : 1 });
      node.connect(gain).connect(context.destination);
      return { context, node, gain };
    })();
    ready.catch(() => {});
    preparedAudio = { context, ready };
  }

  // Starts the prepared audio context (made now if it was not). Called in the start gesture's
  // event (browsers allow sound only from one). Resolves to null, with a note, when no sound
  // can play.
  async function startAudio(fromGesture) {
    prepareAudio();
    const prepared = preparedAudio;
    preparedAudio = null;
    if (!prepared) {
      note('This browser has no AudioWorklet: the intro runs silent.');
      return null;
    }
    try {
      if (!prepared.context) await prepared.ready;
      const resumed = prepared.context.resume();
      const made = await prepared.ready;
      await Promise.race([resumed, new Promise((resolve) => setTimeout(resolve, kAudioStartWaitMs))]);
      if (prepared.context.state !== 'running') {
        throw new Error(fromGesture ? 'the browser did not start it' : 'the browser allows sound only after a click or a key');
      }
      made.gain.gain.value = muted ? 0 : 1;
      return made;
    } catch (error) {
      if (prepared.context) prepared.context.close().catch(() => {});
      note(`No sound (${error.message || error}): the intro runs silent.`);
      return null;
    }
  }

  function stopAudio() {
    if (!audio) return;
    audio.context.close().catch(() => {});
    audio = null;
  }

  // Raw frames: each latest retrace drawn as it is, not the retraces mixed as the eye saw them
  // on the monitor (R, the button, ?raw).
  let rawFrames = false;
  function setRawFrames(value) {
    rawFrames = value;
    $('raw-frames').setAttribute('aria-pressed', String(rawFrames));
    if (worker) post({ type: 'raw', on: rawFrames });
  }

  function setMuted(value) {
    muted = value;
    $('mute').setAttribute('aria-pressed', String(muted));
    $('mute').textContent = muted ? 'unmute' : 'mute';
    if (audio) audio.gain.gain.value = muted ? 0 : 1;
  }

  document.addEventListener('visibilitychange', () => {
    if (!audio) return;
    if (document.hidden) audio.context.suspend().catch(() => {});
    else audio.context.resume().catch(() => {});
  });

  // ---- The real-time run --------------------------------------------------------------------

  // A session on the machine the page's sb= and mem= ask for.
  function createSession() {
    return new Promise((resolve) => {
      createdResolve = resolve;
      post({ type: 'create', sb: parameters.get('sb') ?? '', mem: parameters.get('mem') ?? '' });
    });
  }

  let sessionReady = null; // resolves to true once a session waits for its start
  let starting = false;
  // Starts the session: on a click, a key or a touch (a gesture: sound may start), or by
  // autostart. A gesture before the module has loaded starts the machine once it has.
  async function start(fromGesture) {
    if (api.state !== 'waiting' || starting || !sessionReady) return;
    starting = true;
    const sound = startAudio(fromGesture); // the audio context is resumed in the gesture itself
    const created = await sessionReady;
    audio = await sound;
    starting = false;
    if (!created) {
      stopAudio();
      return;
    }
    displayClock.restart();
    setState('running');
    requestPaint(); // the display's clock, when there is no sound
    if (audio) {
      // The AudioWorklet and the machine's worker talk through a channel of their own.
      const channel = new MessageChannel();
      audio.node.port.postMessage({ port: channel.port1 }, [channel.port1]);
      post({ type: 'start', port: channel.port2 }, [channel.port2]);
    } else {
      post({ type: 'start' });
    }
  }

  function onEnded(message) {
    stopAudio();
    prepareAudio(); // for "run again"
    if (message.recording) onRecorded(message.recording);
    if (message.error) note(`The machine stopped: ${message.error}`);
    else if (message.status < 0) note('The machine could not start.');
    setState('ended');
    draw(true);
  }

  async function runAgain() {
    if (api.state !== 'ended') return;
    sessionReady = createSession();
    if (!(await sessionReady)) return;
    setState('waiting');
    draw(true);
    await start(true);
  }

  // ---- Keys and touch -----------------------------------------------------------------------

  const held = new Set();

  function sendKey(code, action) {
    if (api.state !== 'running') return;
    post({ type: 'key', code, action });
  }

  document.addEventListener('keydown', (event) => {
    if (event.altKey && event.code === 'Enter') {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
      return;
    }
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (api.state === 'waiting') {
      if (event.repeat || /^(Shift|Control|Alt|Meta)/.test(event.code)) return;
      event.preventDefault();
      start(true);
      return;
    }
    if (event.code === 'KeyM') {
      event.preventDefault();
      if (!event.repeat) setMuted(!muted);
      return;
    }
    if (event.code === 'KeyR') {
      event.preventDefault();
      if (!event.repeat) setRawFrames(!rawFrames);
      return;
    }
    if (!programKeys.has(event.code)) return;
    event.preventDefault();
    if (event.repeat && !held.has(event.code)) return;
    held.add(event.code);
    sendKey(event.code, event.repeat ? 1 : 0);
  });

  document.addEventListener('keyup', (event) => {
    if (!held.has(event.code)) return;
    event.preventDefault();
    held.delete(event.code);
    sendKey(event.code, 2);
  });

  // A key held when the page loses the keyboard would stay down: it is released.
  window.addEventListener('blur', () => {
    for (const code of held) sendKey(code, 2);
    held.clear();
  });

  // A touch gesture stands for a key pressed and let go as a person does: held for 100 ms
  // (seven retraces), so that the intro, which reads the keyboard once a retrace, sees the press
  // at several reads whatever the phase of the frame the gesture ended in.
  const kTouchKeyMs = 100;
  function tapKey(code) {
    sendKey(code, 0);
    setTimeout(() => sendKey(code, 2), kTouchKeyMs);
  }

  // A gesture, from the first finger down to the last one up: where each finger began and
  // where it is now (by its identifier), and the most fingers down at once. Each finger is
  // measured from its own start, so two fingers are a tap however far apart they are and in
  // whichever order they lift.
  let gesture = null; // {fingers: Map(id => {x0, y0, x, y}), most}
  function followFingers(event) {
    for (const t of event.changedTouches) {
      const finger = gesture.fingers.get(t.identifier);
      if (finger) Object.assign(finger, { x: t.clientX, y: t.clientY });
      else gesture.fingers.set(t.identifier, { x0: t.clientX, y0: t.clientY, x: t.clientX, y: t.clientY });
    }
  }
  canvas.addEventListener('touchstart', (event) => {
    event.preventDefault();
    if (api.state === 'waiting') {
      start(true);
      return;
    }
    if (!gesture) gesture = { fingers: new Map(), most: 0 };
    followFingers(event);
    gesture.most = Math.max(gesture.most, event.touches.length);
  }, { passive: false });
  canvas.addEventListener('touchmove', (event) => {
    if (gesture) followFingers(event);
  }, { passive: true });
  canvas.addEventListener('touchend', (event) => {
    event.preventDefault();
    if (!gesture) return;
    followFingers(event);
    if (event.touches.length > 0) return;
    const { fingers, most } = gesture;
    gesture = null;
    const moves = [...fingers.values()].map((f) => ({ dx: f.x - f.x0, dy: f.y - f.y0 }));
    const still = moves.every((m) => Math.abs(m.dx) < kTouchSwipePx && Math.abs(m.dy) < kTouchSwipePx);
    if (most >= 2) {
      if (still) tapKey('Escape');
      return;
    }
    const { dx, dy } = moves[0];
    if (Math.abs(dy) >= kTouchSwipePx && Math.abs(dy) > Math.abs(dx)) tapKey(dy < 0 ? 'ArrowUp' : 'ArrowDown');
    else if (still) tapKey('Enter');
  }, { passive: false });
  canvas.addEventListener('touchcancel', () => {
    gesture = null;
  });

  // ---- Full screen, captures, the panel -----------------------------------------------------

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (root.requestFullscreen) root.requestFullscreen().catch((error) => note(`No full screen: ${error.message}`));
  }
  document.addEventListener('fullscreenchange', relayOut);

  let captureNumber = 0;
  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10_000);
  }

  async function takeScreenshot() {
    if (!shown || !shown.width) return;
    const picture = shown;
    const name = `veldrin-${String(++captureNumber).padStart(4, '0')}`;
    // The raw picture: the indices and the DAC, with each pixel 1.2 times taller than wide.
    download(await VeldrinPng.indexed(picture.width, picture.height, picture.pixels, picture.palette, [6, 5]), `${name}-raw.png`);
    // And as it looks: 4:3, sharp then smooth, at 1600x1200.
    const out = document.createElement('canvas');
    out.width = 1600;
    out.height = 1200;
    const layout = layOut(picture.width, picture.height, out.width, out.height);
    const source = document.createElement('canvas');
    source.width = picture.width;
    source.height = picture.height;
    source.getContext('2d').putImageData(new ImageData(rgba(picture), picture.width, picture.height), 0, 0);
    const big = document.createElement('canvas');
    big.width = picture.width * layout.multipleX;
    big.height = picture.height * layout.multipleY;
    const bigContext = big.getContext('2d');
    bigContext.imageSmoothingEnabled = false;
    bigContext.drawImage(source, 0, 0, big.width, big.height);
    const outContext = out.getContext('2d');
    outContext.imageSmoothingEnabled = true;
    outContext.drawImage(big, 0, 0, out.width, out.height);
    out.toBlob((blob) => blob && download(blob, `${name}.png`), 'image/png');
  }

  // The keys of the session so far (of the last one once it has ended), as a key script.
  const replayWaiters = [];
  function replay() {
    return new Promise((resolve) => {
      if (!worker) return resolve('');
      replayWaiters.push(resolve);
      post({ type: 'replay' });
    });
  }
  let replays = 0;
  let recording = false;
  let recordingNumber = 0;
  function toggleRecording() {
    if (!worker) return;
    if (api.state !== 'running' && !recording) {
      note(
        api.state === 'ended'
          ? 'No recording: the intro has ended, and a recording takes the sound while it runs ("run again" starts it anew)'
          : 'No recording: the intro has not started yet',
      );
      return;
    }
    post({ type: 'record', on: !recording });
  }

  function onRecorded(message) {
    if (message.started) recording = true;
    else {
      recording = false;
      if (message.error) note(`No recording: ${message.error}`);
      if (message.wav) download(new Blob([message.wav], { type: 'audio/wav' }), `veldrin-${String(++recordingNumber).padStart(4, '0')}.wav`);
    }
    $('record').setAttribute('aria-pressed', String(recording));
    $('record').textContent = recording ? 'stop recording' : 'record';
  }

  function stats() {
    askStats();
    const { frames, audioBufferMs, underruns, audioBytes, cpuMsPerSecond, audioClock } = machineStats;
    return { frames, audioBufferMs, underruns, audioBytes, cpuMsPerSecond, audioClock };
  }

  const panel = $('panel');
  let panelShownAt = 0;
  function updatePanel() {
    if (panel.hidden) return;
    const now = performance.now();
    if (now - panelShownAt < 250) return;
    panelShownAt = now;
    const s = stats();
    panel.textContent = [
      `frames        ${s.frames}`,
      `sound buffer  ${s.audioBufferMs.toFixed(1)} ms`,
      `underruns     ${s.underruns}`,
      `CPU           ${s.cpuMsPerSecond.toFixed(1)} ms/s`,
      `clock         ${s.audioClock ? 'audio' : 'display'}`,
    ].join('\n');
  }

  // ---- Deterministic runs -------------------------------------------------------------------

  // Runs the virtual clock as fast as it goes with the launcher's key script, frame limit and
  // captures; resolves to {status, frames, sound, console}. Input that cannot be read rejects
  // the promise (runDeterministic) or, given as URL parameters, is reported and left out.
  function runDeterministic(run = {}, lenient = false) {
    return api.ready.then(
      () =>
        new Promise((resolve, reject) => {
          const id = nextRunId++;
          waiting.set(id, {
            resolve: (result) => {
              api.result = result;
              if (result.frames.length) {
                shown = { ...result.frames[result.frames.length - 1] };
                shown.mode = shown.width === 320 ? 'graphics' : 'text';
                draw(true);
              }
              // The run took the machine: a page still waiting for its start gets a new one.
              if (api.state === 'waiting') sessionReady = createSession();
              resolve(result);
            },
            reject,
          });
          post({ type: 'deterministic', id, run, lenient });
        }),
    );
  }

  // ---- Start --------------------------------------------------------------------------------

  function readParameters() {
    const parameters = new URLSearchParams(location.search);
    const unknown = [...new Set(parameters.keys())].filter((name) => !kKnownParameters.has(name));
    if (unknown.length) note(`Unknown URL parameter${unknown.length > 1 ? 's' : ''} left out: ${unknown.join(', ')}`);
    return parameters;
  }

  let parameters = null;
  let sessionCreated = null;

  // The start line: what this is, and the gesture that starts it on this device.
  function describeStart() {
    const touchOnly = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    const touch = navigator.maxTouchPoints > 0;
    $('start-how').textContent = touchOnly
      ? 'tap to start'
      : touch
        ? 'tap, click or press a key to start'
        : 'click or press a key to start';
  }

  function main() {
    describeStart();
    placeBar();
    parameters = readParameters();
    const missing = window.veldrinLoader && window.veldrinLoader.missing;
    if (missing) {
      note(`This browser has no ${missing}: the intro cannot run here.`);
      $('start').hidden = true;
      readyReject(new Error(`no ${missing}`));
      return;
    }
    if (!parameters.has('deterministic')) {
      sessionReady = new Promise((resolve) => {
        sessionCreated = resolve;
      });
    }
    takeWorker();
  }

  async function onReady() {
    if (parameters.has('deterministic')) {
      setState('running');
      readyResolve();
      await runDeterministic(
        {
          keys: parameters.get('keys') ?? '',
          maxFrames: parameters.get('frames') ?? undefined,
          captures: parameters.get('capture') ?? '',
          sb: parameters.get('sb') ?? '',
          mem: parameters.get('mem') ?? '',
        },
        true,
      ).catch((error) => note(`The deterministic run failed: ${error.message || error}`));
      setState('done');
      return;
    }
    for (const name of ['keys', 'frames', 'capture']) {
      if (parameters.has(name)) note(`${name} is used only with deterministic: left out`);
    }
    if (parameters.has('raw')) setRawFrames(true);
    createSession().then(sessionCreated);
    const created = await sessionReady;
    // Its first screen is painted at the next animation frame, as every picture is.
    requestPaint();
    readyResolve();
    if (created && parameters.has('autostart')) start(false);
    // After what waits for ready has run (a gesture that came first made its own).
    else setTimeout(() => starting || prepareAudio(), 0);
  }

  $('start').addEventListener('click', () => start(true));
  canvas.addEventListener('click', () => start(true));
  canvas.addEventListener('dblclick', toggleFullScreen);
  $('fullscreen').addEventListener('click', toggleFullScreen);
  $('mute').addEventListener('click', () => setMuted(!muted));
  $('raw-frames').addEventListener('click', () => setRawFrames(!rawFrames));
  $('screenshot').addEventListener('click', () => takeScreenshot().catch((error) => note(`No screenshot: ${error.message}`)));
  $('record').addEventListener('click', toggleRecording);
  $('replay').addEventListener('click', () => {
    if (api.state === 'waiting') note('No replay: the intro has not started yet');
    else replay().then((text) => download(new Blob([text], { type: 'text/plain' }), `veldrin-${++replays}.keys`));
  });
  $('run-again').addEventListener('click', () => runAgain());
  $('panel-toggle').addEventListener('click', () => {
    panel.hidden = !panel.hidden;
    $('panel-toggle').setAttribute('aria-pressed', String(!panel.hidden));
    panelShownAt = 0;
    updatePanel();
  });
  // Buttons keep no focus, so that Enter and Space go to the intro, not to the last button.
  for (const button of document.querySelectorAll('#bar button')) button.addEventListener('mouseup', () => button.blur());

  main();
})();
