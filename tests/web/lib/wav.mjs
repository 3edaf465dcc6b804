// The chunk named id of a RIFF WAV file, wherever it stands among the chunks.
function wavChunk(bytes, id) {
  if (bytes.toString('latin1', 0, 4) !== 'RIFF' || bytes.toString('latin1', 8, 12) !== 'WAVE') {
    throw new Error('not a RIFF WAVE file');
  }
  for (let at = 12; at + 8 <= bytes.length;) {
    const length = bytes.readUInt32LE(at + 4);
    if (bytes.toString('latin1', at, at + 4) === id) {
      if (at + 8 + length > bytes.length) throw new Error(`the ${id} chunk is cut short`);
      return bytes.subarray(at + 8, at + 8 + length);
    }
    at += 8 + length + (length & 1);
  }
  throw new Error(`the WAV file has no ${id} chunk`);
}

// The sample bytes of a WAV file: its data chunk.
export function readWavData(bytes) {
  return new Uint8Array(wavChunk(bytes, 'data'));
}

// The samples a second its format chunk names.
export function readWavRate(bytes) {
  return wavChunk(bytes, 'fmt ').readUInt32LE(4);
}
