// The page's deterministic mode against the native headless run: the same keys, frame limit and
// captures give the same exit status, frames (pixels and palette), card bytes and console bytes.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

import { resultDifferences, screenKey } from './lib/bytes.mjs';
import { watchedPage, withBrowser } from './lib/chromium.mjs';
import { runNative } from './lib/native.mjs';
import { deterministicResult, servePage, waitForState } from './lib/page.mjs';

const kTourKeys = fs
  .readFileSync(new URL('../../scripts/tour.keys', import.meta.url), 'utf8')
  .trim();
// The tour's moments: the main menu, the set-up screen, the credits and three of the show.
const kTourShots = [650, 900, 1400, 2300, 3200, 4200];

test('the tour through URL parameters equals the native run', { timeout: 240_000 }, async () => {
  const run = { keys: kTourKeys, maxFrames: 5200, captures: kTourShots };
  const native = runNative(run);
  assert.equal(native.frames.length, kTourShots.length);
  const distinct = new Set(native.frames.map((f) => screenKey(f.pixels, f.palette)));
  assert.equal(distinct.size, kTourShots.length, 'two moments of the native tour look alike');
  assert.ok(
    native.sound.some((b) => b !== 0x80),
    'the native run played only silence',
  );
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page, errors } = watchedPage(context);
      const query =
        `?deterministic&keys=${encodeURIComponent(run.keys)}&frames=${run.maxFrames}` +
        `&capture=${run.captures.join(',')}`;
      await page.goto(server.url(query));
      await waitForState(page, 'done', 200_000);
      const result = await deterministicResult(page);
      assert.ok(result, 'data-state is done but veldrin.result is not set');
      assert.deepEqual(resultDifferences(result, native), []);
      assert.equal(await page.textContent('#message'), '', 'the page reported a problem');
      assert.deepEqual(errors, []);
    });
  } finally {
    await server.close();
  }
});

// Runs through veldrin.runDeterministic, each with what it checks beside the frames and bytes.
const kApiRuns = [
  // Stopped by the frame limit on the menu: captures up to the retrace before the limit.
  { name: 'stopped by the frame limit', run: { keys: '', maxFrames: 700, captures: [600, 699] } },
  // Esc on the menu ends the program: the farewell text and exit status 0, in less memory.
  {
    name: 'ended by Esc in less memory',
    run: { keys: '700:Esc', maxFrames: 3000, captures: [650], mem: 512 },
  },
  // A card at another port than the configuration names: the card's fatal failure, status 36;
  // the capture is the text screen with the start-up's lines, as 640x400 indices.
  // The run's report explains it in the page's words.
  {
    name: 'on a card the set-up does not name',
    run: { keys: '', maxFrames: 300, captures: [50], sb: '240,7,3' },
    reported: /card is at 240h \(IRQ 7, DMA 3\), so nothing answered: open the page with sb=220,7,3\./,
  },
  // No card: the program's fatal message in raw bytes (a code page 850 letter) and status 36.
  {
    name: 'without a card',
    run: { keys: '', maxFrames: 300, captures: [], sb: 'none' },
    reported: /no card \(sb=none\), so nothing answered: open the page with sb=220,5,1\./,
  },
];

test('runDeterministic equals the native run', { timeout: 240_000 }, async (t) => {
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page, errors } = watchedPage(context);
      await page.goto(server.url());
      for (const { name, run, reported = /^$/ } of kApiRuns) {
        await t.test(name, async () => {
          const native = runNative(run);
          const result = await deterministicResult(page, run);
          assert.deepEqual(resultDifferences(result, native), []);
          const reports = await page.evaluate(() => window.veldrin.result.errors);
          assert.match(reports, reported);
          assert.equal(reports.includes('--'), false, `the page names a launcher option: ${reports}`);
          const last = await deterministicResult(page);
          assert.equal(last?.status, result.status, 'veldrin.result is not the last run');
        });
      }
      assert.deepEqual(errors, []);
    });
  } finally {
    await server.close();
  }
});
