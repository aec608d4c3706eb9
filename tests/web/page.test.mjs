// The web page in Debian's Chromium, driven by Playwright: the page is served from build/web
// on 127.0.0.1, and every check reads the canvas's pixels or the page's own status.
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here. THREEBODY_WEB_ROOT names another build directory; CHROMIUM
// another browser.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { usePage } from './fixture.mjs';

import {
  bodyColours, cell, cells, census, checkFourByThree, count, decodePng, glyph, height,
  letProgramRun, panel, readSurface, screenKind, status, statusLine, timeLimit, viewport,
  waitForKind, waitForScreen, walkWithN, width,
} from './screen.mjs';

// ---------------------------------------------------------------------------------------------
// Serving and the browser

const shared = usePage();

const openPage = (query = '', size = undefined, deviceScaleFactor = 1, contextOptions = {}) =>
  shared.open(query, size, { deviceScaleFactor, ...contextOptions });

// The status with the page's own clock, to measure a pace by.
const timedStatus = (page) =>
  page.evaluate(() => ({ ...window.threebodyStatus, time_ms: performance.now() }));
const stepsPerSecond = (a, b) => ((b.polls - a.polls) * 1000) / (b.time_ms - a.time_ms);

// ---------------------------------------------------------------------------------------------
// Reading the canvas

const only = (counts, colours) => [...counts.keys()].every((c) => colours.includes(c));

// The panel comes with the first narration page, after the introduction's key.
const waitForFirstNarration = (page) =>
  waitForScreen(page, (s) => screenKind(s) === 'page' && count(census(s, panel), [7]) > 200,
                'the first narration page with the key-help panel');

const blankGlyph = '0'.repeat(8 * 14);

// Column 1 is background on every row until the break texts start there.
const changedRows = (s) => {
  const rows = [];
  for (let row = 1; row <= 25; ++row)
    if (count(census(s, cell(row, 1)), [0]) > 0) rows.push(row);
  return rows;
};

// ---------------------------------------------------------------------------------------------

describe('the demonstration in a web page', () => {
  test('the title screen, on a centred 4:3 canvas with the keyboard focus', timeLimit, async () => {
    const page = await openPage();
    const s = await readSurface(page);

    for (const [x, y] of [[0, 0], [639, 349], [178, 100], [597, 100]])
      assert.equal(s.at(x, y), 9, `background at ${x}, ${y}`);
    for (const [x, y] of [[180, 17], [595, 330], [387, 173]])
      assert.equal(s.at(x, y), 0, `viewport at ${x}, ${y}`);
    const frame = [];
    for (let x = 179; x <= 596; ++x) frame.push([x, 16], [x, 331]);
    for (let y = 16; y <= 331; ++y) frame.push([179, y], [596, y]);
    assert.ok(frame.every(([x, y]) => s.at(x, y) === 14), 'the yellow frame is whole');
    assert.equal(census(s, { x1: 0, y1: 0, x2: 639, y2: 349 }).get(9),
                 width * height - 418 * 316, 'everything outside the frame is background');

    // The book title in yellow between two rules of asterisks, the author in light cyan.
    const title = census(s, cells(6, 30, 46));
    assert.ok(only(title, [0, 14]) && count(title, [14]) > 100, 'yellow title text');
    const rule = census(s, cells(5, 30, 46));
    assert.ok(only(rule, [0, 7]) && count(rule, [7]) > 50, 'the rule above the title');
    assert.equal(glyph(s, 5, 30), glyph(s, 7, 46), 'both rules are asterisks');
    assert.ok(count(census(s, cells(10, 30, 42)), [11]) > 50, 'the author in light cyan');
    assert.ok(count(census(s, cells(17, 30, 51)), [13]) > 50, 'the subject in light magenta');
    assert.equal(count(census(s, panel), [7]), 0, 'no key-help panel yet');

    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    // Desynchronized, so that the browser does not copy the whole canvas at every frame of a
    // run, and in memory, so that WebKit uploads no texture for each put: what the page cost
    // was mostly those (docs/figures.md).
    const attributes = await page.evaluate(() => document.getElementById('screen')
      .getContext('2d').getContextAttributes());
    assert.equal(attributes.desynchronized, true, 'the canvas is desynchronized');
    assert.equal(attributes.willReadFrequently, true, 'the canvas is kept in memory');
    const keys = await page.textContent('#keys');
    for (const name of ['C', 'hold C', 'N', 'Ctrl+Pause', 'Alt+P', 'Pause pauses', 'Alt+Minus',
                        'Alt+Plus', 'Alt+0', 'Alt+S', 'Alt+R'])
      assert.ok(keys.includes(name), name);

    // The canvas at 4:3, centred, one of its pixels a device pixel, at several page sizes.
    for (const size of [{ width: 1400, height: 1000 }, { width: 800, height: 600 },
                        { width: 2000, height: 1600 }, { width: 500, height: 900 }]) {
      await page.setViewportSize(size);
      // The browser runs the resize handlers before the next frame's callbacks: two frames on,
      // the page has laid the canvas out for the new size.
      await page.evaluate(() => new Promise((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const box = await page.evaluate(() => {
        const c = document.getElementById('screen');
        const r = c.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom,
                 width: r.width, height: r.height, canvasWidth: c.width, x: r.left + scrollX,
                 y: r.top + scrollY,
                 canvasHeight: c.height, pageWidth: document.documentElement.clientWidth,
                 pageHeight: window.innerHeight };
      });
      const where = JSON.stringify(box);
      assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `4:3: ${where}`);
      assert.ok(Math.abs(box.left - (box.pageWidth - box.right)) <= 1, `centred: ${where}`);
      assert.ok(box.right <= box.pageWidth && box.bottom <= box.pageHeight, `fits: ${where}`);
      // The playback bar and the lines of text under it take their share of the height; at
      // 800 px the bar takes two rows with the classroom controls.
      assert.ok(box.width >= Math.min(size.width, (size.height * 4) / 3) * 0.62,
                `large: ${where}`);
      assert.deepEqual([box.canvasWidth, box.canvasHeight], [box.width, box.height],
                       `the canvas's pixels are the page's: ${where}`);
      assert.ok(Number.isInteger(box.x) && Number.isInteger(box.y),
                `on whole pixels: ${where}`);
      const again = await readSurface(page);
      assert.ok(again.every((c, i) => c === s[i]), `the same picture after resizing: ${where}`);
    }
    assert.deepEqual(page.messages.filter((m) => /error/i.test(m)), []);
    await page.context().close();

    // On a screen with two device pixels to the CSS pixel the fit is made in device pixels.
    const sharp = await openPage('', { width: 900, height: 700 }, 2);
    const hi = await sharp.evaluate(() => {
      const c = document.getElementById('screen');
      const r = c.getBoundingClientRect();
      return { width: r.width, height: r.height, canvasWidth: c.width, canvasHeight: c.height };
    });
    assert.ok(Math.abs(hi.width * 3 - hi.height * 4) <= 2, `4:3: ${JSON.stringify(hi)}`);
    assert.ok(hi.width > 640 && hi.width <= 900, `CSS size: ${JSON.stringify(hi)}`);
    assert.ok(hi.canvasWidth === 2 * hi.width && hi.canvasHeight === 2 * hi.height,
              `the canvas's pixels are the device's: ${JSON.stringify(hi)}`);
    await sharp.context().close();
  });

  test('every sequence with "n", "c" wipes and animates, and the credits end it',
       timeLimit, async () => {
    const page = await openPage();
    await page.keyboard.press('x');
    await waitForScreen(page, (s) => count(census(s, cells(10, 30, 62)), [7]) > 50 &&
                                     count(census(s, cells(6, 30, 46)), [14]) === 0,
                        'the introduction');
    await page.keyboard.press('x');
    let s = await waitForFirstNarration(page);
    const panelNow = census(s, panel);
    assert.ok(only(panelNow, [0, 7]) && count(panelNow, [7]) > 200, 'the key-help panel');

    // A "c" leaves the narration page standing.
    await page.keyboard.press('c');
    await letProgramRun(page, 10);
    assert.equal(screenKind(await readSurface(page)), 'page', '"c" ended a narration page');

    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'the first run');
    // The trail grows, at the window's pace of 2,000 steps a second. Nothing reads the canvas
    // while the pace is measured, so that the page's main thread is the program's.
    const trailBefore = count(census(await readSurface(page), viewport), bodyColours);
    const before = await timedStatus(page);
    await page.waitForTimeout(1000);
    const later = await timedStatus(page);
    const trailLater = count(census(await readSurface(page), viewport), bodyColours);
    assert.ok(trailLater > trailBefore + 50, `the trail grows: ${trailBefore} then ${trailLater}`);
    assert.equal(later.waits, before.waits, 'a run does not wait');
    const rate = stepsPerSecond(before, later);
    assert.ok(rate > 1500 && rate < 2500, `about 2,000 steps a second: ${rate}`);

    // Holding "c" down: the key repeats and every repeat wipes, leaving short tails only.
    const held = [];
    for (let i = 0; i < 30; ++i) {
      await page.keyboard.down('c');
      await page.waitForTimeout(33);
      if (i >= 10 && i % 5 === 0) held.push(count(census(await readSurface(page), viewport),
                                                  bodyColours));
    }
    await page.keyboard.up('c');
    assert.ok(held.every((n) => n < trailLater / 3), `short tails while held: ${held}`);
    assert.equal(screenKind(await readSurface(page)), 'run', 'holding "c" keeps the run going');

    await walkWithN(page);
    s = await waitForKind(page, 'credits', 'the credits');
    assert.ok(count(census(s, cells(5, 30, 46)), [14]) > 100, 'the book title in the credits');
    assert.ok(count(census(s, cells(15, 30, 65)), [11]) > 50, 'the copyright notice');
    assert.ok(count(census(s, panel), [7]) > 200, 'the panel stays beside the credits');

    // "c" neither ends the credits nor clears them; another key ends the program.
    await page.keyboard.press('c');
    await letProgramRun(page, 10);
    const credits = await readSurface(page);
    assert.equal(screenKind(credits), 'credits');
    assert.equal((await status(page)).state, 'running', '"c" ended the credits');
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended');
    assert.equal((await status(page)).exitStatus, 0);
    assert.match(await page.textContent('#status'), /ended.*Start again/);
    const last = await readSurface(page);
    assert.ok(last.every((c, i) => c === credits[i]), 'the canvas keeps its last picture');
    // The keys are the browser's again.
    await page.keyboard.press('n');
    assert.deepEqual(page.messages.filter((m) => /error/i.test(m)), []);
    await page.context().close();
  });

  test('Ctrl+Pause on a narration page gives "*Break*", the closing prompt, and the end',
       timeLimit, async () => {
    const page = await openPage();
    const title = await readSurface(page);
    const asterisk = glyph(title, 5, 30);
    await page.keyboard.press('x');
    await page.keyboard.press('x');
    const narration = await waitForFirstNarration(page);
    await letProgramRun(page, 5);

    await page.keyboard.press('Control+Pause');
    const s = await waitForScreen(page, (t) => changedRows(t).length === 2, 'the break texts');
    const [row, next] = changedRows(s);
    assert.equal(next, row + 1, 'the prompt is on the line after "*Break*"');

    const breakText = '*Break*';
    for (let i = 0; i < breakText.length; ++i) {
      const g = glyph(s, row, i + 1);
      if (breakText[i] === '*') assert.equal(g, asterisk, `"*" in column ${i + 1}`);
      else assert.notEqual(g, blankGlyph, `a letter in column ${i + 1}`);
    }
    assert.equal(glyph(s, row, 8), glyph(narration, row, 8), 'nothing after "*Break*"');
    const prompt = 'Hit any key to return to system';
    for (let i = 0; i < prompt.length; ++i) {
      const g = glyph(s, next, i + 1);
      if (prompt[i] === ' ') assert.equal(g, blankGlyph, `a space in column ${i + 1}`);
      else assert.notEqual(g, blankGlyph, `"${prompt[i]}" in column ${i + 1}`);
    }
    assert.equal(glyph(s, next, prompt.length + 1), glyph(narration, next, prompt.length + 1));

    // The prompt waits for a key of its own, once its short pause is over; a key pressed
    // before that would be discarded.
    await page.waitForFunction(() => programRests() &&
                               /Hit any key/.test(window.threebodyStatus.screenText));
    assert.equal((await status(page)).state, 'running', 'the program ended before its key');
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended');
    assert.equal((await status(page)).exitStatus, 0);
    assert.match(await page.textContent('#status'), /ended.*Start again/);
    const last = await readSurface(page);
    assert.ok(last.every((c, i) => c === s[i]), 'the canvas keeps its last picture');
    await page.context().close();
  });

  test('the rate parameter sets the pace: a number of steps a second, or "max"',
       timeLimit, async () => {
    const slow = await openPage('?rate=500');
    for (const key of ['x', 'x', 'x']) await slow.keyboard.press(key);
    await waitForKind(slow, 'run', 'the first run at 500 steps a second');
    const a = await timedStatus(slow);
    await slow.waitForTimeout(1000);
    const b = await timedStatus(slow);
    const rate = stepsPerSecond(a, b);
    assert.ok(rate > 375 && rate < 625, `about 500 steps a second: ${rate}`);
    await slow.context().close();

    // Unpaced, the first run's 17,000 steps end it by themselves within moments.
    const fast = await openPage('?rate=max');
    for (const key of ['x', 'x']) await fast.keyboard.press(key);
    await waitForFirstNarration(fast);
    const start = await status(fast);
    await fast.keyboard.press('x');
    await fast.waitForFunction((n) => window.threebodyStatus.polls > n + 17000, start.polls,
                               { timeout: 5000 });
    await waitForKind(fast, 'page', 'the second narration, without a key');
    await fast.context().close();

    const wrong = await openPage('?rate=fast');
    assert.ok(wrong.messages.some((m) => m.includes('rate "fast"')), wrong.messages.join('\n'));
    await wrong.context().close();
  });
});

// ---------------------------------------------------------------------------------------------
// The playback controls, saving and recording, touch, and ?start=

async function waitForStatus(page, pattern, what, timeout = 5000) {
  await page.waitForFunction((source) => new RegExp(source).test(
    document.getElementById('status').textContent), pattern.source, { timeout })
    .catch(async () => assert.fail(`${what}: the status line says "${await statusLine(page)}"`));
}

const sameSurface = (a, b) => a.length === b.length && a.every((c, i) => c === b[i]);

// The pace over a second of a run, read from the program's own count of polls.
async function measuredRate(page) {
  const a = await timedStatus(page);
  await page.waitForTimeout(1000);
  const b = await timedStatus(page);
  assert.equal(b.waits, a.waits, 'the run went on through the measurement');
  return stepsPerSecond(a, b);
}

async function downloadOf(page, action, timeout = 10000) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout }), action()]);
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  return { name: download.suggestedFilename(), bytes: Buffer.concat(chunks) };
}

const timestampName = (extension) =>
  new RegExp(`^threebody-\\d{8}-\\d{6}\\.${extension}$`);

describe('the playback controls, saving, recording and touch', () => {
  test('host keys: Alt+P and Pause hold the program, Alt+Minus, Alt+Plus and Alt+0 set the pace',
       timeLimit, async () => {
    const page = await openPage();
    await page.keyboard.press('x');
    await page.keyboard.press('x');
    await waitForFirstNarration(page);

    // The host keys turn no page: the program never sees them.
    for (const key of ['Alt+p', 'Alt+p', 'Pause', 'Pause', 'Alt+Minus', 'Alt+Equal', 'Alt+0'])
      await page.keyboard.press(key);
    await letProgramRun(page, 10);
    assert.equal(screenKind(await readSurface(page)), 'page', 'a host key turned the page');
    assert.equal((await status(page)).paused, false, 'two presses pause and resume');
    assert.equal(await page.textContent('#pace'), '2,000 steps a second');

    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'the first run');
    const rates = {};
    rates.start = await measuredRate(page);
    for (const [key, text, name] of [['Alt+Equal', '4,000 steps a second', 'doubled'],
                                     ['Alt+Minus', '2,000 steps a second', 'halved'],
                                     ['Alt+NumpadSubtract', '1,000 steps a second', 'halved again'],
                                     ['Alt+0', '2,000 steps a second', 'back'],
                                     ['Alt+NumpadAdd', '4,000 steps a second', 'keypad plus'],
                                     ['Alt+Shift+Equal', '8,000 steps a second', 'plus']]) {
      await page.keyboard.press(key);
      await waitForStatus(page, new RegExp(`^${text}$`), `${key} said the pace`);
      assert.equal(await page.textContent('#pace'), text, `${key}: the bar shows the pace`);
      assert.equal(await page.title(), `The Three-Body Problem \u2014 ${text}`);
      if (name !== 'plus' && name !== 'keypad plus') rates[name] = await measuredRate(page);
    }
    const near = (rate, expected) => rate > expected * 0.75 && rate < expected * 1.25;
    assert.ok(near(rates.start, 2000), `2,000: ${JSON.stringify(rates)}`);
    assert.ok(near(rates.doubled, 4000), `doubled: ${JSON.stringify(rates)}`);
    assert.ok(near(rates.halved, 2000), `halved: ${JSON.stringify(rates)}`);
    assert.ok(near(rates['halved again'], 1000), `halved again: ${JSON.stringify(rates)}`);
    assert.ok(near(rates.back, 2000), `Alt+0: ${JSON.stringify(rates)}`);
    await page.keyboard.press('Alt+0');

    // Paused, the canvas and the program's count of polls stand still; a key typed meanwhile
    // waits, and acts on resume.
    await page.keyboard.press('Alt+p');
    await waitForStatus(page, /^paused$/, 'Alt+P');
    assert.equal(await page.title(), 'The Three-Body Problem \u2014 paused');
    assert.equal(await page.getAttribute('#pause', 'aria-label'), 'Resume');
    // Held: the program rests until it is resumed.
    await page.waitForFunction(() => programRests());
    const before = await readSurface(page);
    const pollsBefore = (await status(page)).polls;
    await page.keyboard.press('n');
    await page.waitForTimeout(1000);
    const later = await readSurface(page);
    assert.ok(sameSurface(before, later), 'the canvas changed while paused');
    assert.equal((await status(page)).polls, pollsBefore, 'the program polled while paused');
    assert.equal(screenKind(later), 'run');
    await page.keyboard.press('Pause');
    await waitForKind(page, 'page', 'the second narration, by the "n" typed while paused');
    assert.equal(await statusLine(page), '');
    assert.equal(await page.title(), 'The Three-Body Problem');

    // A pause on a page holds the page; Ctrl-Break still ends the program.
    await page.keyboard.press('Pause');
    await waitForStatus(page, /^paused$/, 'Pause');
    await page.keyboard.press('Control+Pause');
    await waitForScreen(page, (t) => changedRows(t).length === 2, 'the break texts');
    await page.waitForFunction(() => programRests() &&
                               /Hit any key/.test(window.threebodyStatus.screenText));
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended', null,
                               { timeout: 5000 });
    assert.equal((await status(page)).exitStatus, 0);
    assert.deepEqual(page.messages.filter((m) => /error/i.test(m)), []);
    await page.context().close();
  });

  test('the bar\'s buttons pause, resume and set the pace, and leave the focus on the canvas',
       timeLimit, async () => {
    const page = await openPage('?rate=1000');
    for (const name of ['pause', 'slower', 'faster', 'save', 'record']) {
      const box = await page.locator(`#${name}`).boundingBox();
      assert.ok(box && box.width >= 44 && box.height >= 44, `${name}: ${JSON.stringify(box)}`);
      const label = await page.locator(`#${name}`).evaluate((b) => b.getAttribute('aria-label') ||
                                                                   b.textContent.trim());
      assert.match(label, /^[A-Z][a-z]/, `${name} has a label in words`);
    }
    assert.equal(await page.isVisible('#key-c'), false, 'no C button without a touch screen');
    assert.equal(await page.textContent('#pace'), '1,000 steps a second');
    await page.keyboard.press('x');
    await page.keyboard.press('x');
    await waitForFirstNarration(page);
    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'the first run');

    await page.click('#pause');
    await waitForStatus(page, /^paused$/, 'the pause button');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    // Held: the program rests until it is resumed.
    await page.waitForFunction(() => programRests());
    const before = await readSurface(page);
    const polls = (await status(page)).polls;
    await page.waitForTimeout(1000);
    assert.ok(sameSurface(before, await readSurface(page)), 'the canvas changed while paused');
    assert.equal((await status(page)).polls, polls);
    await page.click('#pause');
    await page.waitForFunction((n) => window.threebodyStatus.polls > n + 100, polls,
                               { timeout: 3000 });
    assert.equal(await page.getAttribute('#pause', 'aria-label'), 'Pause');

    const slow = await measuredRate(page);
    await page.click('#faster');
    await waitForStatus(page, /^2,000 steps a second$/, 'the faster button');
    const fast = await measuredRate(page);
    assert.ok(fast > slow * 1.6 && fast < slow * 2.4, `doubled: ${slow} then ${fast}`);
    await page.click('#slower');
    await page.click('#slower');
    await waitForStatus(page, /^500 steps a second$/, 'the slower button');
    assert.equal(await page.textContent('#pace'), '500 steps a second');

    // The keys still reach the program after the clicks.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.press('n');
    await waitForKind(page, 'page', 'the second narration, by "n" after the clicks');
    await page.context().close();
  });

  test('Alt+S and the Save picture button download the picture at 4:3, 1,280 x 960',
       timeLimit, async () => {
    const page = await openPage();
    const title = await readSurface(page);
    const saved = await downloadOf(page, () => page.keyboard.press('Alt+s'));
    assert.match(saved.name, timestampName('png'));
    await waitForStatus(page, new RegExp(`^saved ${saved.name.replace(/\./g, '\\.')}$`),
                        'the saved picture\'s name');
    checkFourByThree(decodePng(saved.bytes), title);
    await letProgramRun(page, 10);
    assert.ok(sameSurface(await readSurface(page), title), 'Alt+S turned the title page');

    // In a run, paused so that the picture holds still, by the button.
    for (const key of ['x', 'x', 'x']) await page.keyboard.press(key);
    await waitForKind(page, 'run', 'the first run');
    await page.waitForTimeout(500);
    await page.keyboard.press('Alt+p');
    await waitForStatus(page, /^paused$/, 'Alt+P');
    // Held: the program rests until it is resumed.
    await page.waitForFunction(() => programRests());
    const run = await readSurface(page);
    const button = await downloadOf(page, () => page.click('#save'));
    assert.match(button.name, timestampName('png'));
    checkFourByThree(decodePng(button.bytes), run);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.context().close();
  });

  test('Alt+R and the Record button record the canvas as a WebM download', timeLimit, async () => {
    const page = await openPage();
    for (const key of ['x', 'x', 'x']) await page.keyboard.press(key);
    await waitForKind(page, 'run', 'the first run');
    await page.keyboard.press('Alt+r');
    await waitForStatus(page, /^\u25cf recording 0:0[0-2]$/, 'the recording starts');
    await waitForStatus(page, /^\u25cf recording 0:02$/, 'the recording\'s clock');
    assert.equal(await page.title(), 'The Three-Body Problem \u2014 \u25cf recording 0:02');
    const video = await downloadOf(page, () => page.click('#record'));
    assert.match(video.name, timestampName('webm'));
    assert.deepEqual([...video.bytes.subarray(0, 4)], [0x1a, 0x45, 0xdf, 0xa3], 'EBML header');
    assert.ok(video.bytes.includes(Buffer.from('webm')), 'a WebM document');
    assert.ok(video.bytes.length > 2000, `a recording of some seconds: ${video.bytes.length}`);
    await waitForStatus(page, new RegExp(`^saved ${video.name.replace(/\./g, '\\.')}$`),
                        'the saved recording\'s name');

    // The button starts one too, and Alt+R stops it.
    await page.click('#record');
    await waitForStatus(page, /^\u25cf recording/, 'the record button');
    assert.equal(await page.getAttribute('#record', 'aria-pressed'), 'true');
    await page.waitForTimeout(1200);
    const again = await downloadOf(page, () => page.keyboard.press('Alt+r'));
    assert.match(again.name, timestampName('webm'));
    assert.ok(again.bytes.length > 1000);
    assert.equal(screenKind(await readSurface(page)), 'run', 'Alt+R reached the program');
    await page.context().close();
  });

  test('on a phone: the picture at full width, 44 px buttons, and taps walk to the credits',
       timeLimit, async () => {
    const phone = { width: 390, height: 844 };
    const page = await openPage('?rate=max', phone, 2, { hasTouch: true, isMobile: true });
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { left: r.left, width: r.width, height: r.height, bottom: r.bottom,
               pageWidth: document.documentElement.clientWidth,
               scrollWidth: document.documentElement.scrollWidth };
    });
    assert.ok(box.left <= 1 && box.width >= box.pageWidth - 1, `full width: ${JSON.stringify(box)}`);
    assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `4:3: ${JSON.stringify(box)}`);
    assert.ok(box.scrollWidth <= phone.width, `no sideways scrolling: ${JSON.stringify(box)}`);
    for (const name of ['pause', 'slower', 'faster', 'save', 'record', 'key-c', 'key-n']) {
      const b = await page.locator(`#${name}`).boundingBox();
      assert.ok(b && b.width >= 44 && b.height >= 44 && b.x >= 0 && b.x + b.width <= phone.width &&
                b.y + b.height <= phone.height, `${name}: ${JSON.stringify(b)}`);
    }

    // A tap is a space: the title, the introduction, the first narration, and the run.
    await page.tap('#screen');
    await waitForScreen(page, (s) => count(census(s, cells(6, 30, 46)), [14]) === 0,
                        'the introduction, by a tap');
    await page.tap('#screen');
    await waitForFirstNarration(page);
    // Slow enough to watch: the first run at 2,000 steps a second, from the bar.
    await page.tap('#slower');
    await waitForStatus(page, /^10,000,000 steps a second$/, 'slower from "max"');
    for (let i = 0; i < 12; ++i) await page.tap('#slower');
    await waitForStatus(page, /^2,441 steps a second$/, 'halved twelve times');
    await page.tap('#screen');
    await waitForKind(page, 'run', 'the first run, by a tap');

    // A tap in a run does nothing; the trail grows on.
    await page.waitForTimeout(800);
    await page.tap('#screen');
    await letProgramRun(page, 10);
    const trail = count(census(await readSurface(page), viewport), bodyColours);
    assert.equal(screenKind(await readSurface(page)), 'run', 'a tap ended the run');
    assert.ok(trail > 200, `a trail: ${trail}`);

    // C wipes; held, it repeats like the key and leaves short tails only.
    await page.tap('#key-c');
    await letProgramRun(page, 5);
    const wiped = count(census(await readSurface(page), viewport), bodyColours);
    assert.ok(wiped < trail / 2, `C wiped the trail: ${trail} then ${wiped}`);
    const cdp = await page.context().newCDPSession(page);
    const c = await page.locator('#key-c').boundingBox();
    const point = { x: c.x + c.width / 2, y: c.y + c.height / 2 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await page.waitForTimeout(900);
    const held = [];
    for (let i = 0; i < 4; ++i) {
      held.push(count(census(await readSurface(page), viewport), bodyColours));
      await page.waitForTimeout(150);
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    assert.ok(held.every((n) => n < trail / 3), `short tails while C is held: ${held}`);
    await page.waitForTimeout(600);
    const grown = count(census(await readSurface(page), viewport), bodyColours);
    assert.ok(grown > Math.max(...held), `the trail grows again after release: ${held}, ${grown}`);

    // N ends each run, a tap starts the next; the credits, and a last tap ends it.
    await page.tap('#key-n');
    for (let sequence = 2; sequence <= 8; ++sequence) {
      await waitForKind(page, 'page', `narration ${sequence}`);
      await page.tap('#screen');
      await waitForKind(page, 'run', `run ${sequence}`);
      await page.tap('#key-n');
    }
    await waitForKind(page, 'credits', 'the credits');
    await page.tap('#screen');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended', null,
                               { timeout: 5000 });
    assert.equal((await status(page)).exitStatus, 0);
    assert.equal(await page.isDisabled('#key-n'), true, 'the keys are off after the end');
    await page.context().close();
  });

  test('?start=7 begins at the seventh narration page; a bad start says so',
       timeLimit, async () => {
    const page = await openPage('?start=7');
    const s = await waitForFirstNarration(page);
    assert.equal(count(census(s, cells(6, 30, 46)), [14]), 0, 'no title');
    assert.equal(await statusLine(page), '');
    // Sequence 7 and then 8 are left: two runs, then the credits.
    await page.keyboard.press('n');
    await waitForKind(page, 'run', 'run 7');
    await page.keyboard.press('n');
    await waitForKind(page, 'page', 'narration 8');
    await page.keyboard.press('n');
    await waitForKind(page, 'run', 'run 8');
    await page.keyboard.press('n');
    await waitForKind(page, 'credits', 'the credits after sequence 8');
    await page.context().close();

    for (const [query, shown] of [['?start=9', '9'], ['?start=0', '0'], ['?start=x7', 'x7']]) {
      const wrong = await openPage(query);
      await waitForStatus(wrong, new RegExp(`^start "${shown}" is not a sequence from 1 to 8; ` +
                                            'starting from the title$'), query);
      const t = await readSurface(wrong);
      assert.ok(count(census(t, cells(6, 30, 46)), [14]) > 100, `${query}: the title`);
      await wrong.context().close();
    }
  });
});
