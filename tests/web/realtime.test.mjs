// The page as a person meets it: opened from a web server, started by a click, driven by the
// keyboard, with its sound through the AudioWorklet, in real time.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { byteDifference } from './lib/bytes.mjs';
import { watchedPage, withBrowser } from './lib/chromium.mjs';
import {
  pressKey,
  servePage,
  stats,
  waitForRetraces,
  waitForScreen,
  waitForState,
} from './lib/page.mjs';
import { menuOnSetupScreens, menuScreens, setupScreens } from './lib/screens.mjs';

const kCardRate = 45455; // bytes a second
const kMeasuredMs = 30_000;

test(
  'a click starts it, keys reach the set-up screen and back, sound flows',
  { timeout: 180_000 },
  async () => {
    const menu = menuScreens();
    const onSetup = menuOnSetupScreens();
    const setup = setupScreens();
    assert.ok(
      byteDifference(menu[0].pixels, setup[0].pixels),
      'the set-up screen looks like the menu',
    );
    const server = await servePage();
    try {
      await withBrowser({}, async (context) => {
        const { page, errors } = watchedPage(context);
        await page.goto(server.url());
        await page.evaluate(() => window.veldrin.ready);
        assert.equal(await page.evaluate(() => window.veldrin.state), 'waiting');
        assert.equal(
          await page.evaluate(() => window.veldrin.screen().mode),
          'text',
          'the text screen is not shown before the start',
        );
        assert.match(await page.textContent('#start'), /click or press a key to start/i);
        assert.ok(await page.isVisible('#start'));

        await page.click('#start');
        await waitForState(page, 'running', 10_000);
        assert.equal(
          await page.isVisible('#start'),
          false,
          'the start overlay stays after the click',
        );
        const begin = { at: Date.now(), stats: await stats(page) };

        assert.ok(await waitForScreen(page, menu, 60_000), 'the page never showed the main menu');
        // At a person's pace: each key a second after the screen shows what the last one did.
        await waitForRetraces(page, 70, 10_000);
        await pressKey(page, 'ArrowDown');
        assert.ok(
          await waitForScreen(page, onSetup, 20_000),
          'Down did not move the cursor to "setup"',
        );
        await waitForRetraces(page, 70, 10_000);
        await pressKey(page, 'Enter');
        assert.ok(await waitForScreen(page, setup, 20_000), 'Enter did not show the set-up screen');
        await waitForRetraces(page, 70, 10_000);
        await pressKey(page, 'Escape');
        assert.ok(await waitForScreen(page, menu, 20_000), 'Esc did not bring the main menu back');

        // The sound is judged over 30 s of the card's clock from the start, keys and all.
        await page.waitForTimeout(Math.max(0, begin.at + kMeasuredMs - Date.now()));
        const end = { at: Date.now(), stats: await stats(page) };
        const seconds = (end.at - begin.at) / 1000;
        assert.equal(end.stats.audioClock, true, 'the machine is not paced by the audio clock');
        assert.equal(
          end.stats.underruns - begin.stats.underruns,
          0,
          `the sound ran dry over ${seconds.toFixed(1)} s from the start ` +
            `(at the start ${JSON.stringify(begin.stats)}, at the end ${JSON.stringify(end.stats)})`,
        );
        const received = (end.stats.audioBytes - begin.stats.audioBytes) / seconds;
        assert.ok(
          Math.abs(received / kCardRate - 1) < 0.05,
          `the AudioWorklet received ${received.toFixed(0)} bytes a second, not the card's ${kCardRate}`,
        );
        const frames = (end.stats.frames - begin.stats.frames) / seconds;
        assert.ok(Math.abs(frames / 70.086 - 1) < 0.05, `${frames.toFixed(2)} retraces a second`);
        assert.deepEqual(errors, []);
      });
    } finally {
      await server.close();
    }
  },
);

// Real-time sessions on the machine sb= and mem= ask for: what the machine sees go wrong shows
// in #message as it happens, in the page's words (its parameters, never the launcher's options).
const kMachines = [
  // No card: the intro's fatal failure at once, and not a byte of sound.
  {
    query: '?sb=none',
    ends: true,
    silent: true,
    message: /no card \(sb=none\), so nothing answered: open the page with sb=220,5,1\./,
  },
  // The card elsewhere than where the settings file says: explained with the sb= that answers.
  {
    query: '?sb=240,5,1',
    ends: true,
    silent: true,
    message: /card is at 240h \(IRQ 5, DMA 1\), so nothing answered: open the page with sb=220,5,1\./,
  },
  // Another IRQ: the intro runs on, silent, and the explanation comes once it sets its sound up.
  {
    query: '?sb=220,7,1',
    ends: false,
    message: /the card uses IRQ 7, so its sound stays silent: open the page with sb=220,5,1, or choose IRQ 7 in the set-up screen/,
  },
  // Too little memory: the intro gives up its own way, and the page names the mem= that helps.
  {
    query: '?mem=300',
    ends: true,
    message: /of the machine's 300 KB: open the page with mem=640 \(or without mem=\) to give it more\./,
  },
];

test('sb= and mem= make the session\'s machine, and its explanations show at once', { timeout: 180_000 }, async (t) => {
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page, errors } = watchedPage(context);
      for (const { query, ends, silent, message } of kMachines) {
        await t.test(query, async () => {
          await page.goto(server.url(query));
          await page.evaluate(() => window.veldrin.ready);
          await page.click('#start');
          await page.waitForFunction(
            (source) => new RegExp(source).test(document.getElementById('message').textContent),
            message.source,
            { timeout: 60_000 },
          );
          const text = await page.textContent('#message');
          assert.equal(text.includes('--'), false, `the page names a launcher option: ${text}`);
          if (ends) {
            await waitForState(page, 'ended', 20_000);
            if (silent) assert.equal((await stats(page)).audioBytes, 0, 'sound reached the AudioWorklet');
          } else {
            assert.equal(await page.evaluate(() => window.veldrin.state), 'running');
          }
        });
      }
      assert.deepEqual(errors, []);
    });
  } finally {
    await server.close();
  }
});

// The audio context waits, made and suspended, for the start: a click or a key resumes it, the
// first frame comes at once, and the audio clock paces the machine from there on.
test('the first frame comes after a click or a key, with the sound', { timeout: 120_000 }, async (t) => {
  const server = await servePage();
  try {
    await withBrowser({}, async (context) => {
      const { page, errors } = watchedPage(context);
      for (const [name, gesture] of [
        ['a click', () => page.click('#start')],
        ['a key', () => page.keyboard.press('Space')],
      ]) {
        await t.test(name, async () => {
          await page.goto(server.url());
          await page.evaluate(() => window.veldrin.ready);
          assert.equal((await stats(page)).frames, 0);
          await gesture();
          await page.waitForFunction(() => window.veldrin.stats().frames > 0, null, { timeout: 5000 });
          assert.equal(await page.evaluate(() => window.veldrin.state), 'running');
          assert.ok((await page.evaluate(() => window.veldrin.screen().frame)) >= 1);
          await waitForRetraces(page, 35, 5000);
          assert.equal((await stats(page)).audioClock, true, 'the machine is not paced by the audio clock');
          assert.equal(await page.textContent('#message'), '');
        });
      }
      assert.deepEqual(errors, []);
    });
  } finally {
    await server.close();
  }
});
