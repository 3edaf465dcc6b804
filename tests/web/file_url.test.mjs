// The page opened as a file, as by a double-click: no server, every part inside the one file.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { watchedPage, withBrowser } from './lib/chromium.mjs';
import { pageFileUrl, waitForScreen, waitForState } from './lib/page.mjs';
import { menuScreens } from './lib/screens.mjs';

test('opened from file:// it starts and shows the menu', { timeout: 120_000 }, async () => {
  const menu = menuScreens();
  await withBrowser({}, async (context) => {
    const { page, errors } = watchedPage(context);
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    await page.goto(pageFileUrl());
    await page.click('#start');
    await waitForState(page, 'running', 10_000);
    assert.ok(await waitForScreen(page, menu, 60_000), 'the page never showed the main menu');
    // Everything came from the file itself (data: and blob: addresses are inside it).
    const outside = requests.filter((url) => !/^(data|blob):/.test(url) && url !== pageFileUrl());
    assert.deepEqual(outside, [], 'the page loaded other files');
    assert.deepEqual(errors, []);
  });
});
