// Where the keys go and how the page fits: a click beside the picture or on a button gives the
// keys back to the picture, the closing prompt takes a key wherever the focus is, the Playback
// toolbar is one stop of the Tab order; every control and most of the height for the picture
// in short windows, the same picture after turning a phone as after loading it turned; and the
// page's loose ends (an error after the next load, a bad ?hold=, index.html from a file).
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { usePage } from './fixture.mjs';
import {
  letProgramRun, readSurface, screenKind, screenTexts, status, statusLine, timeLimit,
  waitForKind, webRoot,
} from './screen.mjs';

const shared = usePage();
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'threebody-fit-test-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const touch = { hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
const focused = (page) => page.evaluate(() => document.activeElement.id);
const screenText = (page) => page.evaluate(() => window.threebodyStatus.screenText);
const pictureBox = (page) => page.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  return { width: r.width, height: r.height };
});

// A key pressed into the page shows another screen.
async function pressTurns(page, key, what) {
  const before = await screenText(page);
  await page.keyboard.press(key);
  await page.waitForFunction((b) => window.threebodyStatus.screenText !== b, before,
                             { timeout: 10000 })
    .catch(() => assert.fail(`${what}: ${key} showed no other screen`));
}

describe('the keys go to the picture', () => {
  test('a click beside the picture, then Space, turns the page; so does Space after a mouse ' +
       'click on Text, and "n" after the Keys dialog opened and closed by mouse', timeLimit,
       async () => {
    const page = await shared.open();
    await page.mouse.click(3, 3);
    assert.equal(await focused(page), 'screen', 'the focus after a click beside the picture');
    await pressTurns(page, 'Space', 'after a click beside the picture');
    await page.click('#keys');
    await pressTurns(page, 'Space', 'after a click on the keys\' help');
    await page.click('#text');
    assert.equal(await page.getAttribute('#text', 'aria-pressed'), 'true');
    await pressTurns(page, 'Space', 'after a mouse click on Text');
    assert.equal(await page.getAttribute('#text', 'aria-pressed'), 'true', 'Space worked Text');
    await waitForKind(page, 'run');
    await page.click('#keys-button');
    await page.waitForFunction(() => document.getElementById('keys-dialog').open);
    await page.click('#keys-close');
    await page.waitForFunction(() => !document.getElementById('keys-dialog').open);
    assert.equal(await focused(page), 'screen', 'the focus after the Keys dialog by mouse');
    await page.keyboard.press('n');
    await page.waitForFunction(() => document.getElementById('screen')
      .getAttribute('aria-label') === 'Page 2 of 8', null, { timeout: 10000 });
    assert.equal(await page.isVisible('#tap-help'), false, 'the tap help without touch');
    await page.context().close();
  });

  test('the closing prompt takes a key while a button has the focus', timeLimit, async () => {
    const page = await shared.open();
    await page.keyboard.press('x');
    await page.keyboard.press('x');
    await page.waitForFunction((line) => window.threebodyStatus.screenText.includes(line),
                               screenTexts.narration[0][0]);
    await page.keyboard.press('Control+Pause');
    await page.waitForFunction(() => programRests() &&
                               /Hit any key/.test(window.threebodyStatus.screenText));
    await page.focus('#faster');
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended', null,
                               { timeout: 10000 })
      .catch(() => assert.fail('a key on Faster did not answer the closing prompt'));
    assert.equal((await status(page)).exitStatus, 0);
    await page.context().close();
  });

  test('the Playback toolbar is one Tab stop, with the arrows, Home and End inside; the page ' +
       'has its h1', timeLimit, async () => {
    const page = await shared.open();
    assert.deepEqual(await page.$$eval('h1', (hs) => hs.map((h) => h.textContent)),
                     ['The Three-Body Problem']);
    const inBar = () => page.evaluate(() => document.getElementById('controls')
      .contains(document.activeElement));
    const stops = () => page.$$eval('#controls button', (bs) =>
      bs.filter((b) => b.tabIndex === 0).map((b) => b.id));
    assert.equal(await focused(page), 'screen');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'pause', 'Tab into the toolbar');
    assert.deepEqual(await stops(), ['pause'], 'one Tab stop');
    await page.keyboard.press('Tab');
    assert.equal(await inBar(), false, 'a second Tab leaves the toolbar');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'pause', 'Shift+Tab comes back to it');
    // The buttons that can be used, in order: the pace between Slower and Faster is no stop.
    const usable = await page.$$eval('#controls button', (bs) =>
      bs.filter((b) => !b.disabled && b.offsetParent !== null).map((b) => b.id));
    assert.deepEqual(usable.slice(0, 3), ['pause', 'slower', 'faster']);
    for (const [key, id] of [['ArrowRight', 'slower'], ['ArrowRight', 'faster'],
                             ['ArrowLeft', 'slower'], ['End', usable.at(-1)],
                             ['ArrowRight', 'pause'], ['ArrowLeft', usable.at(-1)],
                             ['Home', 'pause'], ['ArrowRight', 'slower'],
                             ['ArrowRight', 'faster']]) {
      await page.keyboard.press(key);
      assert.equal(await focused(page), id, `${key} to ${id}`);
    }
    // Tab leaves from the button last used, and comes back to it.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'faster', 'the toolbar keeps its place');
    assert.deepEqual(await stops(), ['faster']);
    await letProgramRun(page, 5);
    assert.equal(screenKind(await readSurface(page)), 'title', 'an arrow reached the program');
    await page.context().close();
  });
});

// The sizes of the issue: phones on their side, and a 1,280 x 800 laptop at 200 % zoom.
const sizes = [
  { name: '667 x 375', viewport: { width: 667, height: 375 }, options: touch },
  { name: '568 x 320', viewport: { width: 568, height: 320 }, options: touch },
  { name: '844 x 390', viewport: { width: 844, height: 390 }, options: { ...touch,
                                                                         deviceScaleFactor: 3 } },
  { name: '1280 x 800 at 200 %', viewport: { width: 640, height: 400 },
    options: { deviceScaleFactor: 2 } },
];

// Every control's box, the picture's and the window's, and how far the page scrolls.
const measure = (page) => page.evaluate(() => {
  const box = (e) => { const r = e.getBoundingClientRect();
    return { id: e.id, tag: e.tagName, left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
  const controls = Array.from(document.querySelectorAll('#controls button, #controls output'))
    .filter((e) => e.offsetParent !== null).map(box);
  return { controls, picture: box(document.getElementById('screen')),
           window: { width: innerWidth, height: innerHeight },
           scroll: { width: document.documentElement.scrollWidth,
                     height: document.documentElement.scrollHeight } };
});

describe('layouts that fit', () => {
  for (const size of sizes) {
    test(`${size.name}: every control inside the window, the picture 60 % of its height`,
         timeLimit, async () => {
      const page = await shared.open('', size.viewport, size.options);
      for (const where of ['the title', 'a run']) {
        if (where === 'a run') {
          for (let i = 0; i < 3; ++i) await page.keyboard.press('x');
          await waitForKind(page, 'run');
        }
        const m = await measure(page);
        const what = `${size.name}, ${where}`;
        assert.ok(m.controls.length >= 13, `${what}: ${m.controls.length} controls`);
        for (const c of m.controls) {
          assert.ok(c.left >= 0 && c.top >= 0 && c.right <= m.window.width &&
                    c.bottom <= m.window.height, `${what}: ${JSON.stringify(c)} outside`);
          // Fitting never shrinks a button below a finger's 44 px.
          if (c.tag === 'BUTTON') {
            assert.ok(c.right - c.left >= 44 && c.bottom - c.top >= 44,
                      `${what}: ${JSON.stringify(c)} smaller than 44 px`);
          }
        }
        const height = m.picture.bottom - m.picture.top;
        assert.ok(height >= 0.6 * m.window.height,
                  `${what}: the picture ${height} px high in ${m.window.height}`);
        assert.ok(m.scroll.width <= m.window.width && m.scroll.height <= m.window.height,
                  `${what}: the page scrolls, ${JSON.stringify(m.scroll)}`);
      }
      if (size.options.hasTouch) {
        assert.equal(await page.isVisible('#key-n'), true, `${size.name}: the N button`);
        assert.equal(await page.getByText('Tap the picture to go on').isVisible(), true,
                     `${size.name}: what a tap does`);
      }
      await page.context().close();
    });
  }

  test('turning the phone mid-run gives the picture of a fresh load, both ways', timeLimit,
       async () => {
    const tall = { width: 390, height: 844 };
    const wide = { width: 844, height: 390 };
    const fresh = {};
    for (const [name, size] of [['tall', tall], ['wide', wide]]) {
      const page = await shared.open('', size, touch);
      fresh[name] = await pictureBox(page);
      await page.context().close();
    }
    assert.ok(fresh.wide.height >= 0.9 * wide.height, JSON.stringify(fresh.wide));
    const page = await shared.open('', tall, touch);
    for (let i = 0; i < 3; ++i) await page.tap('#screen');
    await waitForKind(page, 'run');
    for (const [name, size] of [['wide', wide], ['tall', tall]]) {
      await page.setViewportSize(size);
      await page.waitForFunction((f) => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return r.width === f.width && r.height === f.height;
      }, fresh[name], { timeout: 5000 }).catch(() => {});
      assert.deepEqual(await pictureBox(page), fresh[name], `turned ${name}`);
    }
    await page.context().close();
  });

  test('the Text view keeps the picture\'s size from screen to screen, and the bar in sight',
       timeLimit, async () => {
    for (const [size, options] of [[undefined, {}], [sizes[2].viewport, touch]]) {
      const page = await shared.open('', size, options);
      await page.click('#text');
      await page.waitForFunction(() => document.getElementById('screen-text')
        .classList.contains('shown'));
      const shown = await pictureBox(page);
      const where = size ? 'a phone' : 'a desktop';
      // The picture is fitted again at each screen, as any resize of the window would.
      const held = async (screen) => {
        await page.evaluate(() => window.dispatchEvent(new Event('resize')));
        assert.deepEqual(await pictureBox(page), shown, `${where}, ${screen}`);
        const m = await measure(page);
        for (const c of m.controls) {
          assert.ok(c.top >= 0 && c.bottom <= m.window.height,
                    `${where}, ${screen}: ${JSON.stringify(c)} outside`);
        }
      };
      for (const screen of ['the introduction', 'page 1', 'run 1']) {
        await pressTurns(page, 'x', screen);
        await held(screen);
      }
      await page.keyboard.press('n');
      await page.waitForFunction(() => document.getElementById('screen')
        .getAttribute('aria-label') === 'Page 2 of 8');
      await held('page 2');
      await page.context().close();
    }
  });

  test('on a touch screen the focus ring shows only after the keyboard is used', timeLimit,
       async () => {
    const page = await shared.open('', { width: 390, height: 844 }, touch);
    const ring = () => page.evaluate(() => {
      const style = getComputedStyle(document.activeElement);
      return style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineWidth);
    });
    assert.equal(await focused(page), 'screen');
    assert.equal(await ring(), 0, 'a ring on load');
    await page.tap('#screen');
    assert.equal(await ring(), 0, 'a ring after a tap');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'pause');
    assert.equal(await ring(), 3, 'no ring after Tab');
    await page.tap('#screen');
    assert.equal(await focused(page), 'screen');
    assert.equal(await ring(), 0, 'a ring after the next tap');
    await page.context().close();
  });
});

describe('the page\'s loose ends', () => {
  test('an error clears at the next load; a ?hold= that is not 1 or 0 is named', timeLimit,
       async () => {
    const cases = [
      ['?rate=fast', 'rate "fast" is not a number of steps per second or "max"; keeping ' +
                     '2,000 steps a second'],
      ['?hold=yes', 'hold "yes" is not 1 or 0; run ends are not held'],
      ['?hold=0', ''],
    ];
    for (const [query, line] of cases) {
      const page = await shared.open(query);
      assert.equal(await statusLine(page), line, query);
      if (line === '') {
        await page.context().close();
        continue;
      }
      assert.equal(await page.getAttribute('#status', 'data-kind'), 'error', query);
      await pressTurns(page, 'x', `${query}: the introduction`);
      await page.click('#restart');
      await page.waitForFunction((t) => window.threebodyStatus.screenText.includes(t),
                                 screenTexts.title[0]);
      await page.waitForFunction(() => document.getElementById('status').textContent === '',
                                 null, { timeout: 10000 })
        .catch(() => {});
      assert.equal(await statusLine(page), '', `${query}: the error after Start again`);
      await page.context().close();
    }
  });

  test('index.html from a file: Story\u2026 and Start again disabled, and a story chosen or ' +
       'dropped throws nothing', timeLimit, async () => {
    const context = await shared.browser.newContext();
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.goto(pathToFileURL(path.join(webRoot, 'index.html')).href);
    await page.waitForFunction(() => window.threebodyStatus.state === 'failed');
    for (const id of ['story', 'restart']) {
      assert.equal(await page.isDisabled(`#${id}`), true, `${id} on a page that cannot run`);
    }
    const story = path.join(scratch, 'one.toml');
    fs.writeFileSync(story, 'intro = ["Ours"]\n');
    await page.setInputFiles('#story-file', story);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.items.add(new File(['intro = ["Ours"]\n'], 'one.toml'));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true,
                                                          cancelable: true }));
    });
    await page.keyboard.press('Alt+o');
    await page.evaluate(() => new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.deepEqual(errors, []);
    await context.close();
  });
});
