// The AudioWorklet's processor (card_processor.js) on its own, in node: it plays the card's
// bytes at the rate each block says they were played at, whatever the context's rate.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

const kSource = readFileSync(
  new URL('../../host/web/page/card_processor.js', import.meta.url),
  'utf8',
);
const kQuantum = 128; // frames of a render quantum

// A processor in a context of sampleRate, with its port handed over as the page does. Returns
// what feeds it (send), renders (render) and what it reported (reports).
function processorAt(sampleRate) {
  let Processor = null;
  const context = {
    sampleRate,
    currentTime: 0,
    AudioWorkletProcessor: class {
      constructor() {
        this.port = { onmessage: null };
      }
    },
    registerProcessor: (name, constructor) => {
      Processor = constructor;
    },
  };
  vm.runInNewContext(kSource, context);
  const processor = new Processor();
  const reports = [];
  const worker = { postMessage: (message) => reports.push(message), onmessage: null };
  processor.port.onmessage({ data: { port: worker } });
  const send = (bytes, rateHz) =>
    worker.onmessage({ data: { bytes: Uint8Array.from(bytes), rateHz } });
  // Renders quanta and returns every output sample.
  const render = (quanta) => {
    const out = [];
    for (let q = 0; q < quanta; ++q) {
      const channel = new Float32Array(kQuantum);
      processor.process([], [[channel]]);
      out.push(...channel);
    }
    return out;
  };
  return { send, render, reports, processor };
}

// Output samples until the processor ran dry (the first of a quantum that found nothing).
function playedSamples(out) {
  let last = out.length - 1;
  while (last >= 0 && out[last] === 0) --last;
  return last + 1;
}

test('a block lasts its own time at the context rate, for the rate it was played at', () => {
  for (const [rateHz, sampleRate] of [
    [45455, 48000],
    [22222, 48000],
    [22222, 44100],
    [3906, 48000],
  ]) {
    const { send, render } = processorAt(sampleRate);
    // Half a second of a non-silent byte (C0h: 0.5), then nothing.
    const bytes = new Array(Math.round(rateHz / 2)).fill(0xc0);
    send(bytes, rateHz);
    const out = render(Math.ceil(sampleRate / kQuantum));
    const seconds = playedSamples(out) / sampleRate;
    assert.ok(
      Math.abs(seconds - bytes.length / rateHz) < 0.005,
      `${rateHz} Hz at ${sampleRate}: ${seconds} s`,
    );
    assert.ok(Math.abs(out[kQuantum * 10] - 0.5) < 1e-6, 'the byte C0h is heard as 0.5');
  }
});

test('a block at another rate plays at its own from its first byte on', () => {
  const sampleRate = 48000;
  const { send, render, reports } = processorAt(sampleRate);
  // A quarter of a second at 45,455 Hz of 0.5, then a quarter of a second at 11,111 Hz of -0.5.
  send(new Array(11364).fill(0xc0), 45455);
  send(new Array(2778).fill(0x40), 11111);
  const out = render(Math.ceil(sampleRate / kQuantum));
  const high = out.findIndex((v) => v > 0.49);
  const low = out.findIndex((v) => v < -0.49);
  assert.ok(high >= 0 && low > high);
  const first = (low - high) / sampleRate;
  const second = (playedSamples(out) - low) / sampleRate;
  assert.ok(Math.abs(first - 0.25) < 0.002, `the first block lasted ${first} s`);
  assert.ok(Math.abs(second - 0.25) < 0.005, `the second block lasted ${second} s`);
  // While playing, what waits is told in time too.
  const during = reports.find((r) => r.bufferedBytes > 0 && r.received === 11364 + 2778);
  assert.ok(during && during.bufferedMs > 0);
});

test('playing starts once about 35 ms wait, whatever the rate', () => {
  for (const rateHz of [45455, 11111]) {
    const { send, render } = processorAt(48000);
    send(new Array(Math.round(rateHz * 0.03)).fill(0xc0), rateHz); // 30 ms: not yet
    assert.equal(playedSamples(render(4)), 0, `${rateHz} Hz: played before 35 ms waited`);
    send(new Array(Math.round(rateHz * 0.01)).fill(0xc0), rateHz);
    assert.ok(playedSamples(render(4)) > 0, `${rateHz} Hz: silent with 40 ms waiting`);
  }
});
