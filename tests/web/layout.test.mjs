// The page on a desktop and on a phone held upright and sideways: the start line says what
// this is and how to start it there, the buttons never cover the 4:3 picture, and their text
// has at least 4.5:1 contrast; "record" says why it cannot record once the intro has ended.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { watchedPage, withBrowser } from './lib/chromium.mjs';
import { pressKey, servePage, waitForRetraces, waitForScreen, waitForState } from './lib/page.mjs';
import { menuScreens } from './lib/screens.mjs';

// The WCAG contrast of two CSS colours rgb(r, g, b).
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, b2] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
    const channel = (v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b2);
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

const overlap = (a, b) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

const kViewports = [
  { name: 'desktop', viewport: { width: 1280, height: 800 }, touch: false },
  { name: 'phone upright', viewport: { width: 390, height: 844 }, touch: true },
  { name: 'phone sideways', viewport: { width: 844, height: 390 }, touch: true },
];

test('the start line, the picture uncovered and the buttons readable at each viewport', { timeout: 150_000 }, async (t) => {
  const server = await servePage();
  try {
    for (const v of kViewports) {
      await t.test(v.name, async () => {
        const options = { viewport: v.viewport, ...(v.touch ? { hasTouch: true, isMobile: true } : {}) };
        await withBrowser(options, async (context) => {
          const { page, errors } = watchedPage(context);
          await page.goto(server.url());
          await page.evaluate(() => window.veldrin.ready);
          const line = await page.textContent('#start');
          assert.match(line, /DOS intro/);
          assert.match(line, v.touch ? /tap to start/ : /click or press a key to start/);
          const start = await page.locator('#start').boundingBox();
          assert.ok(start.x >= 0 && start.x + start.width <= v.viewport.width, 'the start line is cut');
          if (v.touch) await page.touchscreen.tap(start.x + start.width / 2, start.y + start.height / 2);
          else await page.click('#start');
          await waitForState(page, 'running', 10_000);
          await page.waitForTimeout(500);

          const picture = await page.locator('#screen').boundingBox();
          assert.ok(picture.width > 0.5 * Math.min(v.viewport.width, (v.viewport.height * 4) / 3), 'a small picture');
          assert.ok(Math.abs(picture.width / picture.height - 4 / 3) < 0.02, 'the picture is not 4:3');
          assert.ok(picture.x >= 0 && picture.y >= 0, 'the picture leaves the view');
          assert.ok(picture.x + picture.width <= v.viewport.width + 0.5, 'the picture leaves the view');
          assert.ok(picture.y + picture.height <= v.viewport.height + 0.5, 'the picture leaves the view');
          const buttons = await page.$$eval('#bar button', (list) =>
            list
              .filter((b) => b.offsetParent !== null)
              .map((b) => {
                const r = b.getBoundingClientRect();
                const style = getComputedStyle(b);
                let opacity = 1;
                for (let e = b; e; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
                return {
                  id: b.id,
                  box: { x: r.x, y: r.y, width: r.width, height: r.height },
                  color: style.color,
                  background: style.backgroundColor,
                  opacity,
                };
              }),
          );
          assert.ok(buttons.length >= 5, 'buttons are missing');
          for (const b of buttons) {
            assert.ok(!overlap(b.box, picture), `${b.id} covers the picture: ${JSON.stringify(b.box)} on ${JSON.stringify(picture)}`);
            assert.ok(b.box.x >= 0 && b.box.x + b.box.width <= v.viewport.width, `${b.id} leaves the view`);
            assert.ok(b.box.y >= 0 && b.box.y + b.box.height <= v.viewport.height, `${b.id} leaves the view`);
            assert.equal(b.opacity, 1, `${b.id} is faded`);
            assert.ok(contrast(b.color, b.background) >= 4.5, `${b.id}: ${b.color} on ${b.background}`);
          }
          assert.deepEqual(errors, []);
        });
      });
    }
  } finally {
    await server.close();
  }
});

test('record after the end says why it cannot record', { timeout: 120_000 }, async () => {
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page, errors } = watchedPage(context);
      await page.goto(server.url('?autostart'));
      await waitForState(page, 'running', 20_000);
      assert.ok(await waitForScreen(page, menuScreens(), 60_000), 'the page never showed the main menu');
      await waitForRetraces(page, 70, 10_000);
      await pressKey(page, 'Escape'); // on the main menu: the intro ends
      await waitForState(page, 'ended', 30_000);
      await page.click('#record');
      assert.match(await page.textContent('#message'), /No recording: the intro has ended/);
      assert.equal(await page.getAttribute('#record', 'aria-pressed'), 'false');
      assert.deepEqual(errors, []);
    });
  } finally {
    await server.close();
  }
});
