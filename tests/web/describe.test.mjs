// What the bodies do, on the page: with Describe on (?describe=1), the live region of events
// through each of runs 1-8 says every event's sentence, never more than one announcement in
// 2 s, and sums the run up as it ends; the Text view lists the run's events; the Describe and
// Sound buttons are toggle buttons; axe-core stays clean.
//
// Build the page first (cmake --preset web && cmake --build --preset web) and the desktop
// program (cmake --build --preset release), then run `npm ci && npm test` here.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { describe, test } from 'node:test';

import { axeViolations } from './axe.mjs';
import { usePage } from './fixture.mjs';
import { desktopProgram, status, timeLimit, waitForKind } from './screen.mjs';

const shared = usePage();

// The run's event sentences as the desktop's --describe prints them, its end left out.
function eventsOf(t, run) {
  const program = desktopProgram(t);
  assert.ok(program, 'the desktop program tells the events to expect');
  const out = spawnSync(program, ['--describe', `run${run}`], { encoding: 'utf8' });
  assert.equal(out.status, 0, out.stderr);
  return out.stdout.split('\n').filter((l) => l.includes('  ')).map((l) => l.split('  ')[1])
    .filter((s) => !s.startsWith('the run ends'));
}

describe('what the bodies do, said on the page', () => {
  for (let run = 1; run <= 8; ++run) {
    test(`run ${run}: each event is said, at most one announcement in 2 s, then a summary`,
         timeLimit, async (t) => {
      const wanted = eventsOf(t, run);
      const page = await shared.open(`?describe=1&start=${run}`);
      await waitForKind(page, 'page', `page ${run}`);
      assert.equal(await page.getAttribute('#describe', 'aria-pressed'), 'true',
                   '?describe=1 starts with Describe pressed');
      // Every text the events' live region holds, in order.
      await page.evaluate(() => {
        const region = document.getElementById('events-said');
        window.eventTexts = [];
        new MutationObserver(() => window.eventTexts.push(region.textContent))
          .observe(region, { childList: true, characterData: true, subtree: true });
      });
      await page.keyboard.press('Space');
      await page.waitForFunction((n) => (window.eventTexts || []).some(
        (text) => text.includes(`Run ${n} ended at t `)), run, { timeout: 120_000 });
      const st = await status(page);
      const said = st.eventsSaid;
      const heard = new Set();
      for (const { text } of said) {
        const before = text.split(`Run ${run} ended`)[0];
        for (const part of before.split('; ')) if (part) heard.add(part.replace(/; $/, ''));
      }
      const missing = wanted.filter((s) => !heard.has(s));
      assert.deepEqual(missing, [], `each event is said: ${JSON.stringify(said.map((s) => s.text))}`);
      for (let i = 1; i < said.length; ++i) {
        assert.ok(said[i].at - said[i - 1].at >= 1990,
                  `announcements ${i} and ${i + 1} ${said[i].at - said[i - 1].at} ms apart`);
      }
      const region = await page.evaluate(() => window.eventTexts);
      for (const { text } of said) {
        assert.ok(region.includes(text), `the live region said ${JSON.stringify(text)}`);
      }
      // The Text view lists the run's events, a line each.
      const listed = await page.$$eval('#run-events-list li', (items) =>
        items.map((li) => li.textContent.split('  ')[1]));
      assert.deepEqual(listed, wanted, 'the Text view lists the run\'s events');
      assert.deepEqual(await axeViolations(page), [], 'axe-core finds nothing');
      await page.context().close();
    });
  }

  test('the Describe and Sound buttons are toggle buttons of Alt+W and Alt+A', timeLimit,
       async () => {
    const page = await shared.open();
    await page.waitForFunction(() => window.threebodyStatus.state === 'running');
    for (const [id, chord] of [['describe', 'Alt+KeyW'], ['sound', 'Alt+KeyA']]) {
      assert.equal(await page.getAttribute(`#${id}`, 'aria-pressed'), 'false', `${id} off`);
      await page.keyboard.press(chord);
      await page.waitForFunction((b) => document.getElementById(b)
        .getAttribute('aria-pressed') === 'true', id);
      await page.click(`#${id}`);
      await page.waitForFunction((b) => document.getElementById(b)
        .getAttribute('aria-pressed') === 'false', id);
      assert.equal(await page.getAttribute(`#${id}`, 'aria-keyshortcuts'),
                   chord.replace('Key', ''), `${id}'s chord`);
    }
    await page.context().close();
  });

  test('sound on: the page plays what is not silence, and a recording carries it beside its ' +
       'captions', timeLimit, async () => {
    const page = await shared.open('?sound=1&describe=1&start=5');
    await waitForKind(page, 'page', 'page 5');
    assert.equal(await page.getAttribute('#sound', 'aria-pressed'), 'true',
                 '?sound=1 starts with Sound pressed');
    // The key that starts the run lets the browser start the audio.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.threebodyStatus.soundPeak > 0.05, null,
                               { timeout: 20_000 });
    const downloads = [];
    page.on('download', (d) => downloads.push(d.suggestedFilename()));
    await page.keyboard.press('Alt+KeyR');
    await page.waitForFunction(() => window.threebodyStatus.recording);
    assert.equal((await status(page)).recordingAudio, 1, 'the recording has the sound\'s track');
    // Long enough for run 5's break-up (t 15.06 at 2,000 steps a second: 7.5 s) to be said.
    await page.waitForFunction(() => window.threebodyStatus.eventsListed.length > 0, null,
                               { timeout: 20_000 });
    await page.keyboard.press('Alt+KeyR');
    await page.waitForFunction(() => !window.threebodyStatus.recording);
    const deadline = Date.now() + 15_000;
    while (downloads.length < 2 && Date.now() < deadline)
      await new Promise((resolve) => setTimeout(resolve, 100)); // a poll, bounded above
    assert.ok(downloads.some((n) => n.endsWith('.webm')), `the video: ${downloads}`);
    assert.ok(downloads.some((n) => n.endsWith('.vtt')), `its captions: ${downloads}`);
    await page.context().close();
  });
});
