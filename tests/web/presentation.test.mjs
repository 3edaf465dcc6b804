// What the page draws: the machine's screen itself while it stands still, the retraces mixed as
// the eye saw them on the monitor in the show (colours no screen's palette holds), and each
// retrace as it is once R asks for raw frames.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { watchedPage, withBrowser } from './lib/chromium.mjs';
import { pressKey, servePage, waitForRetraces, waitForScreen, waitForState } from './lib/page.mjs';
import { menuScreens } from './lib/screens.mjs';

// The canvas against the screen on show, one canvas pixel for each of the screen's: how many
// have a colour outside the screen's palette, and how many differ from the screen's own.
function compareCanvas() {
  const screen = window.veldrin.screen();
  if (!screen || screen.mode !== 'graphics') return null;
  const canvas = document.getElementById('screen');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const mx = canvas.width / screen.width;
  const my = canvas.height / screen.height;
  const p = screen.palette;
  const colour = (i) => (p[i * 3] << 16) | (p[i * 3 + 1] << 8) | p[i * 3 + 2];
  const palette = new Set();
  for (let i = 0; i < 256; ++i) palette.add(colour(i));
  let offPalette = 0;
  let differ = 0;
  for (let y = 0; y < screen.height; ++y) {
    for (let x = 0; x < screen.width; ++x) {
      const o = (y * my * canvas.width + x * mx) * 4;
      const c = (data[o] << 16) | (data[o + 1] << 8) | data[o + 2];
      if (!palette.has(c)) ++offPalette;
      if (c !== colour(screen.pixels[y * screen.width + x])) ++differ;
    }
  }
  return { offPalette, differ };
}

async function samples(page, count) {
  const out = [];
  for (let i = 0; i < count; ++i) {
    out.push(await page.evaluate(compareCanvas));
    await page.waitForTimeout(50);
  }
  return out.filter(Boolean);
}

test('a still screen is drawn exactly, the show mixed, and R draws raw frames', { timeout: 180_000 }, async () => {
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page, errors } = watchedPage(context);
      await page.goto(server.url('?autostart'));
      await waitForState(page, 'running', 20_000);
      assert.ok(await waitForScreen(page, menuScreens(), 60_000), 'the page never showed the main menu');
      await waitForRetraces(page, 70, 10_000);
      const menu = await samples(page, 20);
      assert.ok(
        menu.some((s) => s.differ === 0),
        `the still menu was never drawn exactly: ${JSON.stringify(menu.slice(0, 5))}`,
      );

      await pressKey(page, 'Enter'); // "start": the show
      await page.waitForTimeout(4000);
      const mixed = await samples(page, 30);
      assert.ok(
        mixed.some((s) => s.offPalette > 500),
        `the show was drawn without mixed retraces: ${JSON.stringify(mixed.slice(0, 5))}`,
      );

      await page.keyboard.press('KeyR');
      await page.waitForTimeout(300);
      const raw = await samples(page, 30);
      assert.ok(raw.length > 20, 'the show ended');
      assert.ok(
        raw.every((s) => s.offPalette === 0),
        `raw frames drew colours of no palette: ${JSON.stringify(raw.filter((s) => s.offPalette).slice(0, 5))}`,
      );
      assert.equal(await page.getAttribute('#raw-frames', 'aria-pressed'), 'true');
      assert.deepEqual(errors, []);
    });
  } finally {
    await server.close();
  }
});
