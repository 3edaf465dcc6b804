// The page opened as a file, as by a double-click: no server, every part inside the one file.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import zlib from 'node:zlib';

import { watchedPage, withBrowser } from './lib/chromium.mjs';
import { pageFile, pageFileUrl, waitForScreen, waitForState } from './lib/page.mjs';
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

// The one file stays small enough to send and to keep: at most 1 MiB, 400 KiB gzipped.
test('the page is at most 1 MiB, 400 KiB gzipped', () => {
  const page = fs.readFileSync(pageFile());
  assert.ok(page.length <= 1 << 20, `the page is ${page.length} bytes`);
  const gzipped = zlib.gzipSync(page, { level: 9 }).length;
  assert.ok(gzipped <= 400 << 10, `the page is ${gzipped} bytes gzipped`);
});
