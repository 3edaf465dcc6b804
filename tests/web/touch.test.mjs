// The page on a touch screen: a swipe down moves the menu's cursor, a tap chooses the item, a
// two-finger tap is Esc whatever the fingers' distance and the order they lift.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { byteDifference } from './lib/bytes.mjs';
import { watchedPage, withBrowser } from './lib/chromium.mjs';
import { servePage, waitForRetraces, waitForScreen, waitForState } from './lib/page.mjs';
import { menuOnSetupScreens, menuScreens, setupScreens } from './lib/screens.mjs';

// A finger put down at (x, y0) and moved to (x, y1) in steps, then lifted.
async function swipe(page, x, y0, y1) {
  const cdp = await page.context().newCDPSession(page);
  const point = (y) => [{ x, y, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(y0) });
  for (let i = 1; i <= 8; ++i) {
    await cdp.send('Input.dispatchTouchEvent', {
      type: 'touchMove',
      touchPoints: point(y0 + ((y1 - y0) * i) / 8),
    });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// Two fingers put down dx apart, held a moment and lifted one after the other (the first
// first, or the second first).
async function twoFingerTap(page, x, y, dx, secondLiftsFirst) {
  const cdp = await page.context().newCDPSession(page);
  const first = { x: x - dx / 2, y, id: 1 };
  const second = { x: x + dx / 2, y, id: 2 };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [first] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [first, second] });
  await page.waitForTimeout(60);
  await cdp.send('Input.dispatchTouchEvent', {
    type: 'touchEnd',
    touchPoints: [secondLiftsFirst ? first : second],
  });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

test('a swipe down and a tap choose the set-up screen', { timeout: 150_000 }, async () => {
  const menu = menuScreens();
  const onSetup = menuOnSetupScreens();
  const setup = setupScreens();
  assert.ok(byteDifference(menu[0].pixels, onSetup[0].pixels), 'the cursor does not show its move');
  const server = await servePage();
  try {
    // A phone held upright.
    await withBrowser(
      { viewport: { width: 412, height: 860 }, hasTouch: true, isMobile: true },
      async (context) => {
        const { page, errors } = watchedPage(context);
        await page.goto(server.url());
        const start = await page.locator('#start').boundingBox();
        await page.touchscreen.tap(start.x + start.width / 2, start.y + start.height / 2);
        await waitForState(page, 'running', 10_000);
        assert.ok(await waitForScreen(page, menu, 60_000), 'the page never showed the main menu');
        // At a person's pace: each touch a second after the screen shows what the last one did.
        await waitForRetraces(page, 70, 10_000);

        const screen = await page.locator('#screen').boundingBox();
        const x = screen.x + screen.width / 2;
        const middle = screen.y + screen.height / 2;
        await swipe(page, x, middle - screen.height / 4, middle + screen.height / 4);
        assert.ok(
          await waitForScreen(page, onSetup, 20_000),
          'the swipe did not move the cursor down',
        );
        await waitForRetraces(page, 70, 10_000);
        await page.touchscreen.tap(x, middle);
        assert.ok(await waitForScreen(page, setup, 20_000), 'the tap did not choose "setup"');

        // Esc goes back to the main menu; a tap on "setup" again for the next gesture.
        const backOnMenu = [...menu, ...onSetup];
        for (const [dx, secondLiftsFirst] of [[20, false], [80, true], [80, false], [200, true]]) {
          await waitForRetraces(page, 70, 10_000);
          await twoFingerTap(page, x, middle, dx, secondLiftsFirst);
          assert.ok(
            await waitForScreen(page, backOnMenu, 20_000),
            `a two-finger tap ${dx} px apart (${secondLiftsFirst ? 'second' : 'first'} finger up first) was not Esc`,
          );
          await waitForRetraces(page, 70, 10_000);
          if (!(await waitForScreen(page, onSetup, 1_000))) {
            await swipe(page, x, middle - screen.height / 4, middle + screen.height / 4);
            assert.ok(await waitForScreen(page, onSetup, 20_000), 'the swipe did not move the cursor down');
            await waitForRetraces(page, 70, 10_000);
          }
          await page.touchscreen.tap(x, middle);
          assert.ok(await waitForScreen(page, setup, 20_000), 'the tap did not choose "setup"');
        }
        assert.deepEqual(errors, []);
      },
    );
  } finally {
    await server.close();
  }
});
