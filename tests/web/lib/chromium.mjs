// Debian's chromium driven by playwright-core: the browser is always the one on the machine
// (VELDRIN_CHROMIUM, else `chromium` on PATH), never one playwright would download, with a
// fresh profile that is removed with the browser.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { chromium } from 'playwright-core';

// What this machine's chromium needs to start headless without reaching out to the network.
// playwright-core adds --headless itself, and --no-sandbox unless chromiumSandbox is set.
const kFlags = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function chromiumPath() {
  if (process.env.VELDRIN_CHROMIUM) return process.env.VELDRIN_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const file = path.join(dir || '.', 'chromium');
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch {
      // not in this directory
    }
  }
  throw new Error('chromium is neither on PATH nor named by VELDRIN_CHROMIUM');
}

// Runs body(context) in a new headless chromium and closes the browser afterwards, whatever
// body did. options go to playwright's context (viewport, hasTouch, isMobile, ...).
export async function withBrowser(options, body) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrin-chromium-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath(),
      headless: true,
      // The sandbox cannot run as root; anyone else keeps it.
      chromiumSandbox: process.getuid() !== 0,
      args: kFlags,
      timeout: 60_000,
      ...options,
    });
    return await body(context);
  } finally {
    if (context) await context.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The context's first tab, with every error it reports collected in errors: console errors,
// uncaught exceptions and requests that failed.
export function watchedPage(context) {
  const page = context.pages()[0];
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => errors.push(`exception: ${error.message}`));
  page.on('requestfailed', (request) =>
    errors.push(`request failed: ${request.url()} ${request.failure()?.errorText ?? ''}`),
  );
  return { page, errors };
}
