// What the page does with input it cannot use: it says so in #message and runs without it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { resultDifferences } from './lib/bytes.mjs';
import { watchedPage, withBrowser } from './lib/chromium.mjs';
import { nativeKeyScriptError, runNative } from './lib/native.mjs';
import { deterministicResult, servePage, stats, waitForState } from './lib/page.mjs';

// Deterministic runs whose query carries something the page must drop: each must report it
// and give the native run without it.
const kDeterministic = [
  { name: 'an unknown parameter', query: '&colour=blue', message: /colour/ },
  { name: 'a key that does not exist', keys: '700:Nope', message: /Nope/ },
  { name: 'a key without its frame', keys: 'Enter', message: /Enter/ },
  { name: 'a frame that is not a number', keys: '7x0:Esc', message: /7x0/ },
];

test(
  'a deterministic run reports bad input and runs without it',
  { timeout: 180_000 },
  async (t) => {
    const native = runNative({ keys: '', maxFrames: 700, captures: [650] });
    const server = await servePage();
    try {
      await withBrowser({}, async (context) => {
        const { page } = watchedPage(context);
        for (const {
          name,
          keys,
          query = `&keys=${encodeURIComponent(keys)}`,
          message,
        } of kDeterministic) {
          await t.test(name, async () => {
            if (keys) assert.ok(nativeKeyScriptError(keys), `the launcher takes the keys ${keys}`);
            await page.goto(server.url(`?deterministic&frames=700&capture=650${query}`));
            await waitForState(page, 'done', 60_000);
            const text = await page.textContent('#message');
            assert.match(text, message);
            assert.equal(text.includes('\n'), false, 'the note is not one line');
            assert.deepEqual(resultDifferences(await deterministicResult(page), native), []);
          });
        }
      });
    } finally {
      await server.close();
    }
  },
);

test('an unknown parameter or a machine value that does not read is reported and the page still runs', { timeout: 120_000 }, async () => {
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page } = watchedPage(context);
      await page.goto(server.url('?autostart&zoom=7&sb=220,9,1&mem=lots'));
      await waitForState(page, 'running', 20_000);
      const text = await page.textContent('#message');
      assert.match(text, /zoom/);
      assert.match(text, /sb: /);
      assert.match(text, /mem: /);
      const before = (await stats(page)).frames;
      await page.waitForFunction((n) => window.veldrin.stats().frames > n + 70, before, {
        timeout: 30_000,
      });
    });
  } finally {
    await server.close();
  }
});
