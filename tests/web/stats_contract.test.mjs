// stats() and screen() while the machine runs in real time: the worker sends the page a picture
// only when it changes and its figures with it, every quarter of a second and when asked, so
// each call must still answer at once, with every field, and current: one who keeps asking sees
// the retraces go by, and so does one who asks once after a long silence.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { watchedPage, withBrowser } from './lib/chromium.mjs';
import { servePage, startPage, stats, waitForScreen } from './lib/page.mjs';
import { menuScreens } from './lib/screens.mjs';

const kRetraceHz = 70.086;
const kSilentMs = 3000;

test('stats() and screen() answer at once and stay current on a still menu', { timeout: 120_000 }, async () => {
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page, errors } = watchedPage(context);
      await startPage(page, server.url());
      assert.ok(await waitForScreen(page, menuScreens(), 60_000), 'the page never showed the main menu');

      const s = await stats(page);
      assert.deepEqual(Object.keys(s).sort(), [
        'audioBufferMs',
        'audioBytes',
        'audioClock',
        'cpuMsPerSecond',
        'frames',
        'underruns',
      ]);
      for (const [name, value] of Object.entries(s)) {
        assert.equal(typeof value, name === 'audioClock' ? 'boolean' : 'number', `stats().${name}: ${value}`);
      }
      assert.equal(s.audioClock, true);
      assert.ok(s.audioBufferMs > 0 && s.cpuMsPerSecond > 0 && s.audioBytes > 0, JSON.stringify(s));

      // Asked at every animation frame for a second, both move on with the machine, retrace by
      // retrace, while the menu's picture stays (nearly) still.
      const polled = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const seen = [];
            const start = performance.now();
            const poll = () => {
              seen.push({ frames: window.veldrin.stats().frames, frame: window.veldrin.screen().frame });
              if (performance.now() - start < 1000) requestAnimationFrame(poll);
              else resolve(seen);
            };
            requestAnimationFrame(poll);
          }),
      );
      const first = polled[0];
      const last = polled[polled.length - 1];
      const frames = last.frames - first.frames;
      assert.ok(Math.abs(frames / kRetraceHz - 1) < 0.2, `stats().frames moved by ${frames} in a second`);
      assert.ok(last.frame - first.frame > 0.8 * kRetraceHz, `screen().frame moved by ${last.frame - first.frame}`);
      const steps = new Set(polled.map((p) => p.frames)).size;
      assert.ok(steps > polled.length / 2, `stats().frames took ${steps} values in ${polled.length} polls`);
      for (const p of polled) assert.ok(Math.abs(p.frame - p.frames) <= 2, JSON.stringify(p));

      // Asked once after a silence: within a retrace or so of the machine, not where the last
      // question left it.
      const before = await page.evaluate(() => ({ at: performance.now(), frames: window.veldrin.stats().frames }));
      await page.waitForTimeout(kSilentMs);
      const after = await page.evaluate(() => ({
        at: performance.now(),
        frames: window.veldrin.stats().frames,
        screen: window.veldrin.screen(),
      }));
      const expected = before.frames + ((after.at - before.at) / 1000) * kRetraceHz;
      // The figures are at most a quarter of a second old (18 retraces), with a margin.
      assert.ok(Math.abs(after.frames - expected) < 25, `after ${kSilentMs} ms: ${after.frames}, about ${expected.toFixed(0)} expected`);
      assert.ok(Math.abs(after.screen.frame - after.frames) <= 25, `screen().frame ${after.screen.frame}`);
      assert.equal(after.screen.mode, 'graphics');
      assert.equal(after.screen.pixels.length, 320 * 200);
      assert.equal(after.screen.palette.length, 768);
      assert.deepEqual(errors, []);
    });
  } finally {
    await server.close();
  }
});
