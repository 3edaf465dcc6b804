// The README's picture of the page: the main menu in a browser window of 1280x800, taken by
// headless chromium. Usage: node page-screenshot.mjs OUT.png (scripts/make-screenshots).
import { withBrowser, watchedPage } from './lib/chromium.mjs';
import { servePage, waitForScreen, waitForState } from './lib/page.mjs';
import { menuScreens } from './lib/screens.mjs';

const out = process.argv[2];
if (!out) throw new Error('usage: node page-screenshot.mjs OUT.png');
const menu = menuScreens();
const server = await servePage();
try {
  await withBrowser({ viewport: { width: 1280, height: 800 } }, async (context) => {
    const { page } = watchedPage(context);
    await page.goto(server.url());
    await page.click('#start');
    await waitForState(page, 'running', 10_000);
    if (!(await waitForScreen(page, menu, 60_000))) throw new Error('the menu never showed');
    await page.screenshot({ path: out });
  });
} finally {
  await server.close();
}
console.log(out);
