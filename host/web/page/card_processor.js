// The sound card's bytes to the speaker, on the audio thread (an AudioWorkletProcessor).
//
// The machine posts the card's bytes (8-bit unsigned) as they are played, each block with the
// rate the card played it at ({bytes, rateHz}); they wait in a ring and are resampled from that
// rate to the context's by linear interpolation, so that a program plays at its own speed
// whatever time constant it sets. Playing starts once kStartMs of sound wait, so that the bytes
// wait about that long from the card to the speaker; until then, and whenever the ring runs
// dry, the output is the card's silence (80h, 0.0). A render quantum that runs dry counts as one
// underrun, and playing starts again once kStartMs wait again. Every kQuantaPerReport quanta
// (about 23 ms) the processor tells the machine's worker what it has received and how much
// waits: those messages are the ticks of the audio clock that drive the machine, with the
// clock's time (currentTime). Few reports cost the audio thread and the worker little; the
// worker runs the machine far enough ahead of them to keep the ring filled.
const kRingBytes = 1 << 17; // 2.9 s of the intro's card
const kQuantaPerReport = 8;
const kStartMs = 35;

class CardProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(kRingBytes);
    this.written = 0; // bytes received, the next one's position in the ring (modulo its size)
    this.position = 0; // the read position, in card bytes, fractional
    // Where each rate starts ({from: the position of its first byte, rateHz}), oldest first;
    // the first is the rate being played. Until the first bytes: none.
    this.rates = [];
    this.playing = false;
    this.underruns = 0;
    this.dropped = 0;
    this.quanta = 0;
    // The page hands over the port of the machine's worker: the bytes come from there, and
    // the reports go there.
    this.out = null;
    this.port.onmessage = (event) => {
      this.out = event.data.port;
      this.out.onmessage = (message) => this.receive(message.data);
    };
  }

  receive({ bytes, rateHz }) {
    if (!(rateHz > 0)) return;
    const newest = this.rates[this.rates.length - 1];
    if (!newest || newest.rateHz !== rateHz) this.rates.push({ from: this.written, rateHz });
    const mask = kRingBytes - 1;
    for (let i = 0; i < bytes.length; ++i) this.ring[(this.written + i) & mask] = (bytes[i] - 128) / 128;
    this.written += bytes.length;
    // A page that ran far ahead (it never does while paced) loses its oldest bytes, never the
    // ring's order.
    const excess = this.written - Math.floor(this.position) - (kRingBytes - 1);
    if (excess > 0) {
      this.position += excess;
      this.dropped += excess;
    }
  }

  // Milliseconds of sound that wait: bytes at the rate of the newest.
  waitingMs() {
    const newest = this.rates[this.rates.length - 1];
    return newest ? (Math.max(0, this.written - this.position) * 1000) / newest.rateHz : 0;
  }

  process(inputs, outputs) {
    const channels = outputs[0];
    const first = channels[0];
    const mask = kRingBytes - 1;
    const ring = this.ring;
    let dry = false;
    if (!this.playing && this.waitingMs() >= kStartMs) this.playing = true;
    let i = 0;
    let position = this.position;
    // Each rate in a run of samples that ends at the next rate's first byte or when the ring
    // runs dry; the rest of the quantum is silence.
    while (this.playing && i < first.length && !dry) {
      while (this.rates.length > 1 && position >= this.rates[1].from) this.rates.shift();
      const step = this.rates[0].rateHz / sampleRate;
      const until = this.rates.length > 1 ? this.rates[1].from : Infinity;
      for (; i < first.length && position < until; ++i) {
        const at = Math.floor(position);
        if (at + 1 >= this.written) {
          dry = true;
          break;
        }
        const a = ring[at & mask];
        first[i] = a + (ring[(at + 1) & mask] - a) * (position - at);
        position += step;
      }
    }
    this.position = position;
    first.fill(0, i);
    for (let c = 1; c < channels.length; ++c) channels[c].set(first);
    if (dry) {
      ++this.underruns;
      this.playing = false;
    }
    if (++this.quanta % kQuantaPerReport === 0 && this.out) {
      this.out.postMessage({
        time: currentTime * 1000,
        received: this.written,
        bufferedBytes: Math.max(0, this.written - this.position),
        bufferedMs: this.waitingMs(),
        underruns: this.underruns,
        dropped: this.dropped,
      });
    }
    return true;
  }
}

registerProcessor('veldrin-card', CardProcessor);
