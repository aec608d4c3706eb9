// The page for every reader: the keyboard alone, the text of the screen that assistive
// technology reads, axe-core's WCAG 2.1 AA rules, the focus ring's contrast, the host keys
// kept from the browser wherever the focus is, a phone's N button and landscape layout, a
// recording's duration, and a page that rests while the program waits.
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';

import { axeViolations } from './axe.mjs';
import { usePage } from './fixture.mjs';
import { restFigure } from './rest.mjs';
import {
  launchBrowser, letProgramRun, openPage, readSurface, screenKind, screenTexts, spokenScreenText, status, statusLine,
  timeLimit, waitForKind,
} from './screen.mjs';

const shared = usePage();
const phone = [{ width: 390, height: 844 },
               { hasTouch: true, isMobile: true, deviceScaleFactor: 2 }];
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'threebody-reader-test-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

// Waits until the text of the screen, as assistive technology has it, is lines.
async function waitForSpoken(page, lines, what) {
  const deadline = Date.now() + 10000;
  let spoken = [];
  while (Date.now() < deadline) {
    spoken = await spokenScreenText(page);
    if (JSON.stringify(spoken) === JSON.stringify(lines)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepEqual(spoken, lines, `${what}: the text of the screen`);
}

const focused = (page) => page.evaluate(() => document.activeElement.id);

// Alt+O, and the story chooser it opens. Under load the driver's file chooser can fail to
// come even though the page clicked the file input (Playwright's interception is known to
// miss one), so the page counts its clicks: with no click Alt+O failed; with one and no
// chooser, Alt+O is pressed again.
async function chooserFromAltO(page) {
  await page.evaluate(() => {
    window.storyClicks = 0;
    document.getElementById('story-file').addEventListener('click', () => ++window.storyClicks);
  });
  for (let attempt = 1; ; ++attempt) {
    const chooser = page.waitForEvent('filechooser', { timeout: 10_000 }).catch(() => null);
    await page.keyboard.press('Alt+o');
    const opened = await chooser;
    if (opened) return opened;
    assert.equal(await page.evaluate(() => window.storyClicks), attempt,
                 'Alt+O clicks the story file input');
    assert.ok(attempt < 3, 'the file chooser came after none of three clicks on the input');
  }
}

// WCAG's contrast ratio of two sRGB colours.
function contrast(a, b) {
  const luminance = ([r, g, b]) => {
    const lin = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}
const rgb = (css) => css.match(/\d+/g).slice(0, 3).map(Number);

describe('the page for every reader', () => {
  test('the keyboard alone: Tab through the bar, a picture saved, a story opened and loaded, ' +
       'and the walk to the credits', timeLimit, async () => {
    const page = await shared.open();
    assert.equal(await focused(page), 'screen', 'the picture has the focus on load');
    // The bar is a toolbar: Tab comes into it, and the arrows go from button to button.
    const order = ['pause', 'slower', 'faster', 'save', 'record', 'story', 'text', 'fullscreen',
                   'restart'];
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'pause', 'Tab to pause');
    for (const id of order.slice(1)) {
      await page.keyboard.press('ArrowRight');
      assert.equal(await focused(page), id, `ArrowRight to ${id}`);
    }
    for (const id of [...order].reverse().slice(1)) {
      await page.keyboard.press('ArrowLeft');
      assert.equal(await focused(page), id, `ArrowLeft to ${id}`);
    }
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'screen', 'Shift+Tab back to the picture');

    // Enter on the focused Save picture button saves the picture; the title stays.
    await page.keyboard.press('Tab');
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowRight');
    assert.equal(await focused(page), 'save');
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.keyboard.press('Enter')]);
    assert.match(download.suggestedFilename(), /^threebody-.*\.png$/);
    // Space and n on a button are the browser's too: the program sees neither.
    await page.keyboard.press('n');
    await letProgramRun(page, 5);
    assert.equal(screenKind(await readSurface(page)), 'title', 'a key on a button turned the title');
    assert.equal(await focused(page), 'save', 'the button keeps the focus after Enter');

    // The Text button shows the text under the picture and keeps the focus.
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowRight');
    assert.equal(await focused(page), 'text');
    await page.keyboard.press('Space');
    assert.equal(await page.getAttribute('#text', 'aria-pressed'), 'true');
    assert.equal(await focused(page), 'text');
    const shown = await page.locator('#screen-text').boundingBox();
    assert.ok(shown && shown.height > 40, `the text under the picture: ${JSON.stringify(shown)}`);
    await page.keyboard.press('Space');
    assert.equal(await page.getAttribute('#text', 'aria-pressed'), 'false');

    // Alt+O opens the story chooser wherever the focus is; once the story has loaded, the
    // focus is on the picture and the Story button names it.
    const story = path.join(scratch, 'short.toml');
    fs.writeFileSync(story, 'intro = ["Our own"]\n[[sequence]]\nnarration = ["Only one"]\n' +
      'masses = [1, 1, 1]\npositions = [[-1, 0], [1, 0], [0, 0.5]]\n' +
      'velocities = [[0, 0.3], [0, -0.3], [0, 0]]\nstep = 0.001\nend = 100\n');
    const chooser = await chooserFromAltO(page);
    await chooser.setFiles(story);
    await page.waitForFunction(() => /short\.toml/.test(document.getElementById('story')
      .textContent));
    assert.equal(await focused(page), 'screen', 'the picture has the focus after the story');
    assert.match(await statusLine(page), /short\.toml: 1 sequence, shown from the title/);
    await waitForSpoken(page, screenTexts.title, 'the title again');

    // The walk, with keys typed into the picture.
    await page.keyboard.press('x');
    await waitForSpoken(page, ['Our own'], 'the story\'s introduction');
    await page.keyboard.press('x');
    await waitForSpoken(page, ['Only one', ...screenTexts.panel], 'the story\'s page');
    await page.keyboard.press('x');
    await waitForKind(page, 'run');
    await page.waitForFunction(() => document.getElementById('screen').getAttribute('aria-label') ===
                               'Sequence 1 of 1, running');
    // A key typed while a button has the focus does not reach the program.
    await page.focus('#faster');
    await page.keyboard.press('n');
    await letProgramRun(page, 50);
    assert.equal(screenKind(await readSurface(page)), 'run', '"n" on a button ended the run');
    await page.focus('#screen');
    await page.keyboard.press('n');
    await page.waitForFunction(() => /The book/.test(window.threebodyStatus.screenText));
    const credits = await spokenScreenText(page);
    assert.deepEqual(credits.slice(0, 6), screenTexts.credits, 'the credits');
    assert.equal(await page.getAttribute('#screen', 'aria-label'), 'The credits');
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended');
    assert.equal((await status(page)).exitStatus, 0);

    // Start again, from the keyboard: the story's title once more.
    await page.focus('#restart');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.threebodyStatus.state === 'running');
    await waitForSpoken(page, screenTexts.title, 'the title after Start again');
    assert.deepEqual(page.messages.filter((m) => /error/i.test(m)), []);
    await page.context().close();
  });

  test('the text of every screen, read from the accessibility tree', timeLimit, async () => {
    const page = await shared.open();
    await waitForSpoken(page, screenTexts.title, 'the title');
    await page.keyboard.press('x');
    await waitForSpoken(page, screenTexts.introduction, 'the introduction');
    await page.keyboard.press('x');
    for (let sequence = 1; sequence <= 8; ++sequence) {
      await waitForSpoken(page, [...screenTexts.narration[sequence - 1], ...screenTexts.panel],
                          `narration ${sequence}`);
      await page.keyboard.press('n');
      await page.waitForFunction((n) => document.getElementById('screen')
        .getAttribute('aria-label').startsWith(`Sequence ${n} of 8, `), sequence);
      await page.keyboard.press('n');
    }
    await page.waitForFunction(() => /The book/.test(window.threebodyStatus.screenText));
    const credits = await spokenScreenText(page);
    assert.deepEqual(credits.slice(0, 6), screenTexts.credits);
    assert.deepEqual(credits.slice(-9), screenTexts.panel);
    assert.equal(await page.getAttribute('#screen-text', 'aria-live'), 'polite');

    await page.keyboard.press('Control+Pause');
    await page.waitForFunction(() => /Hit any key/.test(window.threebodyStatus.screenText));
    // "*Break*" is printed over the panel's row, whose rest stays on the screen beside it.
    const closing = await spokenScreenText(page);
    assert.ok(closing.at(-2).startsWith(screenTexts.closing[0]), closing.join(' | '));
    assert.equal(closing.at(-1), screenTexts.closing[1], 'the break texts come last');
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended');
    await page.context().close();
  });

  test('axe-core finds no WCAG 2.1 A or AA violation, on a desktop and on a phone',
       timeLimit, async () => {
    for (const [size, options] of [[undefined, {}], phone]) {
      const page = await shared.open('', size, options);
      const where = size ? 'phone' : 'desktop';
      assert.deepEqual(await axeViolations(page), [], `${where}: the title`);
      await page.keyboard.press('x');
      await page.keyboard.press('x');
      await waitForSpoken(page, [...screenTexts.narration[0], ...screenTexts.panel], 'page 1');
      assert.deepEqual(await axeViolations(page), [], `${where}: a narration page`);
      await page.keyboard.press('x');
      await waitForKind(page, 'run');
      assert.deepEqual(await axeViolations(page), [], `${where}: a run`);
      await page.click('#text');
      assert.deepEqual(await axeViolations(page), [], `${where}: the text shown`);
      await page.focus('#screen');
      // Each run is under way before its "n", as a reader sees it.
      for (let sequence = 1; sequence <= 8; ++sequence) {
        await page.waitForFunction((n) => document.getElementById('screen')
          .getAttribute('aria-label') === `Sequence ${n} of 8, running`, sequence);
        await page.keyboard.press('n');
        if (sequence < 8) {
          await page.waitForFunction((n) => document.getElementById('screen')
            .getAttribute('aria-label') === `Page ${n + 1} of 8`, sequence);
          await page.keyboard.press('n');
        }
      }
      await page.waitForFunction(() => /The book/.test(window.threebodyStatus.screenText));
      assert.deepEqual(await axeViolations(page), [], `${where}: the credits`);
      await page.context().close();
    }
  });

  test('the focus ring stands out 3:1 against the page, the buttons and the picture',
       timeLimit, async () => {
    const page = await shared.open();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Shift+Tab');
    for (const id of ['screen', 'pause', 'save']) {
      await page.focus(`#${id}`);
      // Focused from the keyboard, so that :focus-visible holds.
      if (id !== 'screen') {
        await page.keyboard.press('Shift+Tab');
        await page.keyboard.press('Tab');
      }
      assert.equal(await focused(page), id);
      const ring = await page.evaluate((which) => {
        const e = document.getElementById(which);
        const s = getComputedStyle(e);
        return { colour: s.outlineColor, style: s.outlineStyle, width: parseFloat(s.outlineWidth),
                 background: getComputedStyle(e).backgroundColor,
                 page: getComputedStyle(document.querySelector('main')).backgroundColor };
      }, id);
      assert.notEqual(ring.style, 'none', `${id}: a ring`);
      assert.ok(ring.width >= 2, `${id}: a ring at least 2 px wide: ${JSON.stringify(ring)}`);
      // Beside it: the page, the element's own background and the picture's light blue.
      for (const [name, beside] of [['the page', rgb(ring.page)],
                                    ['its background', rgb(ring.background)],
                                    ['light blue', [0x55, 0x55, 0xff]]]) {
        const ratio = contrast(rgb(ring.colour), beside);
        assert.ok(ratio >= 3, `${id}: ${ring.colour} against ${name}: ${ratio.toFixed(2)}:1`);
      }
    }
    await page.context().close();
  });

  test('every host key\'s default is prevented, whatever has the focus', timeLimit, async () => {
    const page = await shared.open();
    await page.evaluate(() => {
      window.keyDefaults = [];
      window.addEventListener('keydown', (e) => {
        if (!['Alt', 'Control', 'Shift', 'Meta'].includes(e.key))
          window.keyDefaults.push([e.key, e.altKey, e.ctrlKey, e.defaultPrevented]);
      });
    });
    page.on('filechooser', () => {});
    page.on('download', () => {});
    const hostKeys = ['Alt+p', 'Alt+p', 'Pause', 'Pause', 'Alt+Minus', 'Alt+Equal',
                      'Alt+NumpadSubtract', 'Alt+NumpadAdd', 'Alt+0', 'Alt+s', 'Alt+r', 'Alt+r',
                      'Alt+o', 'Alt+Enter', 'Alt+Enter'];
    for (const target of ['screen', 'save', 'text', 'body']) {
      if (target === 'body') await page.evaluate(() => document.activeElement.blur());
      else await page.focus(`#${target}`);
      await page.evaluate(() => { window.keyDefaults = []; });
      for (const key of hostKeys) await page.keyboard.press(key);
      const seen = await page.evaluate(() => window.keyDefaults);
      assert.equal(seen.length, hostKeys.length, `${target}: ${JSON.stringify(seen)}`);
      const notPrevented = seen.filter((k) => !k[3]);
      assert.deepEqual(notPrevented, [], `${target}: host keys the browser also acted on`);
    }
    assert.equal(screenKind(await readSurface(page)), 'title', 'a host key turned the title');
    // Ctrl+Pause from a button ends the program, the break texts first.
    await page.focus('#save');
    await page.evaluate(() => { window.keyDefaults = []; });
    await page.keyboard.press('Control+Pause');
    assert.deepEqual((await page.evaluate(() => window.keyDefaults)).map((k) => k[3]), [true]);
    await page.waitForFunction(() => /Hit any key/.test(window.threebodyStatus.screenText));
    await page.context().close();
  });

  test('on a phone: the N button pressed for a second goes one sequence, and in landscape ' +
       'the picture has the height', timeLimit, async () => {
    const page = await shared.open('', ...phone);
    assert.equal(await page.isVisible('#keys'), false, 'the keyboard help on a touch screen');
    for (const id of ['story', 'fullscreen', 'restart', 'text']) {
      const b = await page.locator(`#${id}`).boundingBox();
      assert.ok(b && b.width >= 44 && b.height >= 44, `${id}: ${JSON.stringify(b)}`);
    }
    await page.tap('#screen');
    await page.tap('#screen');
    await waitForSpoken(page, [...screenTexts.narration[0], ...screenTexts.panel], 'page 1');
    await page.tap('#screen');
    await page.waitForFunction(() => document.getElementById('screen').getAttribute('aria-label') ===
                               'Sequence 1 of 8, running');
    const cdp = await page.context().newCDPSession(page);
    const n = await page.locator('#key-n').boundingBox();
    const point = { x: n.x + n.width / 2, y: n.y + n.height / 2 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    // Held for a second, which is long enough for a key to repeat thirty times.
    const pressed = Date.now();
    await page.waitForFunction((until) => Date.now() >= until, pressed + 1000, { polling: 50 });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await letProgramRun(page, 5);
    await waitForSpoken(page, [...screenTexts.narration[1], ...screenTexts.panel],
                        'the second narration, and no further');
    assert.equal(await page.getAttribute('#screen', 'aria-label'), 'Page 2 of 8');

    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForFunction(() => document.getElementById('screen')
      .getBoundingClientRect().height >= 0.9 * 390);
    const box = await page.locator('#screen').boundingBox();
    assert.ok(box.height >= 0.9 * 390 && box.x + box.width <= 844,
              `the picture in landscape: ${JSON.stringify(box)}`);
    for (const id of ['pause', 'key-n']) {
      const b = await page.locator(`#${id}`).boundingBox();
      assert.ok(b.x >= box.x + box.width && b.y + b.height <= 390, `${id} beside the picture`);
    }
    await page.context().close();
  });

  test('a recording has its duration: a run and a still picture', timeLimit, async () => {
    const page = await shared.open();
    const record = async () => {
      const started = await page.evaluate(() => performance.now());
      await page.keyboard.press('Alt+r');
      await page.waitForFunction((from) => window.threebodyStatus.recording &&
                                 performance.now() - from >= 2000, started, { polling: 50 });
      const [download] = await Promise.all([page.waitForEvent('download'),
                                            page.keyboard.press('Alt+r')]);
      const stopped = await page.evaluate(() => performance.now());
      const file = path.join(scratch, download.suggestedFilename());
      await download.saveAs(file);
      const bytes = fs.readFileSync(file).toString('base64');
      const duration = await page.evaluate(async (data) => {
        const video = document.createElement('video');
        const blob = new Blob([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))],
                              { type: 'video/webm' });
        video.src = URL.createObjectURL(blob);
        await new Promise((resolve, reject) => {
          video.onloadedmetadata = resolve;
          video.onerror = () => reject(new Error('the video does not load'));
        });
        return video.duration;
      }, bytes);
      return { duration, recorded: (stopped - started) / 1000 };
    };
    // The title stands still: no frame comes after the first.
    const still = await record();
    assert.ok(Number.isFinite(still.duration) &&
              Math.abs(still.duration - still.recorded) <= 0.2 + 0.05,
              `a still picture: ${JSON.stringify(still)}`);
    for (const key of ['x', 'x', 'x']) await page.keyboard.press(key);
    await waitForKind(page, 'run');
    const run = await record();
    assert.ok(Number.isFinite(run.duration) && Math.abs(run.duration - run.recorded) <= 0.25,
              `a run: ${JSON.stringify(run)}`);
    await page.context().close();
  });

  test('the page rests while the program waits for a key', timeLimit, async () => {
    // A browser of its own, so that its renderers are this page's alone.
    const browser = await launchBrowser();
    try {
      const page = await openPage(browser, `${shared.origin}/`);
      await page.keyboard.press('x');
      await page.keyboard.press('x');
      await waitForSpoken(page, [...screenTexts.narration[0], ...screenTexts.panel], 'page 1');
      await page.waitForFunction(() => window.programRests());
      // Just after loading, the browser may still be compiling the program in the background;
      // that settles, while work per frame would not. Up to four stretches of 5 s, until one
      // holds both bounds.
      const figures = [];
      for (let i = 0; i < 4; ++i) {
        const f = await restFigure(browser, page, 5);
        figures.push(f);
        if (f.taskDuration_ms <= 25 && f.rendererShare <= 0.01) break;
      }
      const figure = figures.at(-1);
      const shown = JSON.stringify(figures);
      assert.ok(figure.taskDuration_ms <= 25, `task time over 5 s: ${shown}`);
      assert.ok(figure.rendererShare <= 0.01, `renderer CPU: ${shown}`);
      // And it wakes for the next key.
      await page.keyboard.press('x');
      await waitForKind(page, 'run');
    } finally {
      await browser.close();
    }
  });

  test('messages: an error is marked and stays until the next news, news passes in front of ' +
       'what stands, and the tab shows what stands', timeLimit, async () => {
    const page = await shared.open('?rate=fast');
    const title = 'The Three-Body Problem';
    const line = async () => page.evaluate(() => {
      const s = document.getElementById('status');
      const style = getComputedStyle(s);
      return { text: s.textContent, kind: s.dataset.kind, colour: style.color,
               marker: getComputedStyle(s, '::before').content,
               background: getComputedStyle(document.querySelector('main')).backgroundColor };
    });
    const waitForLine = (pattern) => page.waitForFunction((p) => new RegExp(p).test(
      document.getElementById('status').textContent), pattern.source, { timeout: 10000 });

    // A bad rate, like a bad start: an error, in words and in a colour of 4.5:1, and never in
    // the tab's title.
    let l = await line();
    assert.equal(l.text, 'rate "fast" is not a number of steps per second or "max"; keeping ' +
                         '2,000 steps a second');
    assert.equal(l.kind, 'error');
    assert.match(l.marker, /Error/);
    assert.ok(contrast(rgb(l.colour), rgb(l.background)) >= 4.5, JSON.stringify(l));
    assert.equal(await page.title(), title);
    // It stays while time passes: the page's news clock is past 5 seconds.
    await page.waitForFunction((from) => performance.now() > from + 5500,
                               await page.evaluate(() => performance.now()), { timeout: 10000 });
    assert.equal((await line()).kind, 'error', 'the error went by itself');

    // News takes its place, and passes: the pace, in the status line and the tab.
    await page.keyboard.press('Alt+Equal');
    await waitForLine(/^4,000 steps a second$/);
    assert.equal((await line()).kind, 'information');
    assert.equal(await page.title(), `${title} \u2014 4,000 steps a second`);
    await page.keyboard.press('Alt+0');
    await waitForLine(/^2,000 steps a second$/);
    await waitForLine(/^$/);
    assert.equal(await page.title(), title, 'the starting pace does not stand');

    // What stands: paused; news shows in front of it for a while, then it is back.
    await page.keyboard.press('Alt+p');
    await waitForLine(/^paused$/);
    assert.equal(await page.title(), `${title} \u2014 paused`);
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.keyboard.press('Alt+s')]);
    await waitForLine(new RegExp(`^saved ${download.suggestedFilename().replace('.', '\\.')}$`));
    assert.equal(await page.title(), `${title} \u2014 paused`, 'news in the title');
    await waitForLine(/^paused$/);

    // After the break the tab is the program's name alone.
    await page.keyboard.press('Control+Pause');
    await page.waitForFunction(() => /Hit any key/.test(window.threebodyStatus.screenText));
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended');
    assert.equal(await page.title(), title);
    await page.context().close();
  });
});
