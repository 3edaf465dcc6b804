// Runs the native launcher headless as the reference the page is compared with, and returns its
// outputs in the shape of the page's runDeterministic result.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { readIndexedPng } from './png.mjs';
import { readWavData, readWavRate } from './wav.mjs';

function Setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the native build's ctest sets it)`);
  return value;
}

function Launch(args) {
  const run = spawnSync(Setting('VELDRIN_BINARY'), args, { timeout: 120_000 });
  if (run.error) throw run.error;
  if (run.status === null) throw new Error(`the native run was ended by ${run.signal}`);
  return run;
}

// run: {keys, maxFrames, captures, sb, mem}, as runDeterministic takes them.
// Returns {status, frames: [{frame, pixels, palette}], sound, soundRateHz, console}.
export function runNative({ keys = '', maxFrames, captures = [], sb, mem }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrin-native-'));
  try {
    // A fresh copy of the built data: a run may write its configuration there.
    fs.cpSync(Setting('VELDRIN_DATA_DIR'), path.join(dir, 'data'), { recursive: true });
    const args = ['--headless', '--data', path.join(dir, 'data'), '--max-frames', `${maxFrames}`];
    if (keys) args.push('--keys', keys);
    if (sb) args.push('--sb', sb);
    if (mem) args.push('--mem', `${mem}`);
    for (const frame of captures) args.push('--screenshot', `${frame}:${dir}/${frame}.png`);
    args.push('--wav', `${dir}/sound.wav`, '--console', `${dir}/console.bin`);
    const run = Launch(args);
    return {
      status: run.status,
      frames: captures.map((frame) => {
        const png = readIndexedPng(fs.readFileSync(`${dir}/${frame}.png`));
        return { frame, pixels: png.pixels, palette: png.palette };
      }),
      sound: readWavData(fs.readFileSync(`${dir}/sound.wav`)),
      soundRateHz: readWavRate(fs.readFileSync(`${dir}/sound.wav`)),
      console: new Uint8Array(fs.readFileSync(`${dir}/console.bin`)),
    };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The native screens from retrace first on for count retraces under keys: the pictures one of
// which a screen the page shows in real time must equal.
export function nativeScreens(keys, first, count) {
  const captures = Array.from({ length: count }, (_, i) => first + i);
  return runNative({ keys, maxFrames: first + count, captures }).frames;
}

// The launcher's word on a key script: its error message, or null when it takes the script.
// A script it takes runs a retrace on a copy of the built data, never in the user's own folder.
export function nativeKeyScriptError(keys) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrin-native-'));
  try {
    fs.cpSync(Setting('VELDRIN_DATA_DIR'), path.join(dir, 'data'), { recursive: true });
    const run = Launch(['--headless', '--data', path.join(dir, 'data'), '--max-frames', '1',
      '--keys', keys]);
    return run.status === 2 ? run.stderr.toString().trim() : null;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
