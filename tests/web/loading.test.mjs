// The page starts its worker and hands it the module while the browser is still reading the
// page (loader.js); whatever the worker says before the page's own script runs is kept for it.
// Here the page's scripts are held back until the worker has long been ready: the page must
// still become ready, start and show the menu.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { watchedPage, withBrowser } from './lib/chromium.mjs';
import { pageFile, servePage, waitForScreen, waitForState } from './lib/page.mjs';
import { menuScreens } from './lib/screens.mjs';

const kHoldMs = 3000;

// The page with its last scripts (the PNG writer and page.js, after the worklet's text) kept as
// text and run kHoldMs after it has been read, once what the worker has said is counted.
function heldPage(html) {
  const worklet = html.indexOf('id="veldrin-worklet"');
  assert.ok(worklet > 0, 'the page has no worklet text');
  const end = html.indexOf('</script>', worklet) + '</script>'.length;
  const rest = html.slice(end);
  assert.equal(rest.split('<script>').length, 3, 'the page no longer ends with the PNG writer and page.js');
  const run =
    '<script>setTimeout(() => { window.heardBeforePage = window.veldrinLoader.early.length;' +
    " for (const held of document.querySelectorAll('script.held')) {" +
    " const script = document.createElement('script'); script.textContent = held.textContent;" +
    ` document.body.append(script); } }, ${kHoldMs});</script>`;
  return html.slice(0, end) + rest.replaceAll('<script>', '<script type="text/plain" class="held">') + run;
}

test('what the worker says before the page script runs is not lost', { timeout: 120_000 }, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrin-held-'));
  const held = path.join(folder, 'held.html');
  fs.writeFileSync(held, heldPage(fs.readFileSync(pageFile(), 'utf8')));
  const server = await servePage({ '/held.html': held });
  try {
    await withBrowser({}, async (context) => {
      const { page, errors } = watchedPage(context);
      await page.goto(server.url('', '/held.html'));
      await page.waitForFunction(() => window.veldrin, null, { timeout: kHoldMs + 10_000 });
      assert.ok((await page.evaluate(() => window.heardBeforePage)) >= 1, 'the worker had said nothing yet');
      await page.evaluate(() => window.veldrin.ready);
      await page.click('#start');
      await waitForState(page, 'running', 10_000);
      assert.ok(await waitForScreen(page, menuScreens(), 60_000), 'the page never showed the main menu');
      assert.deepEqual(errors, []);
    });
  } finally {
    await server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
