// A session played in real time, replayed: the page's replay text, run in its deterministic
// mode, gives the screens the session showed at the same retraces.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { watchedPage, withBrowser } from './lib/chromium.mjs';
import { pressKey, servePage, startPage, waitForRetraces, waitForScreen } from './lib/page.mjs';
import { menuOnSetupScreens, menuScreens, setupScreens } from './lib/screens.mjs';

// Keeps the screen shown now in the page: the picture at the end of retrace `frame`.
function keepShown(page) {
  return page.evaluate(() => {
    const s = window.veldrin.screen();
    (window.kept ||= []).push({ frame: s.frame, pixels: s.pixels.slice(), palette: s.palette.slice() });
  });
}

test('the replay of a session replays to the screens it showed', { timeout: 240_000 }, async () => {
  const menu = menuScreens();
  const onSetup = menuOnSetupScreens();
  const setup = setupScreens();
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page, errors } = watchedPage(context);
      await startPage(page, server.url());
      assert.ok(await waitForScreen(page, menu, 60_000), 'the page never showed the main menu');
      // Screens while each key takes effect (the cursor moving, the screens fading out and in),
      // where a key a retrace late would show.
      for (const [key, screens] of [
        ['ArrowDown', onSetup],
        ['Enter', setup],
        ['ArrowDown', null],
        ['Escape', menu],
      ]) {
        await waitForRetraces(page, 30, 10_000);
        await pressKey(page, key);
        for (let i = 0; i < 8; ++i) {
          await keepShown(page);
          await waitForRetraces(page, 4, 10_000);
        }
        if (screens) assert.ok(await waitForScreen(page, screens, 20_000), `${key} did not work`);
      }
      const replay = await page.evaluate(() => window.veldrin.replay());
      assert.match(replay, /^# /);
      for (const item of [/\n\d+:Down\+\n/, /\n\d+:Enter\+\n/, /\n\d+:Esc-\n/]) {
        assert.match(replay, item);
      }

      // What stands at a retrace's end (the shown screen) stands at the next one's start (a
      // capture): the intro draws right after the retrace starts.
      const differences = await page.evaluate(async (keys) => {
        const kept = window.kept;
        const captures = [...new Set(kept.map((s) => s.frame + 1))];
        const run = { keys, maxFrames: Math.max(...captures), captures };
        const { frames } = await window.veldrin.runDeterministic(run);
        const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
        return kept
          .filter((s) => {
            const f = frames.find((c) => c.frame === s.frame + 1);
            return !f || !same(f.pixels, s.pixels) || !same(f.palette, s.palette);
          })
          .map((s) => s.frame);
      }, replay);
      assert.deepEqual(differences, [], `the replay's screens differ after retraces ${differences}`);
      assert.deepEqual(errors, []);
    });
  } finally {
    await server.close();
  }
});
