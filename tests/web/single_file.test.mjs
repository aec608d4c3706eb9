// The page in one file: threebody.html, copied alone into a folder of its own and opened from
// a file:// address, shows the same title as the served page, runs, reaches the credits and
// ends, takes a story from the story button, and asks for nothing but itself.
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { usePage } from './fixture.mjs';

import {
  cells, census, count, differingPixels, learnGlyphs, openPage, panel, readRow,
  readSurface, status, statusLine, timeLimit, waitForKind, waitForScreen, walkWithN,
  webRoot,
} from './screen.mjs';

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'threebody-one-file-test-'));
const onePage = path.join(scratch, 'threebody.html');
const pageUrl = pathToFileURL(onePage).href;

const shared = usePage({ files: ['index.html', 'threebody.wasm', 'threebody.html'] });
before(() => fs.copyFileSync(path.join(webRoot, 'threebody.html'), onePage));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// What a page opened from the file asked for besides itself (with any query) and data:
// addresses.
const fetched = (page) =>
  page.requests.filter((u) => u.split('?')[0] !== pageUrl && !u.startsWith('data:'));

describe('the page in one file', () => {
  test('from a file:// address: the served page\'s title, a run, the credits and the end, ' +
       'and nothing fetched', timeLimit, async () => {
    const served = await shared.open();
    const servedTitle = await readSurface(served);
    await served.context().close();

    const page = await openPage(shared.browser, pageUrl);
    assert.equal(await page.evaluate(() => location.protocol), 'file:');
    const title = await readSurface(page);
    assert.equal(differingPixels(title, servedTitle), 0, 'the served page\'s title screen');
    assert.equal(await statusLine(page), '', 'a message on a page that runs');
    const shown = await page.evaluate(() => window.statusLines);
    assert.ok(shown.every((text) => !/server|could not/.test(text)), shown.join(' | '));

    await page.keyboard.press('x');
    await waitForScreen(page, (s) => count(census(s, cells(10, 30, 62)), [7]) > 50 &&
                                     count(census(s, cells(6, 30, 46)), [14]) === 0,
                        'the introduction');
    await page.keyboard.press('x');
    await waitForScreen(page, (s) => count(census(s, panel), [7]) > 200, 'the first page');
    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'the first run');
    const a = await status(page);
    await page.waitForFunction((n) => window.threebodyStatus.polls > n + 500, a.polls);
    await walkWithN(page);
    await waitForKind(page, 'credits', 'the credits');
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended');
    assert.equal((await status(page)).exitStatus, 0);
    assert.match(await statusLine(page), /ended/);

    assert.deepEqual(page.requests.filter((u) => !/^(file|data):/.test(u)), [],
                     'only file: and data: addresses');
    assert.deepEqual(fetched(page), [], 'asked for files besides itself');
    assert.deepEqual(page.messages.filter((m) => /error/i.test(m)), []);
    await page.context().close();
  });

  test('from a file:// address: a story from the story button, and ?story= refused with a ' +
       'reason', timeLimit, async () => {
    const page = await openPage(shared.browser, `${pageUrl}?story=two.toml`);
    const glyphs = learnGlyphs(await readSurface(page));
    assert.match(await statusLine(page), /^\?story=two\.toml: a page opened from a file/);

    await page.setInputFiles('#story-file', {
      name: 'one.toml', mimeType: 'application/toml',
      buffer: Buffer.from('[[sequence]]\nnarration = ["Story one: Pythagoras"]\n' +
                          'masses = [3, 4, 5]\npositions = [[1, 3], [-2, -1], [1, -1]]\n' +
                          'velocities = [[0, 0], [0, 0], [0, 0]]\nstep = 0.001\nend = 1\n'),
    });
    await page.waitForFunction(
      () => /^one\.toml: 1 sequence,/.test(document.getElementById('status').textContent));
    await page.keyboard.press('x');
    await waitForKind(page, 'page', 'the introduction');
    await page.keyboard.press('x');
    const first = await waitForScreen(page, (s) => count(census(s, panel), [7]) > 200,
                                      'the story\'s page');
    assert.equal(readRow(first, glyphs, 10, 30, 36), 'Story one: Pythagoras');
    assert.deepEqual(fetched(page), [], 'asked for files besides itself');
    await page.context().close();
  });

  test('index.html opened from a file says to open threebody.html, and throws nothing',
       timeLimit, async () => {
    const context = await shared.browser.newContext();
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.goto(pathToFileURL(path.join(webRoot, 'index.html')).href);
    await page.waitForFunction(() => window.threebodyStatus.state === 'failed');
    assert.match(await page.textContent('#status'), /open threebody\.html/);
    assert.equal(await page.getAttribute('#status', 'data-kind'), 'error');
    // Whatever the browser may still do with the program's script, nothing is thrown.
    await page.evaluate(() => new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.deepEqual(errors, []);
    await context.close();
  });
});
