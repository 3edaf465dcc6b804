// The sample bytes of a RIFF WAV file: its data chunk, wherever it stands among the chunks.
export function readWavData(bytes) {
  if (bytes.toString('latin1', 0, 4) !== 'RIFF' || bytes.toString('latin1', 8, 12) !== 'WAVE') {
    throw new Error('not a RIFF WAVE file');
  }
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('latin1', at, at + 4);
    const length = bytes.readUInt32LE(at + 4);
    if (id === 'data') {
      if (at + 8 + length > bytes.length) throw new Error('the data chunk is cut short');
      return new Uint8Array(bytes.subarray(at + 8, at + 8 + length));
    }
    at += 8 + length + (length & 1);
  }
  throw new Error('the WAV file has no data chunk');
}
