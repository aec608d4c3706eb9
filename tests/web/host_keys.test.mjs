// The host keys on the page against the program's one table of them: the walk through the host
// keys that the window runs too (tests/support/host_key_walk.json), each page button held to an
// action of the table, the rule for held keys, and a script that holds none of the numbers.
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { usePage } from './fixture.mjs';
import {
  differingPixels, readSurface, renderer, screenKind, status, statusLine,
  timeLimit, waitForKind, waitForScreen, webRoot,
} from './screen.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const walk = JSON.parse(fs.readFileSync(path.join(here, '../support/host_key_walk.json'), 'utf8'));
const dash = ' \u2014 ';
const newsSeconds = 5;

// The page's chord for each action, as Playwright names the keys.
const chords = {
  pause: 'Pause', slower: 'Alt+Minus', faster: 'Alt+Equal', startingPace: 'Alt+Digit0',
  hold: 'Alt+KeyH', back: 'Alt+ArrowLeft', forward: 'Alt+ArrowRight', toTitle: 'Alt+ArrowUp',
  step: 'Alt+Period', readout: 'Alt+KeyI', keyPanel: 'Alt+KeyK',
  describe: 'Alt+KeyW', sound: 'Alt+KeyA',
};
const typed = { ' ': 'Space' };

// The buttons of the page and the action each does, from the page's documentation: the bar's
// Pause, Slower, Faster, Save picture, Record, Story…, Full screen, Previous, Next, Hold ends
// and Keys, and Describe and Sound. The others (Text, Start again, C, N) are no host key.
const buttonActions = {
  pause: 'pause', slower: 'slower', faster: 'faster', save: 'savePicture', record: 'record',
  story: 'openStory', fullscreen: 'fullScreen', previous: 'back', next: 'forward',
  hold: 'hold', 'keys-button': 'keyPanel', describe: 'describe', sound: 'sound',
};
const notHostKeys = ['text', 'restart', 'key-c', 'key-n'];

// A message of the walk as a pattern, '*' standing for any run of characters.
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const pattern = (text) => '^' + text.split('*').map(escape).join('.*') + '$';

// The status line has room for one message: the news while it lasts, else what stands.
const lineOf = (message) => (message.includes(dash) ? message.split(dash)[0] : message);

// Where the read-out in a message says the walk stands, as --render names screens.
function screenNamed(message) {
  let m = /(?:^|; | \u2014 )(title|introduction|credits) \u00b7 /.exec(message);
  if (m) return m[1] === 'introduction' ? 'intro' : m[1];
  m = /sequence (\d+) of \d+ \u00b7/.exec(message);
  if (!m) return null;
  return /run (\d+) ended; Pause goes on/.test(message) ? `run${m[1]}` : `page${m[1]}`;
}

let scratch;
before(() => { scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'threebody-host-keys-')); });
after(() => { if (scratch) fs.rmSync(scratch, { recursive: true, force: true }); });

// The desktop program's picture of a screen, or null without it; made in the scratch folder
// once it exists.
let rendered = null;
const render = (t, screen) => (rendered ??= renderer(scratch))(t, screen);

const kindOf = (screen) => (/^page\d/.test(screen) ? 'page' : /^run\d/.test(screen) ? 'run'
  : screen);

async function waitForMessage(page, message, what, timeout = 10000) {
  await page.waitForFunction((p) => new RegExp(p).test(window.threebodyStatus.message),
                             pattern(message), { timeout })
    .catch(async () => assert.fail(`${what}: ${JSON.stringify(message)}, not ` +
                                   JSON.stringify((await status(page)).message)));
}

describe('the host keys on the page, as the program\'s table has them', () => {
  const shared = usePage();

  test('the walk through the host keys gives the window\'s screens and messages', timeLimit,
       async (t) => {
    const { start, steps } = walk;
    const page = await shared.open(`?rate=${start.rate}${start.hold ? '&hold=1' : ''}`);
    await waitForKind(page, 'title', 'the title');
    assert.equal((await status(page)).message, '', 'the title screen\'s plain message');
    for (const [index, step] of steps.entries()) {
      const what = `step ${index + 1} (${step.press || JSON.stringify(step.type)})`;
      const sent = Date.now();
      await page.keyboard.press(step.press ? chords[step.press] : typed[step.type]);
      await waitForMessage(page, step.message, what);
      const seen = Date.now();
      const shown = await status(page);
      // The status line shows the message's news, or what stands.
      assert.match(await statusLine(page), new RegExp(pattern(lineOf(step.message))),
                   `${what}: the status line`);
      if (step.screen) {
        assert.equal(screenNamed(shown.message), step.screen, `${what}: ${shown.message}`);
        const expected = render(t, step.screen);
        if (expected) {
          await waitForScreen(page, (s) => differingPixels(s, expected) === 0,
                              `${what}: ${step.screen} as --render`);
        } else {
          await waitForScreen(page, (s) => screenKind(s) === kindOf(step.screen),
                              `${what}: ${step.screen}`);
        }
      }
      if (step.news_over) {
        // News shows for five seconds; a second more for a busy machine.
        await waitForMessage(page, step.news_over, `${what} once the news is over`,
                             (newsSeconds + 1.5) * 1000);
        const ended = Date.now();
        assert.ok(ended - sent >= newsSeconds * 1000 - 20,
                  `${what}: the news lasted ${ended - sent} ms, not 5 s`);
        assert.ok(ended - seen <= (newsSeconds + 1.5) * 1000,
                  `${what}: the news stayed ${ended - seen} ms, not 5 s`);
        assert.match(await statusLine(page), new RegExp(pattern(step.news_over)));
      }
    }
    assert.equal((await status(page)).state, 'running', 'the walk never ends the program');
    await page.context().close();
  });

  test('every button of the bar that a key has is that key\'s action in the program\'s table',
       timeLimit, async () => {
    const page = await shared.open('?start=1');
    await waitForKind(page, 'page', 'page 1');
    const table = await page.evaluate(() => Module.threebodyHostKeys());
    const byName = new Map(table.map((k) => [k.name, k]));
    const buttons = await page.evaluate(() => Array.from(
      document.querySelectorAll('#controls button'),
      (b) => ({ id: b.id, action: b.dataset.hostKey, shortcuts: b.getAttribute('aria-keyshortcuts'),
                title: b.title })));
    assert.deepEqual(buttons.map((b) => b.id).sort(),
                     [...Object.keys(buttonActions), ...notHostKeys].sort());
    for (const b of buttons) {
      if (notHostKeys.includes(b.id)) {
        assert.equal(b.action, undefined, `${b.id} is no host key`);
        continue;
      }
      assert.equal(b.action, buttonActions[b.id], `the ${b.id} button's action`);
      const key = byName.get(b.action);
      assert.ok(key, `${b.action} is in the table`);
      assert.ok(b.title.endsWith(`(${key.keys})`), `${b.id}'s keys in words: ${b.title}`);
      assert.ok(b.shortcuts, `${b.id} names its keys`);
    }
    // The Keys dialog lists every host key the table has, in its order.
    const rows = await page.evaluate(() => Array.from(
      document.querySelectorAll('#keys-rows tr'),
      (r) => [r.dataset.hostKey, r.cells[0].textContent]));
    assert.deepEqual(rows, table.map((k) => [k.name, k.keys]));

    // A click sends the number that the table gives the button's action.
    await page.evaluate(() => {
      window.sent = [];
      // The module binds its export at the first call, which does nothing for number 0.
      Module._threebodyHostKey(0);
      const send = Module._threebodyHostKey;
      Module._threebodyHostKey = (n) => { window.sent.push(n); send(n); };
    });
    const quiet = ['pause', 'pause', 'slower', 'faster', 'hold', 'hold', 'next', 'previous'];
    for (const id of quiet) await page.click(`#${id}`);
    assert.deepEqual(await page.evaluate(() => window.sent),
                     quiet.map((id) => byName.get(buttonActions[id]).number));
    await waitForKind(page, 'page', 'page 1 after Next and Previous');
    await page.context().close();
  });

  test('held down, the pace keys and the step act again; every other host key acts once',
       timeLimit, async () => {
    const page = await shared.open('?start=1');
    await waitForKind(page, 'page', 'page 1');
    // The keyboard repeats a held key: the first press, then two repeats.
    const hold = async (key) => {
      await page.keyboard.down('Alt');
      for (let i = 0; i < 3; ++i) await page.keyboard.down(key);
      await page.keyboard.up(key);
      await page.keyboard.up('Alt');
    };
    await hold('Equal');
    await page.waitForFunction(() => window.threebodyStatus.pace === '16,000 steps a second');
    await hold('Minus');
    await page.waitForFunction(() => window.threebodyStatus.pace === '2,000 steps a second');
    // Alt+H held turns the hold on once, not on, off and on again: its news says so once.
    await page.evaluate(() => { window.statusLines.length = 0; });
    await hold('KeyH');
    await page.waitForFunction(() => document.getElementById('hold')
      .getAttribute('aria-pressed') === 'true');
    // Nothing more comes of the repeats: a sleep only to show that nothing changes.
    await page.waitForTimeout(300);
    assert.deepEqual((await page.evaluate(() => window.statusLines)).filter((l) => l),
                     ['holding each run\'s end']);
    await page.keyboard.press('Alt+KeyH');

    // Paused in run 1: the step key held is three presses' steps, ceil(2,000 / 60) each.
    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'run 1');
    for (let i = 0; i < 3; ++i) await page.keyboard.down('Pause');
    await page.keyboard.up('Pause');
    await page.waitForFunction(() => window.threebodyStatus.paused && programRests());
    await page.waitForTimeout(300);  // a sleep only to show that the pause holds
    assert.equal((await status(page)).paused, true, 'Pause held pauses once');
    const before = (await status(page)).polls;
    await hold('Period');
    await page.waitForFunction((p) => window.threebodyStatus.polls >= p + 3 * 34 && programRests(),
                               before);
    await page.waitForTimeout(300);  // a sleep only to show that no more steps come
    assert.equal((await status(page)).polls - before, 3 * 34, 'three presses\' steps');
    await page.context().close();
  });

  test('the page\'s script holds no host key number', timeLimit, () => {
    const sources = path.join(here, '../../hosts/web/page');
    const table = ['pause', 'slower', 'faster', 'startingPace', 'savePicture', 'record',
                   'openStory', 'fullScreen', 'hold', 'back', 'forward', 'toTitle', 'step',
                   'readout', 'keyPanel', 'describe', 'sound'];
    for (const file of [...fs.readdirSync(sources).map((f) => path.join(sources, f)),
                        path.join(webRoot, 'page.js')]) {
      const text = fs.readFileSync(file, 'utf8');
      for (const name of table) {
        assert.doesNotMatch(text, new RegExp(`\\b${name}\\s*:\\s*\\d`), `${file}: ${name}`);
      }
      assert.doesNotMatch(text, /_threebodyHostKey\)?\(\s*\d/, `${file}: a number sent`);
    }
  });
});
