// What the page says to a screen reader: every screen, however briefly shown, in order; the
// picture's name following the screen; and live regions that stay quiet while the read-out and
// a recording's clock tick.
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { usePage } from './fixture.mjs';
import { screenTexts, status, statusLine, timeLimit, waitForKind } from './screen.mjs';

// Keeps, in the page, every text that each live region has held, in the order they came
// (window.liveTexts; a region's text is kept again only when it differs from its last), and
// every name the picture has had (window.pictureNames).
async function listen(page) {
  // What the screen shows now has been said first.
  await page.waitForFunction(() => {
    const lines = document.getElementById('screen-text').textContent.replace(/\s/g, '');
    return lines === window.threebodyStatus.screenText.replace(/\s/g, '') && lines !== '';
  });
  await page.evaluate(() => {
    const regions = Array.from(document.querySelectorAll(
      '[aria-live]:not([aria-live="off"]), [role="status"], [role="alert"], [role="log"]'));
    window.liveTexts = [];
    const last = regions.map((region) => region.textContent);
    regions.forEach((region, i) => {
      new MutationObserver(() => {
        if (last[i] === region.textContent) return;
        last[i] = region.textContent;
        window.liveTexts.push(region.textContent);
      }).observe(region, { childList: true, characterData: true, subtree: true,
                           attributes: true });
    });
    const canvas = document.getElementById('screen');
    window.pictureNames = [canvas.getAttribute('aria-label')];
    // Every name, also those replaced within one task: each change's old value, then the
    // name now.
    const add = (name) => {
      if (window.pictureNames.at(-1) !== name) window.pictureNames.push(name);
    };
    new MutationObserver((records) => {
      for (const r of records) add(r.oldValue);
      add(canvas.getAttribute('aria-label'));
    }).observe(canvas, { attributes: true, attributeFilter: ['aria-label'],
                         attributeOldValue: true });
  });
}
const liveChanges = (page) => page.evaluate(() => window.liveTexts);
// A region's text without the spaces between its paragraphs and the page's own.
const bare = (text) => text.replace(/\s/g, '');

describe('what the page says', () => {
  const shared = usePage();

  test('a page passed at once by a key typed at a held end is still spoken', timeLimit,
       async () => {
    const page = await shared.open('?hold=1&rate=max&start=1');
    await waitForKind(page, 'page', 'page 1');
    await listen(page);
    await page.keyboard.press('x');
    await page.waitForFunction(() => document.getElementById('status').textContent ===
                               'run 1 ended; Pause goes on');
    // A key typed at the held end waits, and answers page 2 the moment Next shows it.
    await page.keyboard.press('Space');
    await page.keyboard.press('Alt+ArrowRight');
    await page.waitForFunction(() => window.liveTexts.includes('run 2 ended; Pause goes on'),
                               null, { timeout: 20000 });
    const page2 = bare(screenTexts.narration[1].join(''));
    const texts = await liveChanges(page);
    assert.ok(texts.some((t) => bare(t).startsWith(page2)), `page 2 in the live region: ${texts}`);
    // In order: page 2's narration after the held end, and run 2's held end after it.
    const spoken = texts.findIndex((t) => bare(t).startsWith(page2));
    const held2 = texts.findIndex((t) => t === 'run 2 ended; Pause goes on');
    assert.ok(held2 > spoken, `run 2's end after page 2: ${JSON.stringify(texts)}`);
    const names = await page.evaluate(() => window.pictureNames);
    assert.deepEqual(names, ['Page 1 of 8', 'Sequence 1 of 8, running', 'Sequence 1 of 8, ended',
                             'Page 2 of 8', 'Sequence 2 of 8, running',
                             'Sequence 2 of 8, ended']);
    await page.context().close();
  });

  test('the picture\'s name follows every screen of a whole walk', timeLimit, async () => {
    const page = await shared.open();
    await listen(page);
    await page.keyboard.press('x');
    await page.keyboard.press('x');
    await waitForKind(page, 'page', 'page 1');
    for (let sequence = 1; sequence <= 8; ++sequence) {
      await page.keyboard.press('n');
      await page.waitForFunction((n) => document.getElementById('screen').getAttribute(
        'aria-label') === `Sequence ${n} of 8, running`, sequence);
      await page.keyboard.press('n');
      if (sequence < 8) await waitForKind(page, 'page', `page ${sequence + 1}`);
    }
    await page.waitForFunction(() => /The book/.test(window.threebodyStatus.screenText));
    const expected = ['The title', 'The introduction'];
    for (let n = 1; n <= 8; ++n) expected.push(`Page ${n} of 8`, `Sequence ${n} of 8, running`);
    expected.push('The credits');
    assert.deepEqual(await page.evaluate(() => window.pictureNames), expected);
    // The hidden text holds the credits, and nothing of the pages before.
    const text = (await status(page)).screenText;
    assert.doesNotMatch(text, /This motion is stable/);
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended');
    assert.equal(await page.getAttribute('#screen', 'aria-label'),
                 'The three-body demonstration', 'the page\'s own name once it has ended');
    await page.context().close();
  });

  test('with Alt+I on through run 1 the live regions change at most twice; the key panel ' +
       'is read once', timeLimit, async () => {
    const page = await shared.open('?start=1');
    await waitForKind(page, 'page', 'page 1');
    await listen(page);
    await page.evaluate(() => { window.panelLine = document.querySelector('#screen-panel p'); });
    await page.keyboard.press('Alt+i');
    // Asked for, the read-out is said once.
    await page.waitForFunction(() => window.liveTexts
      .some((t) => /^sequence 1 of 8 · t 0\.00 of 3\.40 · 2,000 steps a second$/.test(t)));
    const asked = (await liveChanges(page)).length;
    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'run 1');
    await page.waitForFunction((p) => window.threebodyStatus.screenText.startsWith(p),
                               screenTexts.narration[1][0], { timeout: 20000 });
    // The read-out ticked all through the run on the visible line.
    const through = (await liveChanges(page)).slice(asked);
    assert.ok(through.length <= 2, `changes through run 1: ${JSON.stringify(through)}`);
    await page.waitForFunction(() => /^sequence 2 of 8 · t 0\.00 of 3\.30/.test(
      document.getElementById('status').textContent));
    // The panel is a region of its own, which the new page left as it was: the same lines,
    // never written again, so never read again.
    const panel = await page.getByRole('region', { name: 'Key help' }).ariaSnapshot();
    for (const line of screenTexts.panel) assert.ok(panel.includes(line), line);
    assert.ok(await page.evaluate(() => window.panelLine ===
                                  document.querySelector('#screen-panel p')),
              'the panel was written again');
    await page.context().close();
  });

  test('ten seconds of recording add no announcement, and a pace change is said once',
       timeLimit, async () => {
    const page = await shared.open('?start=1');
    await waitForKind(page, 'page', 'page 1');
    await listen(page);
    await page.keyboard.press('Alt+Equal');
    await page.waitForFunction(() => window.liveTexts.length > 0);
    // Said once, in one region: the pace in the bar is shown, not said again.
    await page.waitForTimeout(500);  // a sleep only to show that nothing more is said
    assert.deepEqual(await liveChanges(page), ['4,000 steps a second']);
    await page.keyboard.press('Alt+r');
    await page.waitForFunction(() => window.threebodyStatus.recording);
    const before = (await liveChanges(page)).length;
    // Ten seconds of the recording's clock: a sleep only to show that nothing is said.
    await page.waitForTimeout(10000);
    assert.match(await statusLine(page), /^\u25cf recording 0:(09|1\d)$/, 'the clock is shown');
    assert.deepEqual((await liveChanges(page)).slice(before), [], 'said while recording');
    await page.context().close();
  });
});
