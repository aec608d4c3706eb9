// What the page does with what the browser has, in Chromium with a part of it taken away:
// with WebM made unsupported, the page records MP4 (H.264), names the file so, and the file
// has a finite duration and the frames the run drew; with no type at all, Record is disabled
// and Alt+R says why; without the Fullscreen API, Full screen is disabled and Alt+Enter says
// why. The engines' own types are checked in each engine by engines.test.mjs.
//
// Build the page first (cmake --preset web && cmake --build --preset web), then run
// `npm ci && npm test` here.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { usePage } from './fixture.mjs';
import { letProgramRun, readSurface, screenKind, statusLine, timeLimit, waitForKind }
  from './screen.mjs';

const shared = usePage();

// A page whose MediaRecorder accepts only the types that keep(type) keeps (the body of that
// function), and whose Fullscreen API is taken away where fullScreen is false.
async function openWith(keepSource, fullScreen = true) {
  const context = await shared.browser.newContext({ acceptDownloads: true });
  await context.addInitScript(([source, full]) => {
    window.programRests = () => Boolean(window.Module && window.Module.threebodyWakeUp);
    const keep = new Function('type', source);
    const original = MediaRecorder.isTypeSupported.bind(MediaRecorder);
    MediaRecorder.isTypeSupported = (type) => keep(type) && original(type);
    if (!full) delete Element.prototype.requestFullscreen;
  }, [keepSource, fullScreen]);
  const tab = await context.newPage();
  tab.messages = [];
  tab.on('console', (m) => tab.messages.push(m.text()));
  await tab.goto(`${shared.origin}/`);
  await tab.waitForFunction(() => window.threebodyStatus.state === 'running' &&
    window.threebodyStatus.waits >= 1 && Boolean(window.Module.threebodyWakeUp));
  return tab;
}

// The boxes of an ISO base media file at offset..end: [type, start of content, end].
function boxes(bytes, offset = 0, end = bytes.length) {
  const out = [];
  while (offset + 8 <= end) {
    let size = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    let header = 8;
    if (size === 1) {
      size = Number(bytes.readBigUInt64BE(offset + 8));
      header = 16;
    } else if (size === 0) {
      size = end - offset;
    }
    assert.ok(size >= header && offset + size <= end, `a whole ${type} box at ${offset}`);
    out.push([type, offset + header, offset + size]);
    offset += size;
  }
  return out;
}

// How many video samples (frames) an MP4 file holds: those its fragments' runs (trun) list,
// and those of its sample tables (stsz), read box by box.
function frameCount(bytes) {
  let frames = 0;
  const containers = new Set(['moov', 'trak', 'mdia', 'minf', 'stbl', 'moof', 'traf']);
  const walk = (start, end) => {
    for (const [type, from, to] of boxes(bytes, start, end)) {
      if (containers.has(type)) walk(from, to);
      else if (type === 'trun') frames += bytes.readUInt32BE(from + 4);
      else if (type === 'stsz') frames += bytes.readUInt32BE(from + 8);
    }
  };
  walk(0, bytes.length);
  return frames;
}

describe('recordings and full screen in what the browser has', () => {
  test('WebM made unsupported: an MP4 of a run, with its duration and its frames',
       timeLimit, async (t) => {
    const page = await openWith('return !/webm/i.test(type);');
    for (const key of ['x', 'x', 'x']) await page.keyboard.press(key);
    await waitForKind(page, 'run', 'the first run');
    const started = await page.evaluate(() => performance.now());
    await page.keyboard.press('Alt+r');
    await page.waitForFunction((from) => window.threebodyStatus.recording &&
                               performance.now() - from >= 2000, started, { polling: 50 });
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.keyboard.press('Alt+r')]);
    const recorded = ((await page.evaluate(() => performance.now())) - started) / 1000;
    assert.match(download.suggestedFilename(), /^threebody-\d{8}-\d{6}\.mp4$/);
    const chunks = [];
    for await (const chunk of await download.createReadStream()) chunks.push(chunk);
    const bytes = Buffer.concat(chunks);
    assert.equal(bytes.toString('latin1', 4, 8), 'ftyp', 'an MP4 file');

    // The browser's own reading of it: a finite duration near the time recorded.
    const duration = await page.evaluate(async (data) => {
      const video = document.createElement('video');
      video.src = URL.createObjectURL(new Blob(
        [Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], { type: 'video/mp4' }));
      await new Promise((resolve, reject) => {
        video.onloadedmetadata = resolve;
        video.onerror = () => reject(new Error('the video does not load'));
      });
      return video.duration;
    }, bytes.toString('base64'));
    assert.ok(Number.isFinite(duration) && Math.abs(duration - recorded) <= 0.5,
              `duration ${duration} s for ${recorded} s recorded`);
    // A run draws at every frame; the recording takes up to 30 of them a second.
    const frames = frameCount(bytes);
    t.diagnostic(`${frames} frames, ${duration} s long, of ${recorded} s recorded`);
    assert.ok(frames >= 10 * recorded && frames <= 30 * recorded + 3,
              `${frames} frames in ${recorded} s`);
    assert.equal(screenKind(await readSurface(page)), 'run', 'Alt+R reached the program');
    await page.context().close();
  });

  test('no type at all: Record is disabled and says why, and Alt+R says what makes a GIF',
       timeLimit, async () => {
    const page = await openWith('return false;');
    const button = await page.evaluate(() => {
      const b = document.getElementById('record');
      return { disabled: b.disabled, title: b.title };
    });
    assert.deepEqual(button, { disabled: true,
                               title: 'Record (Alt+R): this browser cannot record video' });
    let downloads = 0;
    page.on('download', () => { downloads += 1; });
    await page.keyboard.press('x');
    await page.keyboard.press('Alt+r');
    await page.waitForFunction(() => document.getElementById('status').textContent ===
      'this browser cannot record video; threebody --record makes a GIF');
    assert.equal(await page.getAttribute('#status', 'data-kind'), 'information');
    assert.doesNotMatch(await statusLine(page), /could not save/);
    await letProgramRun(page, 10);
    assert.equal(downloads, 0);
    assert.equal(await page.evaluate(() => window.threebodyStatus.recording), false);
    await page.context().close();
  });

  test('no Fullscreen API: Full screen is disabled and says why, and so does Alt+Enter',
       timeLimit, async () => {
    const page = await openWith('return true;', false);
    assert.equal(await page.evaluate(() => typeof document.documentElement.requestFullscreen),
                 'undefined');
    const button = await page.evaluate(() => {
      const b = document.getElementById('fullscreen');
      return { disabled: b.disabled, title: b.title };
    });
    assert.deepEqual(button, { disabled: true, title: 'Full screen (Alt+Enter): this browser ' +
                                                      'cannot show the page in full screen' });
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.getElementById('status').textContent ===
      'this browser cannot show the page in full screen');
    assert.equal(await page.getAttribute('#status', 'data-kind'), 'information');
    assert.equal(screenKind(await readSurface(page)), 'title', 'Alt+Enter turned the title');
    await page.context().close();
  });
});
