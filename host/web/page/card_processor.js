// The sound card's bytes to the speaker, on the audio thread (an AudioWorkletProcessor).
//
// The machine posts the card's bytes (8-bit unsigned, 45,455 a second) as they are played; they
// wait in a ring and are resampled to the context's rate by linear interpolation. Playing
// starts once kStartBytes wait, so that the bytes wait about that long from the card to the
// speaker; until then, and whenever the ring runs dry, the output is the card's silence (80h,
// 0.0). A render quantum that runs dry counts as one underrun, and playing starts again once
// kStartBytes wait again. Every few quanta
// the processor tells the page what it has received and how much waits: those messages are the
// ticks of the audio clock that drive the machine, with the clock's time (currentTime).
const kCardRate = 45455;
const kRingBytes = 1 << 17; // 2.9 s of the card
const kQuantaPerReport = 4;
const kStartBytes = Math.round(kCardRate * 0.035);

class CardProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(kRingBytes);
    this.written = 0; // bytes received, the next one's position in the ring (modulo its size)
    this.position = 0; // the read position, in card bytes, fractional
    this.step = kCardRate / sampleRate;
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

  receive(bytes) {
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

  process(inputs, outputs) {
    const channels = outputs[0];
    const first = channels[0];
    const mask = kRingBytes - 1;
    let dry = false;
    if (!this.playing && this.written - this.position >= kStartBytes) this.playing = true;
    for (let i = 0; i < first.length; ++i) {
      const at = Math.floor(this.position);
      if (this.playing && at + 1 < this.written) {
        const a = this.ring[at & mask];
        const b = this.ring[(at + 1) & mask];
        first[i] = a + (b - a) * (this.position - at);
        this.position += this.step;
      } else {
        first[i] = 0;
        dry = this.playing;
      }
    }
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
        underruns: this.underruns,
        dropped: this.dropped,
      });
    }
    return true;
  }
}

registerProcessor('veldrin-card', CardProcessor);
