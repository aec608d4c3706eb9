// The page for a projector and a presenter: with ?presenter=1 Page Down and Page Up walk as
// Alt+Right and Alt+Left, without it they are the program's keys; Esc in full screen leaves
// it without reaching the program.
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { usePage } from './fixture.mjs';
import { status, timeLimit, waitForKind } from './screen.mjs';

// Where the read-out says the program stands: "sequence 3 of 8 · …".
async function waitForSequence(page, sequence, what) {
  await page.waitForFunction((n) => new RegExp(`sequence ${n} of 8 \u00b7`)
    .test(window.threebodyStatus.message), sequence, { timeout: 10000 })
    .catch(async () => assert.fail(`${what}: sequence ${sequence}, not ` +
                                   JSON.stringify((await status(page)).message)));
}

describe('the page for a projector and a presenter', () => {
  const shared = usePage();

  test('with ?presenter=1 Page Down and Page Up walk forward and back', timeLimit, async () => {
    const page = await shared.open('?presenter=1&start=3');
    await waitForKind(page, 'page', 'page 3');
    await page.keyboard.press('Alt+KeyI');
    await waitForSequence(page, 3, 'the read-out on page 3');
    await page.keyboard.press('PageDown');
    await waitForSequence(page, 4, 'Page Down walks forward');
    await waitForKind(page, 'page', 'page 4, not its run');
    await page.keyboard.press('PageUp');
    await waitForSequence(page, 3, 'Page Up walks back');
    await waitForKind(page, 'page', 'page 3 again');
    await page.context().close();
  });

  test('without it Page Down is the program\'s key', timeLimit, async () => {
    const page = await shared.open('?start=3');
    await waitForKind(page, 'page', 'page 3');
    await page.keyboard.press('PageDown');
    await waitForKind(page, 'run', 'any key on page 3 starts its run');
    await page.context().close();
  });

  test('Esc leaves full screen and does not reach the program', timeLimit, async () => {
    const page = await shared.open('?start=3');
    await waitForKind(page, 'page', 'page 3');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null, null,
                               { timeout: 5000 });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.fullscreenElement === null, null,
                               { timeout: 5000 });
    // A second to show that page 3, which any key ends, still waits.
    await page.waitForTimeout(1000);
    await waitForKind(page, 'page', 'page 3 still');
    await page.keyboard.press('Escape');
    await waitForKind(page, 'run', 'outside full screen Esc is the program\'s: page 3 goes on');
    await page.context().close();
  });
});
