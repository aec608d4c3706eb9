// The same checks of the page in Chromium, Firefox and WebKit, each through the driver of
// engines.mjs: the title as --render draws it, a walk to a run and through every screen with
// the text that assistive technology reads, the walk keys kept from the browser, the keyboard
// alone through the bar, the saved picture, a story through the chooser, the Keys dialog, the
// page in one file from a file:// address, and a recording (or, where the engine records
// nothing, the page saying so). Touch is Chromium's alone (page.test.mjs): only it emulates it.
//
// Build the page and the desktop program first (cmake --build --preset web, --preset
// release), then `npm ci && npm test` here; THREEBODY_ENGINES=firefox runs one engine.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { engineOrSkip, engineNames, scratchFolder, startEngine } from './engines.mjs';
import {
  bodyColours, census, checkFourByThree, count, decodePng, differingPixels, letProgramRun,
  readSurface, renderer, screenKind, screenTexts, serve, status, statusLine, timeLimit,
  viewport, waitForKind, waitForScreen, webRoot,
} from './screen.mjs';

const scratch = scratchFolder('engines');
const render = renderer(scratch);
let server = null;
let origin = '';
const onePage = path.join(scratch, 'one', 'threebody.html');
const story = path.join(scratch, 'short.toml');

before(async () => {
  for (const file of ['index.html', 'threebody.wasm', 'threebody.html']) {
    assert.ok(fs.existsSync(path.join(webRoot, file)), `no ${file} in ${webRoot}: build it ` +
              'with cmake --preset web && cmake --build --preset web');
  }
  fs.mkdirSync(path.dirname(onePage));
  fs.copyFileSync(path.join(webRoot, 'threebody.html'), onePage);
  fs.writeFileSync(story, 'intro = ["Our own"]\n[[sequence]]\nnarration = ["Only one"]\n' +
    'masses = [1, 1, 1]\npositions = [[-1, 0], [1, 0], [0, 0.5]]\n' +
    'velocities = [[0, 0.3], [0, -0.3], [0, 0]]\nstep = 0.001\nend = 100\n');
  server = await serve(webRoot);
  origin = `http://127.0.0.1:${server.address().port}`;
}, timeLimit);
after(() => {
  server?.close();
  // The engines' last processes may still be writing their caches as they end.
  fs.rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

const desktop = { width: 1400, height: 1000 };

// Waits until the status line matches.
async function waitForStatus(tab, pattern, what, timeout = 10000) {
  await tab.waitForFunction((source) => new RegExp(source).test(
    document.getElementById('status').textContent), pattern.source, { timeout })
    .catch(async () => assert.fail(`${tab.engine}: ${what}: the status line says ` +
                                   `"${await statusLine(tab)}"`));
}

// Waits until the text of the screen, as the engine's accessibility tree has it, is lines.
async function waitForSpoken(tab, lines, what) {
  const deadline = Date.now() + 10000;
  let spoken = [];
  while (Date.now() < deadline) {
    spoken = await tab.screenText();
    if (JSON.stringify(spoken) === JSON.stringify(lines)) return spoken;
    await tab.waitForTimeout(50);
  }
  assert.deepEqual(spoken, lines, `${tab.engine}: ${what}: the text of the screen`);
  return spoken;
}

// Waits until the canvas shows --render's picture of the screen exactly (or, without the
// desktop program, a screen of its kind).
async function waitForRendered(t, tab, screen, kind) {
  const expected = render(t, screen);
  if (!expected) return waitForKind(tab, kind, screen);
  return waitForScreen(tab, (s) => differingPixels(s, expected) === 0,
                       `${tab.engine}: ${screen} as --render draws it`);
}

const focused = (tab) => tab.evaluate(() => document.activeElement && document.activeElement.id);
const label = (tab) => tab.evaluate(() => document.getElementById('screen')
  .getAttribute('aria-label'));
const trail = async (tab) => count(census(await readSurface(tab), viewport), bodyColours);

async function waitForDownloads(tab, n, what) {
  const deadline = Date.now() + 15000;
  for (;;) {
    const files = await tab.downloads();
    if (files.length >= n) return files;
    assert.ok(Date.now() < deadline, `${tab.engine}: ${what}: ${files.length} downloads, ` +
                                     `status "${await statusLine(tab)}"`);
    await tab.waitForTimeout(100);
  }
}

// The MediaRecorder types the page may choose, in its order, and the file each makes.
const videoTypes = [['video/webm;codecs=vp9', 'webm'], ['video/webm;codecs=vp8', 'webm'],
                    ['video/mp4;codecs=avc1', 'mp4']];
const timestampName = (extension) => new RegExp(`^threebody-\\d{8}-\\d{6}\\.${extension}$`);

for (const name of engineNames) {
  describe(`the page in ${name}`, () => {
    let engine = null;
    const tabs = [];
    after(async () => {
      for (const tab of tabs) await tab.close().catch(() => {});
      await engine?.close();
    }, timeLimit);

    // A tab of the engine on the served page (query: what follows the "/") or on url, once
    // the title stands and the program waits for its first key; null without the engine.
    async function open(t, { query = '', url = `${origin}/${query}`, size = desktop } = {}) {
      if (!engineOrSkip(name, t)) return null;
      if (!engine) engine = await startEngine(name, scratch);
      // One tab at a time (WebKitWebDriver holds one session): what a failed test left open
      // is closed first.
      for (const left of tabs.splice(0)) await left.close().catch(() => {});
      const tab = await engine.open(url, size);
      tabs.push(tab);
      await tab.waitForFunction(() => window.threebodyStatus &&
        window.threebodyStatus.state === 'running' && window.threebodyStatus.waits >= 1 &&
        Boolean(window.Module && window.Module.threebodyWakeUp), null, { timeout: 30000 });
      // Whether the program rests, waiting for something from the page (as screen.mjs has it).
      await tab.evaluate(() => {
        window.programRests = () => Boolean(window.Module && window.Module.threebodyWakeUp);
      });
      return tab;
    }
    async function close(tab) {
      tabs.splice(tabs.indexOf(tab), 1);
      await tab.close();
    }

    test('the title as --render draws it, the focus on it, and the picture in view',
         timeLimit, async (t) => {
      const tab = await open(t);
      if (!tab) return;
      await waitForRendered(t, tab, 'title', 'title');
      assert.equal(await focused(tab), 'screen', 'the picture has the keyboard focus');
      await waitForSpoken(tab, screenTexts.title, 'the title');
      assert.deepEqual(tab.messages.filter((m) => /error/i.test(m)), []);
      // Kept in memory: WebKit, which has no desynchronized canvas, otherwise uploads a
      // texture for each put, at twice the cost (docs/figures.md).
      assert.equal(await tab.evaluate(() => document.getElementById('screen').getContext('2d')
        .getContextAttributes().willReadFrequently), true, `${name}: the canvas is in memory`);
      await close(tab);
      // A window lower than the page: the picture is brought into view on load.
      const low = await open(t, { size: { width: 900, height: 480 } });
      const box = await low.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, height: r.height, window: window.innerHeight };
      });
      assert.ok(box.top >= -1 && box.bottom <= box.window + 1,
                `${name}: the picture in view in a window 480 high: ${JSON.stringify(box)}`);
      await close(low);
    });

    test('a walk to a run with c, n, Pause and the pace keys, and the text of every screen',
         timeLimit, async (t) => {
      // Slow enough that the first run (17,000 steps) lasts through what is done in it.
      const tab = await open(t, { query: '?rate=500' });
      if (!tab) return;
      await tab.press('x');
      await waitForSpoken(tab, screenTexts.introduction, 'the introduction');
      await tab.press('x');
      await waitForSpoken(tab, [...screenTexts.narration[0], ...screenTexts.panel], 'page 1');
      await tab.press('c');
      await letProgramRun(tab, 10);
      assert.equal(screenKind(await readSurface(tab)), 'page', '"c" turned a narration page');
      await tab.press('x');
      await waitForKind(tab, 'run', 'the first run');
      assert.equal(await label(tab), 'Sequence 1 of 8, running');
      const before = await status(tab);
      await tab.waitForFunction((n) => window.threebodyStatus.polls > n + 1000, before.polls);
      const grown = await trail(tab);
      await tab.press('c');
      await waitForScreen(tab, (s) => count(census(s, viewport), bodyColours) < grown / 2,
                          `${name}: "c" wiping a trail of ${grown} pixels`);

      // Pause holds the program and the picture; again goes on.
      await tab.press('Pause');
      await waitForStatus(tab, /^paused$/, 'Pause');
      await tab.waitForFunction(() => window.programRests());
      const held = await readSurface(tab);
      const polls = (await status(tab)).polls;
      // Nothing may change while paused: a wait to show that nothing does.
      await tab.waitForTimeout(600);
      assert.equal(differingPixels(held, await readSurface(tab)), 0, 'the picture moved');
      assert.equal((await status(tab)).polls, polls, 'the program polled while paused');
      await tab.press('Pause');
      await tab.waitForFunction((n) => window.threebodyStatus.polls > n + 100, polls)
        .catch(async (e) => assert.fail(`${name}: the second Pause: ${e.message}; status ` +
                                        JSON.stringify(await status(tab))));

      for (const [key, text] of [['Alt+Equal', '1,000'], ['Alt+Minus', '500'],
                                 ['Alt+NumpadSubtract', '250'], ['Alt+NumpadAdd', '500'],
                                 ['Alt+Minus', '250'], ['Alt+0', '500']]) {
        await tab.press(key);
        await waitForStatus(tab, new RegExp(`^${text} steps a second$`), key);
        assert.equal(await tab.textContent('#pace'), `${text} steps a second`, key);
      }
      assert.equal(screenKind(await readSurface(tab)), 'run', 'a host key ended the run');

      // "n" ends each run and starts the next; every page's text, then the credits'.
      for (let sequence = 1; sequence <= 8; ++sequence) {
        if (sequence > 1) {
          await tab.press('n');
          await tab.waitForFunction((k) => document.getElementById('screen')
            .getAttribute('aria-label') === `Sequence ${k} of 8, running`, sequence);
        }
        await tab.press('n');
        if (sequence < 8) {
          await waitForSpoken(tab, [...screenTexts.narration[sequence], ...screenTexts.panel],
                              `page ${sequence + 1}`);
        }
      }
      await tab.waitForFunction(() => /The book/.test(window.threebodyStatus.screenText));
      const credits = await tab.screenText();
      assert.deepEqual(credits.slice(0, 6), screenTexts.credits, 'the credits');
      await tab.press('Control+Pause');
      await tab.waitForFunction(() => /Hit any key/.test(window.threebodyStatus.screenText) &&
                                      Boolean(window.Module.threebodyWakeUp));
      const closing = await tab.screenText();
      assert.equal(closing.at(-1), screenTexts.closing[1], 'the break texts come last');
      await tab.press('x');
      await tab.waitForFunction(() => window.threebodyStatus.state === 'ended');
      assert.equal((await status(tab)).exitStatus, 0);
      await close(tab);
    });

    test('Alt+Left, Alt+Right and Alt+Up walk with the browser\'s own acts prevented; a held ' +
         'run\'s end as --render draws it', timeLimit, async (t) => {
      const tab = await open(t, { query: '?start=5' });
      if (!tab) return;
      await waitForRendered(t, tab, 'page5', 'page');
      const address = await tab.evaluate(() => location.href);
      await tab.evaluate(() => {
        window.prevented = [];
        window.addEventListener('keydown', (e) => {
          if (e.key !== 'Alt') window.prevented.push([e.key, e.defaultPrevented]);
        });
      });
      await tab.press('Alt+ArrowLeft');
      await waitForRendered(t, tab, 'page4', 'page');
      await tab.press('Alt+ArrowRight');
      await waitForRendered(t, tab, 'page5', 'page');
      await tab.press('Alt+ArrowUp');
      await waitForRendered(t, tab, 'title', 'title');
      assert.deepEqual(await tab.evaluate(() => window.prevented),
                       [['ArrowLeft', true], ['ArrowRight', true], ['ArrowUp', true]],
                       'the walk keys\' defaults');
      assert.equal(await tab.evaluate(() => location.href), address, 'the browser went back');
      await close(tab);

      const held = await open(t, { query: '?hold=1&rate=max&start=1' });
      await held.press('x');
      await waitForStatus(held, /^run 1 ended; Pause goes on$/, 'the held end');
      await waitForRendered(t, held, 'run1', 'run');
      await close(held);
    });

    test('Tab into the bar, the arrows through it; Enter and Space work the buttons, and the ' +
         'program sees neither',
         timeLimit, async (t) => {
      const tab = await open(t);
      if (!tab) return;
      await tab.press('x');
      await tab.press('x');
      await waitForSpoken(tab, [...screenTexts.narration[0], ...screenTexts.panel], 'page 1');
      const order = ['pause', 'slower', 'faster', 'save', 'record', 'story', 'text',
                     'fullscreen', 'restart', 'previous', 'next', 'hold', 'keys-button'];
      const enabled = await tab.evaluate((ids) => ids.filter((id) =>
        !document.getElementById(id).disabled), order);
      // The bar is a toolbar: Tab comes into it, and the arrows go from button to button.
      await tab.press('Tab');
      assert.equal(await focused(tab), enabled[0], `${name}: Tab to ${enabled[0]}`);
      for (const id of enabled.slice(1)) {
        await tab.press('ArrowRight');
        assert.equal(await focused(tab), id, `${name}: ArrowRight to ${id}`);
      }
      for (const id of [...enabled].reverse().slice(1)) {
        await tab.press('ArrowLeft');
        assert.equal(await focused(tab), id, `${name}: ArrowLeft to ${id}`);
      }
      await tab.press('Shift+Tab');
      assert.equal(await focused(tab), 'screen', 'Shift+Tab back to the picture');

      await tab.press('Tab');
      await tab.press('Enter');
      await waitForStatus(tab, /^paused$/, 'Enter on Pause');
      await tab.press('Space');
      await waitForStatus(tab, /^$/, 'Space on Pause');
      await tab.press('ArrowRight');
      await tab.press('Space');
      await waitForStatus(tab, /^1,000 steps a second$/, 'Space on Slower');
      await tab.press('ArrowRight');
      await tab.press('Enter');
      await waitForStatus(tab, /^2,000 steps a second$/, 'Enter on Faster');
      for (let i = enabled.indexOf('faster'); i < enabled.indexOf('text'); ++i) {
        await tab.press('ArrowRight');
      }
      assert.equal(await focused(tab), 'text');
      await tab.press('Space');
      await tab.waitForFunction(() => document.getElementById('text')
        .getAttribute('aria-pressed') === 'true');
      assert.equal(await focused(tab), 'text', 'the Text button keeps the focus');
      // The download last: Firefox's downloads panel then takes the keyboard.
      for (let i = enabled.indexOf('text'); i > enabled.indexOf('save'); --i) {
        await tab.press('ArrowLeft');
      }
      assert.equal(await focused(tab), 'save');
      await tab.press('Enter');
      const [picture] = await waitForDownloads(tab, 1, 'Enter on Save picture');
      assert.match(picture.name, timestampName('png'));
      await letProgramRun(tab, 10);
      assert.equal(screenKind(await readSurface(tab)), 'page', 'a key on a button turned a page');
      await close(tab);
    });

    test('Alt+S downloads the picture at 4:3, 1,280 x 960, and the keys stay the page\'s',
         timeLimit, async (t) => {
      const tab = await open(t);
      if (!tab) return;
      const title = await readSurface(tab);
      await tab.press('Alt+s');
      const [saved] = await waitForDownloads(tab, 1, 'Alt+S');
      assert.match(saved.name, timestampName('png'));
      await waitForStatus(tab, new RegExp(`^saved ${saved.name.replace(/\./g, '\\.')}$`),
                          'the saved picture\'s name');
      checkFourByThree(decodePng(saved.bytes), title);
      assert.equal(screenKind(await readSurface(tab)), 'title', 'Alt+S turned the title');
      // Firefox's downloads panel takes the keyboard: the page says so, and the click on the
      // picture that gives the keys back turns no page.
      if (name === 'firefox') {
        await tab.waitForFunction(() => !document.hasFocus(), null, { timeout: 10000 })
          .catch(() => assert.fail('firefox: its downloads panel no longer takes the keyboard'));
      }
      if (!(await tab.evaluate(() => document.hasFocus()))) {
        t.diagnostic(`${name}: the download took the keyboard from the page`);
        await waitForStatus(tab, /^the keys went to the browser; click the picture to go on$/,
                            'the keys elsewhere', 20000);
        await tab.click('#screen');
        await waitForStatus(tab, /^$/, 'the keys back');
        await letProgramRun(tab, 10);
        assert.equal(screenKind(await readSurface(tab)), 'title',
                     `${name}: the click that gave the keys back turned the title`);
      }
      await tab.press('x');
      await waitForSpoken(tab, screenTexts.introduction, 'a key after the download');
      await close(tab);
    });

    test('a story through the chooser: Alt+O asks for a file, and the story shows',
         timeLimit, async (t) => {
      const tab = await open(t);
      if (!tab) return;
      // The chooser is the browser's own window; that the page asked for it is seen in the
      // page, and the file is then given to the input as the chooser would.
      await tab.evaluate(() => {
        window.chooserAsked = 0;
        const input = document.getElementById('story-file');
        input.addEventListener('click', (e) => {
          window.chooserAsked += 1;
          e.preventDefault();
        });
      });
      await tab.press('Alt+o');
      await tab.waitForFunction(() => window.chooserAsked === 1);
      await tab.chooseFile('#story-file', story);
      await waitForStatus(tab, /^short\.toml: 1 sequence, shown from the title/, 'the story');
      assert.equal(await tab.textContent('#story'), 'Story: short.toml');
      assert.equal(await focused(tab), 'screen', 'the picture has the focus after the story');
      await tab.press('x');
      await waitForSpoken(tab, ['Our own'], 'the story\'s introduction');
      await tab.press('x');
      await waitForSpoken(tab, ['Only one', ...screenTexts.panel], 'the story\'s page');
      await close(tab);
    });

    test('the Keys dialog takes the focus and gives it back; Esc and Alt+K close it',
         timeLimit, async (t) => {
      const tab = await open(t, { query: '?start=1' });
      if (!tab) return;
      await waitForKind(tab, 'page', 'page 1');
      await tab.evaluate(() => {
        document.getElementById('keys-button').focus();
        // Counted after the page's own listener, which gives the focus back.
        window.keysClosed = 0;
        document.getElementById('keys-dialog').addEventListener('close', () => {
          window.keysClosed += 1;
        });
      });
      await tab.press('Enter');
      await tab.waitForFunction(() => document.getElementById('keys-dialog').open);
      assert.equal(await focused(tab), 'keys-close');
      // The page's close listener, which gives the focus back, runs a task after the close.
      await tab.press('Escape');
      await tab.waitForFunction(() => window.keysClosed === 1 &&
                                      document.activeElement.id === 'keys-button')
        .catch(async () => assert.fail(`${name}: after Esc the focus is on ${await focused(tab)}`));
      await tab.evaluate(() => document.getElementById('screen').focus());
      await tab.press('Alt+k');
      await tab.waitForFunction(() => document.getElementById('keys-dialog').open);
      await tab.press('Alt+k');
      await tab.waitForFunction(() => window.keysClosed === 2 &&
                                      document.activeElement.id === 'screen')
        .catch(async () => assert.fail(`${name}: after Alt+K the focus is on ${await focused(tab)}`));
      assert.equal(screenKind(await readSurface(tab)), 'page', 'the dialog turned the page');
      await close(tab);
    });

    test('the page in one file from a file:// address: the title, a walk and a run',
         timeLimit, async (t) => {
      const tab = await open(t, { url: pathToFileURL(onePage).href });
      if (!tab) return;
      assert.equal(await tab.evaluate(() => location.protocol), 'file:');
      await waitForRendered(t, tab, 'title', 'title');
      assert.equal(await statusLine(tab), '', 'a message on a page that runs');
      await tab.press('x');
      await tab.press('x');
      await waitForSpoken(tab, [...screenTexts.narration[0], ...screenTexts.panel], 'page 1');
      await tab.press('x');
      await waitForKind(tab, 'run', 'the first run');
      await tab.press('n');
      await waitForSpoken(tab, [...screenTexts.narration[1], ...screenTexts.panel], 'page 2');
      await close(tab);
    });

    test('Alt+R records a run in the first type the engine records, or says that it cannot',
         timeLimit, async (t) => {
      const tab = await open(t);
      if (!tab) return;
      const supported = await tab.evaluate((types) => types.filter(([type]) =>
        typeof MediaRecorder === 'function' && MediaRecorder.isTypeSupported(type)), videoTypes);
      for (const key of ['x', 'x', 'x']) await tab.press(key);
      await waitForKind(tab, 'run', 'the first run');
      if (supported.length === 0) {
        t.diagnostic(`${name}: its MediaRecorder records none of ` +
                     `${videoTypes.map(([type]) => type).join(', ')}: checked that the page ` +
                     'says so and offers no recording');
        const button = await tab.evaluate(() => {
          const b = document.getElementById('record');
          return { disabled: b.disabled, title: b.title };
        });
        assert.ok(button.disabled, `${name}: Record is disabled: ${JSON.stringify(button)}`);
        assert.match(button.title, /cannot record video/);
        await tab.press('Alt+r');
        await waitForStatus(tab, /^this browser cannot record video; threebody --record makes a GIF$/,
                            'Alt+R where nothing records');
        assert.equal(await tab.evaluate(() => document.getElementById('status').dataset.kind),
                     'information', 'not an error');
        await letProgramRun(tab, 10);
        assert.deepEqual(await tab.downloads(), [], 'a download where nothing records');
        await close(tab);
        return;
      }
      const [type, extension] = supported[0];
      const started = await tab.evaluate(() => performance.now());
      await tab.press('Alt+r');
      await waitForStatus(tab, /^\u25cf recording 0:0[0-2]$/, 'the recording starts');
      await waitForStatus(tab, /^\u25cf recording 0:02$/, 'the recording\'s clock');
      await tab.press('Alt+r');
      const recorded = ((await tab.evaluate(() => performance.now())) - started) / 1000;
      const [video] = await waitForDownloads(tab, 1, `Alt+R again (${type})`);
      assert.match(video.name, timestampName(extension), `${name} records ${type}`);
      if (extension === 'webm') {
        assert.deepEqual([...video.bytes.subarray(0, 4)], [0x1a, 0x45, 0xdf, 0xa3], 'EBML');
      } else {
        assert.equal(video.bytes.subarray(4, 8).toString('latin1'), 'ftyp', 'an MP4 file');
      }
      assert.ok(video.bytes.length > 2000, `a recording of seconds: ${video.bytes.length}`);
      // The engine's own reading of the file: a duration, near the time recorded, so that its
      // players can seek.
      const duration = await tab.evaluate(async ([data, blobType]) => {
        const v = document.createElement('video');
        v.src = URL.createObjectURL(new Blob(
          [Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], { type: blobType }));
        await new Promise((resolve, reject) => {
          v.onloadedmetadata = resolve;
          v.onerror = () => reject(new Error('the video does not load'));
        });
        return v.duration;
      }, [video.bytes.toString('base64'), `video/${extension}`]);
      assert.ok(Number.isFinite(duration) && Math.abs(duration - recorded) <= 0.5,
                `${name}: ${duration} s long for ${recorded} s recorded`);
      assert.equal(screenKind(await readSurface(tab)), 'run', 'Alt+R reached the program');
      await close(tab);
    });
  });
}
