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

// A run without bounds, or with a value cut short, never starts: the answer comes at once, as a
// rejected promise or, given by URL, a note on the page that is done. A run that did start would
// hold the page far past the short waits below.
const kRefused = [
  { name: 'no frames', run: { maxFrames: 0 }, query: 'frames=0', message: /frames: '0'/ },
  { name: 'negative frames', run: { maxFrames: -3 }, query: 'frames=-3', message: /frames: '-3'/ },
  { name: 'frames that are not a number', run: { maxFrames: NaN }, query: 'frames=many', message: /frames: '(NaN|many)'/ },
  {
    name: 'frames beyond the limit',
    run: { maxFrames: 1e12 },
    query: 'frames=1000000000000',
    message: /frames: '1000000000000' is not a number from 1 to \d+, so the run cannot start/,
  },
  {
    name: 'too many captures',
    run: { maxFrames: 700, captures: Array.from({ length: 1000 }, (_, i) => i + 1) },
    query: `frames=700&capture=${Array.from({ length: 1000 }, (_, i) => i + 1).join(',')}`,
    message: /capture: 1000 retraces asked for, but a run keeps at most \d+ screens/,
  },
];

test('a deterministic run without bounds is refused at once', { timeout: 120_000 }, async (t) => {
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page } = watchedPage(context);
      await page.goto(server.url());
      await page.evaluate(() => window.veldrin.ready);
      for (const { name, run, query, message } of kRefused) {
        await t.test(`${name}, through runDeterministic`, async () => {
          const answer = await page.evaluate(
            (r) =>
              Promise.race([
                window.veldrin.runDeterministic(r).then(
                  () => 'resolved',
                  (error) => `rejected: ${error.message}`,
                ),
                new Promise((resolve) => setTimeout(() => resolve('no answer'), 5000)),
              ]),
            run,
          );
          assert.match(answer, /^rejected: /);
          assert.match(answer, message);
        });
        await t.test(`${name}, by URL`, async () => {
          await page.goto(server.url(`?deterministic&${query}`));
          await waitForState(page, 'done', 5000);
          const text = await page.textContent('#message');
          assert.match(text, message);
          assert.equal(await page.evaluate(() => window.veldrin.result), null);
        });
      }
    });
  } finally {
    await server.close();
  }
});

// Keys cut at a NUL or holding a character that did not decode are refused whole, with a note,
// never run up to that character.
test('keys with a byte that does not read are refused, not cut', { timeout: 120_000 }, async (t) => {
  const native = runNative({ keys: '', maxFrames: 700, captures: [650] });
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page } = watchedPage(context);
      for (const { name, query, message } of [
        { name: 'a NUL', query: 'keys=300:Down%00400:Enter', message: /keys: byte 9 \(0x00\)/ },
        { name: 'a byte that is no UTF-8', query: 'keys=300:Down%FF', message: /keys: byte 9 \(0xEF\)/ },
      ]) {
        await t.test(name, async () => {
          await page.goto(server.url(`?deterministic&frames=700&capture=650&${query}`));
          await waitForState(page, 'done', 60_000);
          assert.match(await page.textContent('#message'), message);
          assert.deepEqual(resultDifferences(await deterministicResult(page), native), []);
        });
      }
      await t.test('through runDeterministic', async () => {
        await page.goto(server.url());
        const answer = await page.evaluate(() =>
          window.veldrin.runDeterministic({ keys: '300:Down\u0000400:Enter', maxFrames: 700 }).then(
            () => 'resolved',
            (error) => `rejected: ${error.message}`,
          ),
        );
        assert.match(answer, /^rejected: keys: byte 9 \(0x00\)/);
      });
    });
  } finally {
    await server.close();
  }
});
