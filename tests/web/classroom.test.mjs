// The classroom controls on the web page, through keys and buttons: holding a run's end, going
// back and forward, steps while paused, the time read-out, the loop, the Keys dialog and Caps
// Lock; every host key's browser default prevented wherever the focus is. Where the desktop
// program is built, each screen reached is held to its --render picture, pixel for pixel.
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  differingPixels, launchBrowser, openPage as openPageAt, readSurface, renderer,
  screenKind, serve, status, statusLine, timeLimit, waitForKind, waitForScreen, webRoot,
} from './screen.mjs';

let server;
let browser;
let origin;
let scratch;

before(async () => {
  assert.ok(fs.existsSync(path.join(webRoot, 'index.html')), `no page in ${webRoot}`);
  server = await serve(webRoot);
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await launchBrowser();
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'threebody-classroom-'));
}, timeLimit);

after(async () => {
  await browser?.close();
  server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
}, timeLimit);

const openPage = (query = '') => openPageAt(browser, `${origin}/${query}`);

// The desktop program's picture of a screen, or null without it; made in the scratch folder
// once it exists.
let rendered = null;
const render = (t, screen) => (rendered ??= renderer(scratch))(t, screen);

// Waits until the canvas shows exactly --render's picture of the screen (or, without the
// desktop program, a screen of its kind).
async function waitForRendered(t, page, screen, kind) {
  const expected = render(t, screen);
  if (!expected) return waitForKind(page, kind, screen);
  return waitForScreen(page, (s) => differingPixels(s, expected) === 0, `${screen} as --render`);
}

const waitForStatusLine = (page, pattern, what) =>
  page.waitForFunction((p) => new RegExp(p).test(document.getElementById('status').textContent),
                       pattern.source, { timeout: 20000 })
    .catch(async () => assert.fail(`${what}: status "${await statusLine(page)}"`));

describe('the classroom controls on the page', () => {
  test('every host key is kept from the browser wherever the focus is, and turns no page',
       timeLimit, async () => {
    const page = await openPage('?start=1');
    await waitForKind(page, 'page', 'page 1');
    await page.evaluate(() => {
      window.prevented = [];
      window.addEventListener('keydown', (e) => window.prevented.push([e.key, e.defaultPrevented]));
    });
    const chords = ['Alt+h', 'Alt+h', 'Alt+i', 'Alt+i', 'Alt+Period', 'Alt+k', 'Alt+k'];
    for (const key of chords) await page.keyboard.press(key);
    // From a button as well as from the picture.
    await page.focus('#pause');
    for (const key of chords) await page.keyboard.press(key);
    // The Alt key's own events are not host keys.
    const seen = (await page.evaluate(() => window.prevented)).filter(([k]) => k !== 'Alt');
    assert.equal(seen.length, 2 * chords.length);
    assert.deepEqual(seen.filter(([, p]) => !p), [], 'a host key reached the browser');
    await page.waitForTimeout(300);
    assert.equal(screenKind(await readSurface(page)), 'page', 'a host key turned the page');
    // The walk keys are kept from the browser too (Alt+Left is its Back).
    await page.evaluate(() => { window.prevented = []; });
    for (const key of ['Alt+ArrowRight', 'Alt+ArrowLeft', 'Alt+ArrowUp'])
      await page.keyboard.press(key);
    assert.deepEqual((await page.evaluate(() => window.prevented))
      .filter(([k]) => k !== 'Alt').map(([, p]) => p), [true, true, true]);
    await page.context().close();
  });

  test('?hold=1 holds a run\'s end until Pause, and a key typed meanwhile acts after it',
       timeLimit, async (t) => {
    const page = await openPage('?hold=1&rate=max&start=1');
    await waitForKind(page, 'page', 'page 1');
    await page.keyboard.press('x');
    await waitForStatusLine(page, /^run 1 ended; Pause goes on$/, 'the hold');
    await waitForRendered(t, page, 'run1', 'run');
    assert.equal(await page.getAttribute('#hold', 'aria-pressed'), 'true');
    await page.keyboard.press('x');
    const held = await readSurface(page);
    await page.waitForTimeout(1500);
    assert.equal(differingPixels(held, await readSurface(page)), 0, 'the held picture moved');
    await page.keyboard.press('Pause');
    // Page 2, answered by the waiting "x": run 2 runs and is held in its turn.
    await waitForStatusLine(page, /^run 2 ended; Pause goes on$/, 'the key typed in the hold');
    await waitForRendered(t, page, 'run2', 'run');
    // The button turns the hold off; the next run then goes on to its page.
    await page.click('#hold');
    assert.equal(await page.getAttribute('#hold', 'aria-pressed'), 'false');
    await page.keyboard.press('Alt+p');
    await waitForRendered(t, page, 'page3', 'page');
    await page.context().close();
  });

  test('Previous, Next and Alt+Left, Alt+Right, Alt+Up go where the rules say',
       timeLimit, async (t) => {
    const page = await openPage('?start=5');
    await waitForRendered(t, page, 'page5', 'page');
    await page.keyboard.press('Alt+ArrowLeft');
    await waitForRendered(t, page, 'page4', 'page');
    await page.click('#next');
    await waitForRendered(t, page, 'page5', 'page');
    await page.click('#previous');
    await waitForRendered(t, page, 'page4', 'page');
    await page.keyboard.press('Alt+ArrowRight');
    await waitForRendered(t, page, 'page5', 'page');
    // In run 5, back is its own page again; its end is --render run5, which only the world
    // window and the masses carried over give.
    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'run 5');
    await page.keyboard.press('Alt+ArrowLeft');
    await waitForRendered(t, page, 'page5', 'page');
    await page.keyboard.press('Alt+h');
    await page.keyboard.press('Alt+Equal');
    for (let i = 0; i < 15; ++i) await page.keyboard.press('Alt+Equal');
    await page.keyboard.press('x');
    await waitForStatusLine(page, /run 5 ended; Pause goes on/, 'run 5 held');
    await waitForRendered(t, page, 'run5', 'run');
    await page.keyboard.press('Alt+ArrowUp');
    await waitForRendered(t, page, 'title', 'title');
    await page.keyboard.press('Alt+ArrowLeft');
    await page.waitForTimeout(300);
    await waitForRendered(t, page, 'title', 'title');
    await page.keyboard.press('Alt+ArrowRight');
    await waitForRendered(t, page, 'page1', 'page');
    await page.context().close();
  });

  test('Alt+Period steps while paused: ceil(pace / 60) polls, then paused again; the read-out',
       timeLimit, async () => {
    const page = await openPage('?start=3&rate=125');
    await waitForKind(page, 'page', 'page 3');
    await page.keyboard.press('Alt+i');
    await waitForStatusLine(page,
                            /^sequence 3 of 8 · t 0\.00 of 10\.00 · 125 steps a second$/,
                            'the read-out on page 3');
    // Alt+Period on a page does nothing.
    const onPage = await readSurface(page);
    await page.keyboard.press('Alt+Period');
    await page.waitForTimeout(300);
    assert.equal(differingPixels(onPage, await readSurface(page)), 0);
    assert.equal(screenKind(await readSurface(page)), 'page');
    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'run 3');
    await page.keyboard.press('Pause');
    for (let i = 0; i < 4; ++i) await page.keyboard.press('Alt+Equal');  // 2,000
    await page.waitForTimeout(500);
    // The read-out as the program last wrote it (news of the pace may stand in front of it).
    const tOf = async () => Number(/t (\d+\.\d\d) of 10\.00/
      .exec((await status(page)).classroom.readout)[1]);
    const before = await status(page);
    const tBefore = await tOf();
    const shownBefore = await readSurface(page);
    await page.keyboard.press('Alt+Period');
    await page.waitForFunction((p) => window.threebodyStatus.polls > p, before.polls);
    await page.waitForTimeout(600);
    const after = await status(page);
    assert.equal(after.polls - before.polls, 34, 'one press at 2,000 is 34 steps');
    assert.ok(differingPixels(shownBefore, await readSurface(page)) > 0, 'the picture moved');
    // The read-out is current while paused: 34 steps of 0.0007 on, as shown to a hundredth.
    const tAfter = await tOf();
    assert.ok(Math.abs(tAfter - tBefore - 34 * 0.0007) <= 0.01 + 1e-9,
              `t ${tBefore} then ${tAfter}`);
    const stillPaused = await readSurface(page);
    await page.waitForTimeout(500);
    assert.equal(differingPixels(stillPaused, await readSurface(page)), 0, 'paused again');
    await page.context().close();
  });

  test('?loop=1: a key on the credits starts again from the title', timeLimit, async (t) => {
    const page = await openPage('?loop=1&rate=max&start=8');
    await waitForKind(page, 'page', 'page 8');
    await page.keyboard.press('x');
    await waitForRendered(t, page, 'credits', 'credits');
    await page.keyboard.press('c');
    await page.waitForTimeout(300);
    assert.equal(screenKind(await readSurface(page)), 'credits', '"c" leaves the credits');
    await page.keyboard.press('x');
    await waitForRendered(t, page, 'title', 'title');
    assert.equal((await status(page)).state, 'running');
    await page.context().close();
  });

  test('the Keys dialog takes the focus and gives it back; Esc and Alt+K close it',
       timeLimit, async () => {
    const page = await openPage('?start=1');
    await waitForKind(page, 'page', 'page 1');
    await page.focus('#keys-button');
    await page.keyboard.press('Enter');
    assert.ok(await page.evaluate(() => document.getElementById('keys-dialog').open));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keys-close');
    await page.keyboard.press('Escape');
    assert.ok(!(await page.evaluate(() => document.getElementById('keys-dialog').open)));
    await page.waitForFunction(() => document.activeElement.id === 'keys-button', null,
                               { timeout: 5000 }).catch(() => {});
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keys-button');
    await page.focus('#screen');
    await page.keyboard.press('Alt+k');
    await page.waitForFunction(() => document.getElementById('keys-dialog').open);
    await page.keyboard.press('Alt+k');
    await page.waitForFunction(() => !document.getElementById('keys-dialog').open);
    // The dialog's close listener, which gives the focus back, runs a task after the close.
    await page.waitForFunction(() => document.activeElement.id === 'screen', null,
                               { timeout: 5000 }).catch(() => {});
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.equal(screenKind(await readSurface(page)), 'page', 'the dialog turned no page');
    await page.context().close();
  });

  test('Caps Lock, known from a key event, is named over a page and not over the title',
       timeLimit, async () => {
    const page = await openPage();
    await waitForKind(page, 'title', 'the title');
    const caps = (on) => page.evaluate((o) => document.getElementById('screen').dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Shift', code: 'ShiftLeft', bubbles: true,
                                     modifierCapsLock: o })), on);
    await caps(true);
    await page.waitForTimeout(200);
    assert.equal(await statusLine(page), '', 'not on the title');
    await page.keyboard.press('x');
    await page.keyboard.press('x');
    await waitForKind(page, 'page', 'page 1');
    await caps(true);
    await waitForStatusLine(page, /^Caps Lock is on: only lowercase c and n act$/, 'Caps Lock');
    await caps(false);
    await waitForStatusLine(page, /^$/, 'Caps Lock off');
    await page.context().close();
  });
});
