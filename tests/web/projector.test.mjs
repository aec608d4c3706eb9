// The page for a projector and a presenter: with ?presenter=1 Page Down and Page Up walk as
// Alt+Right and Alt+Left, without it they are the program's keys; Esc in full screen leaves
// it without reaching the program.
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { axeViolations } from './axe.mjs';
import { usePage } from './fixture.mjs';
import { readSurface, screenKind, status, timeLimit, waitForKind } from './screen.mjs';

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
    await page.keyboard.press('Alt+KeyI');
    await waitForSequence(page, 3, 'the read-out on page 3');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null, null,
                               { timeout: 5000 });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.fullscreenElement === null, null,
                               { timeout: 5000 });
    // A second to show that page 3, which any key ends, still waits: read at once, not waited
    // for, as its run would end on page 4.
    await page.waitForTimeout(1000);
    assert.equal(screenKind(await readSurface(page)), 'page', 'page 3 still, not its run');
    await waitForSequence(page, 3, 'page 3 still');
    await page.keyboard.press('Escape');
    await waitForKind(page, 'run', 'outside full screen Esc is the program\'s: page 3 goes on');
    await page.context().close();
  });
});

describe('the page in full screen at 1920 x 1080', () => {
  const shared = usePage();

  test('is the picture: its height, the controls hiding after 3 s and coming back',
       timeLimit, async () => {
    const page = await shared.open('?start=3', { width: 1920, height: 1080 });
    await waitForKind(page, 'page', 'page 3');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null, null,
                               { timeout: 5000 });
    const entered = Date.now();
    await page.waitForFunction(() => document.getElementById('screen')
      .getBoundingClientRect().height >= 0.95 * window.innerHeight, null, { timeout: 5000 })
      .catch(async () => assert.fail('the picture fills 95 % of the height: ' + JSON.stringify(
        await page.evaluate(() => [document.getElementById('screen').getBoundingClientRect(),
                                   window.innerHeight]))));
    const shape = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { w: r.width, h: r.height, screen: window.innerHeight };
    });
    assert.equal(shape.screen, 1080, 'the full screen is 1080 high');
    assert.ok(Math.abs(shape.w * 3 - shape.h * 4) <= 4, `its shape kept at 4:3 (${shape.w} x ${shape.h})`);
    const hidden = () => page.evaluate(() =>
      getComputedStyle(document.getElementById('controls')).visibility === 'hidden' &&
      getComputedStyle(document.getElementById('keys')).visibility === 'hidden');
    assert.equal(await hidden(), false, 'the bar shows as full screen begins');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('controls'))
      .visibility === 'hidden', null, { timeout: 6000 });
    const after = Date.now() - entered;
    assert.ok(after >= 2900, `hidden after 3 s, not ${after} ms`);
    assert.equal(await hidden(), true, 'the bar and the help both hide');
    assert.deepEqual(await axeViolations(page), [], 'axe-core, the controls hidden');
    await page.mouse.move(500, 500);
    await page.mouse.move(600, 520);
    await page.waitForFunction(() => getComputedStyle(document.getElementById('controls'))
      .visibility === 'visible', null, { timeout: 3000 });
    await page.waitForFunction(() => getComputedStyle(document.getElementById('controls'))
      .visibility === 'hidden', null, { timeout: 6000 });
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('controls'))
      .visibility === 'visible', null, { timeout: 3000 });
    // Messages over the picture: the pause's word on the status line, inside the picture.
    await page.keyboard.press('Pause');
    await page.waitForFunction(() => /paused/.test(document.getElementById('status').textContent),
                               null, { timeout: 5000 });
    const over = await page.evaluate(() => {
      const s = document.getElementById('status').getBoundingClientRect();
      const p = document.getElementById('screen').getBoundingClientRect();
      return s.top >= p.top && s.bottom <= p.bottom + 1 && s.height > 0;
    });
    assert.ok(over, 'the status line stands over the picture');
    assert.deepEqual(await axeViolations(page), [], 'axe-core, the controls shown');
    await page.context().close();
  });

  test('the messages show over the picture in full screen, never in the picture it saves',
       timeLimit, async () => {
    const page = await shared.open('?hold=1&rate=max&start=1', { width: 1920, height: 1080 });
    await waitForKind(page, 'page', 'page 1');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null, null,
                               { timeout: 5000 });
    const overPicture = () => page.evaluate(() => {
      const s = document.getElementById('status').getBoundingClientRect();
      const p = document.getElementById('screen').getBoundingClientRect();
      return s.height > 0 && s.top >= p.top && s.bottom <= p.bottom + 1 &&
             getComputedStyle(document.getElementById('status')).visibility === 'visible';
    });
    const shows = async (pattern, what) => {
      await page.waitForFunction((p) => new RegExp(p).test(
        document.getElementById('status').textContent), pattern, { timeout: 15000 })
        .catch(async () => assert.fail(`${what}: not ${JSON.stringify(
          await page.textContent('#status'))}`));
      assert.ok(await overPicture(), `${what} over the picture`);
    };
    await page.keyboard.press('x');
    await shows('run 1 ended; Pause goes on', 'the held end');
    const held = await readSurface(page);
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 10000 }),
                                          page.keyboard.press('Alt+s')]);
    await shows('^saved ', 'a save\'s news');
    assert.ok(download.suggestedFilename().endsWith('.png'));
    assert.equal(screenKind(held), 'run', 'the held picture is the run\'s, no message in it');
    const caps = (on) => page.evaluate((o) => document.getElementById('screen').dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Shift', code: 'ShiftLeft', bubbles: true,
                                     modifierCapsLock: o })), on);
    await caps(true);
    await shows('Caps Lock is on', 'the Caps Lock warning');
    await caps(false);
    await page.keyboard.press('Alt+KeyI');
    await shows('sequence 1 of 8', 'the read-out');
    await page.keyboard.press('Pause');  // goes on from the held end, to page 2
    await page.keyboard.press('Pause');
    await shows('paused', 'the paused state');
    await page.context().close();
  });
});
