// Stories on the web page: one chosen with the story button restarts the demonstration from
// the title with the story's pages and runs, one with a fault leaves a one-line message with
// its line and column in the status line and the demonstration going on, and ?story= fetches
// one from the page's own folder and nowhere else. The page's text is read back with the
// glyphs of the title screen; where the desktop program is built, the page's pictures are also
// held to its --render pictures of the same story, pixel for pixel, and its messages to the
// command line's.
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here. THREEBODY_DESKTOP names the desktop program (by default
// build/release/app/threebody).

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';

import { usePage } from './fixture.mjs';

import {
  census, count, desktopProgram, differingPixels, learnGlyphs, letProgramRun, panel,
  readIndexedPng, readRow, readSurface, status, statusLine, timeLimit, waitForKind,
  waitForScreen,
} from './screen.mjs';

// Two sequences, short enough to end by themselves: 1,501 and 1,001 steps at 2,000 a second.
// Their words use only characters of the title screen, whose glyphs read the page.
const twoSequences = `# Two sequences of our own.
intro = [
  "Three bodies of our own",
  "Pythagoras first",
]

[[sequence]]
narration = [
  "Story one: Pythagoras",
  "at rest",
]
masses = [3, 4, 5]
positions = [[1, 3], [-2, -1], [1, -1]]
velocities = [[0, 0], [0, 0], [0, 0]]
step = 0.001
end = 1.5
window = 3.5

[[sequence]]
narration = ["Story two: the bodies part"]
first_row = 6
masses = [1, 1, 1]
positions = [[-1, 0], [1, 0], [0, 0.5]]
velocities = [[0, 0.3], [0, -0.3], [0, 0]]
step = 0.001
end = 1
`;
const storyPages = {
  intro: [[10, 'Three bodies of our own'], [11, 'Pythagoras first']],
  page1: [[10, 'Story one: Pythagoras'], [11, 'at rest']],
  page2: [[6, 'Story two: the bodies part']],
};
const storySteps = [1501, 1001];
// The built-in first lines, for telling which demonstration runs.
const builtIn = {
  intro: [[10, 'This software shows the motion of']],
  page1: [[10, 'The first sequence is the']],
};

// Stories with a fault, where it is (line and column, found by hand) and words the message
// must hold.
const threeBodies = 'masses = [1, 1, 1]\npositions = [[0, 0], [1, 0], [0, 1]]\n' +
                    'velocities = [[0, 0], [0, 0], [0, 0]]\n';
const faults = [
  { name: 'syntax.toml', text: 'intro = ["x"]\n= 5\n', line: 2, column: 1, words: ['='] },
  // Dropped on the page rather than chosen.
  { name: 'type.toml', text: 'intro = ["x"]\n[[sequence]]\nstep = "fast"\n', line: 3, column: 8,
    words: ['step', 'number', 'string'], drop: true },
  // The numbers as the command line writes them: shortest, with an exponent beyond 1e17.
  { name: 'too long.toml',
    text: `[[sequence]]\nnarration = ["a"]\n${threeBodies}step = 0.0003\nend = 7.5e21\n`,
    line: 7, column: 7, words: ['7.5e+21', '0.0003', '2.5e+25', '10,000,000'] },
];

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'threebody-story-test-'));
const storyFile = path.join(scratch, 'two.toml');
fs.writeFileSync(storyFile, twoSequences);

const shared = usePage({ files: ['index.html'], beside: { 'two.toml': storyFile } });
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// Every line of a page as the glyphs read it; a character the title screen does not show
// reads as "?".
function assertLines(s, glyphs, lines, what) {
  const known = new Set(glyphs.values());
  for (const [row, text] of lines) {
    const readable = [...text].map((c) => (known.has(c) ? c : '?')).join('');
    assert.equal(readRow(s, glyphs, row, 30, 36), readable, `${what}, row ${row}`);
  }
}

const chooseStory = (page, name, text) =>
  page.setInputFiles('#story-file', { name, mimeType: 'application/toml',
                                      buffer: Buffer.from(text) });

// A file dropped on the picture, as a file manager drops one.
const dropStory = (page, name, text) =>
  page.evaluate(([n, t]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([t], n, { type: 'application/toml' }));
    const canvas = document.getElementById('screen');
    for (const type of ['dragenter', 'dragover', 'drop'])
      canvas.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true,
                                                 cancelable: true }));
  }, [name, text]);

const waitForStatusLine = (page, pattern) =>
  page.waitForFunction((p) => new RegExp(p).test(document.getElementById('status').textContent),
                       pattern.source);

// The command line's picture of a screen of the story, or null without the desktop program.
function desktopPicture(t, screen) {
  const program = desktopProgram(t);
  if (!program) return null;
  const out = path.join(scratch, `${screen}.png`);
  const run = spawnSync(program, ['--story', storyFile, '--render', screen, '-o', out],
                        { encoding: 'utf8', timeout: 60000 });
  assert.equal(run.status, 0, `${program} --render ${screen}: ${run.stderr}`);
  return readIndexedPng(out);
}

// The command line's message about a story file, or null without the desktop program.
function desktopMessage(t, file) {
  const program = desktopProgram(t);
  if (!program) return null;
  const run = spawnSync(program, ['--story', path.basename(file), '--render', 'page1', '-o',
                                  path.join(scratch, 'never.png')],
                        { cwd: path.dirname(file), encoding: 'utf8', timeout: 60000 });
  assert.equal(run.status, 2, `${program} --story ${file}: ${run.stderr}`);
  return run.stderr.split('\n')[0];
}

describe('stories on the web page', () => {
  test('a story of two sequences chosen with the story button restarts the demonstration ' +
       'from the title: intro, page 1, run 1, page 2, run 2, credits', timeLimit, async (t) => {
    const page = await shared.open();
    const title = await readSurface(page);
    const glyphs = learnGlyphs(title);
    assert.equal(await page.getAttribute('#story-file', 'aria-label'), 'Story file');
    assert.equal(await page.textContent('#story'), 'Story\u2026', 'the Story button');
    assert.equal(await page.getAttribute('#story-file', 'accept'), '.toml');

    // The built-in demonstration up to its first narration page.
    await page.keyboard.press('x');
    assertLines(await waitForKind(page, 'page', 'the built-in introduction'), glyphs,
                builtIn.intro, 'the built-in introduction');
    await page.keyboard.press('x');
    assertLines(await waitForScreen(page, (s) => count(census(s, panel), [7]) > 200,
                                    'the built-in first page'),
                glyphs, builtIn.page1, 'the built-in first page');

    await chooseStory(page, 'two.toml', twoSequences);
    await waitForStatusLine(page, /^two\.toml: 2 sequences/);
    const again = await waitForKind(page, 'title', 'the title again');
    assert.equal(differingPixels(again, title), 0, 'the same title screen as at the start');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen',
                 'the keys go back to the picture');

    await page.keyboard.press('x');
    assertLines(await waitForKind(page, 'page', 'the story\'s introduction'), glyphs,
                storyPages.intro, 'the story\'s introduction');
    await page.keyboard.press('x');
    const page1 = await waitForScreen(page, (s) => count(census(s, panel), [7]) > 200,
                                      'the story\'s first page');
    assertLines(page1, glyphs, storyPages.page1, 'page 1');

    // Each run ends by itself after the story's number of steps, each a poll; the pages
    // around it poll about once a frame.
    const start1 = (await status(page)).polls;
    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'run 1');
    const page2 = await waitForScreen(
      page, (s) => readRow(s, glyphs, 6, 30, 36) === storyPages.page2[0][1], 'page 2');
    const ran1 = (await status(page)).polls - start1;
    assert.ok(ran1 >= storySteps[0] && ran1 < storySteps[0] + 300,
              `run 1 polled ${ran1} times for ${storySteps[0]} steps`);
    assertLines(page2, glyphs, storyPages.page2, 'page 2');

    const start2 = (await status(page)).polls;
    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'run 2');
    await waitForKind(page, 'credits', 'the credits after run 2');
    const ran2 = (await status(page)).polls - start2;
    assert.ok(ran2 >= storySteps[1] && ran2 < storySteps[1] + 300,
              `run 2 polled ${ran2} times for ${storySteps[1]} steps`);
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.threebodyStatus.state === 'ended');
    assert.equal((await status(page)).exitStatus, 0);

    // The same pages as the command line draws for the same story.
    for (const [screen, shown] of [['page1', page1], ['page2', page2]]) {
      const expected = desktopPicture(t, screen);
      if (expected) assert.equal(differingPixels(shown, expected), 0, `${screen} as --render`);
    }
    assert.deepEqual(page.messages.filter((m) => /error/i.test(m)), []);
    await page.context().close();
  });

  test('a story with a fault: its line and column in the status line, and the demonstration ' +
       'goes on with its own sequences', timeLimit, async (t) => {
    const page = await shared.open();
    const glyphs = learnGlyphs(await readSurface(page));
    // Which files the page reads, to see that a file too large is refused unread.
    await page.evaluate(() => {
      window.storyReads = [];
      for (const method of ['arrayBuffer', 'text', 'stream', 'slice']) {
        const original = Blob.prototype[method];
        Blob.prototype[method] = function (...args) {
          window.storyReads.push(this.name);
          return original.apply(this, args);
        };
      }
      for (const method of ['readAsArrayBuffer', 'readAsText', 'readAsBinaryString',
                            'readAsDataURL']) {
        const original = FileReader.prototype[method];
        FileReader.prototype[method] = function (blob, ...args) {
          window.storyReads.push(blob.name);
          return original.call(this, blob, ...args);
        };
      }
    });
    await page.keyboard.press('x');
    await page.keyboard.press('x');
    const first = await waitForScreen(page, (s) => count(census(s, panel), [7]) > 200,
                                      'the built-in first page');

    for (const fault of faults) {
      await (fault.drop ? dropStory : chooseStory)(page, fault.name, fault.text);
      const where = `${fault.name}:${fault.line}:${fault.column}: `;
      await waitForStatusLine(page, new RegExp('^' + where.replace(/[.]/g, '\\.')));
      const message = await statusLine(page);
      for (const word of fault.words) assert.ok(message.includes(word), `"${word}" in ${message}`);
      assert.ok(!message.includes('\n'), 'one line');
      const file = path.join(scratch, fault.name);
      fs.writeFileSync(file, fault.text);
      const expected = desktopMessage(t, file);
      if (expected) assert.equal(message, expected, 'the command line\'s message');
      // The page waits on as it was.
      await letProgramRun(page, 10);
      const s = await readSurface(page);
      assert.equal(differingPixels(s, first), 0, `${fault.name}: the page stands`);
      assert.equal((await status(page)).state, 'running');
    }

    const big = Buffer.alloc(1024 * 1024 + 1, 0x20);
    await page.setInputFiles('#story-file', { name: 'big.toml', mimeType: 'application/toml',
                                              buffer: big });
    await waitForStatusLine(page, /^big\.toml: larger than 1 MiB/);
    assert.ok(!(await page.evaluate(() => window.storyReads)).includes('big.toml'),
              'the large file was read');
    // One byte less is read, and it is a story with no sequences.
    await page.setInputFiles('#story-file', { name: 'spaces.toml', mimeType: 'application/toml',
                                              buffer: big.subarray(1) });
    await waitForStatusLine(page, /^spaces\.toml:1:1: /);
    assert.ok((await page.evaluate(() => window.storyReads)).includes('spaces.toml'));

    // And the built-in demonstration goes on: its first run.
    await page.keyboard.press('x');
    await waitForKind(page, 'run', 'the built-in first run');
    assert.deepEqual(page.messages.filter((m) => /error/i.test(m) && !/story/i.test(m)), []);
    assertLines(first, glyphs, builtIn.page1, 'the built-in first page');
    await page.context().close();
  });

  test('?story=NAME.toml on the served page: from the page\'s own folder only',
       timeLimit, async () => {
    // With ?start=, from the story's sequence, as --start does with --story.
    const second = await shared.open('?story=two.toml&start=2');
    assert.equal(await statusLine(second), 'two.toml: 2 sequences, shown from sequence 2');
    await second.waitForFunction(() => /Story two: the bodies part/.test(
      window.threebodyStatus.screenText));
    await second.context().close();

    const page = await shared.open('?story=two.toml');
    const glyphs = learnGlyphs(await readSurface(page));
    assert.match(await statusLine(page), /^two\.toml: 2 sequences/);
    await page.keyboard.press('x');
    assertLines(await waitForKind(page, 'page', 'the story\'s introduction'), glyphs,
                storyPages.intro, 'the story\'s introduction');
    await page.keyboard.press('x');
    assertLines(await waitForScreen(page, (s) => count(census(s, panel), [7]) > 200,
                                    'the story\'s first page'),
                glyphs, storyPages.page1, 'page 1');
    await page.context().close();

    // Names that would leave the folder are refused without a fetch; a missing one is said.
    const cases = [
      { query: '../two.toml', message: /own folder/ },
      { query: 'stories/two.toml', message: /own folder/ },
      { query: '..%5Ctwo.toml', message: /own folder/ },
      { query: '%2e%2e%2ftwo.toml', message: /own folder/ },
      { query: '..two.toml', message: /own folder/ },
      { query: 'two.txt', message: /NAME\.toml/ },
      { query: 'missing.toml', message: /^missing\.toml: cannot fetch: HTTP 404/ },
    ];
    for (const c of cases) {
      const asked = shared.server.asked.length;
      const p = await shared.open(`?story=${c.query}`);
      await waitForStatusLine(p, c.message);
      const fetched = shared.server.asked.slice(asked).filter((u) => /toml|txt/.test(u));
      assert.deepEqual(fetched, c.query === 'missing.toml' ? ['/missing.toml'] : [],
                       `${c.query}: what the page fetched`);
      await p.keyboard.press('x');
      assertLines(await waitForKind(p, 'page', 'the built-in introduction'), glyphs,
                  builtIn.intro, `${c.query}: the built-in introduction`);
      await p.context().close();
    }
  });
});
