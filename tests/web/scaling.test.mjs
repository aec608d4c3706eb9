// The picture drawn at the size it is shown, in Chromium, Firefox and WebKit: at each page
// size, a screenshot of the key-help panel on the canvas is the window's sharp scaling of the
// same surface at the canvas's size (sharp_scaling, built with the desktop program), to the
// pixel, so that no engine resamples the picture and every stroke stays.
//
// Build the page and the desktop program first (cmake --build --preset web, --preset
// release), then `npm ci && npm test` here; THREEBODY_ENGINES=webkit runs one engine.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { engineNames, engineOrSkip, scratchFolder, startEngine } from './engines.mjs';
import {
  census, count, decodePng, height, panel, readSurface, serve, timeLimit, waitForKind,
  webRoot, width,
} from './screen.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const scratch = scratchFolder('scaling');
let server = null;
let origin = '';

// build/release/hosts/interactive/sharp_scaling, or THREEBODY_SHARP_SCALING.
function sharpScaling() {
  const program = process.env.THREEBODY_SHARP_SCALING ||
                  path.join(here, '../../build/release/hosts/interactive/sharp_scaling');
  assert.ok(fs.existsSync(program),
            `no ${program}: build it with the desktop program (cmake --build --preset release)`);
  return program;
}

// The window's sharp scaling of the surface s for a drawable w x h: its destination and its
// pixels as RGBA bytes.
function windowPicture(s, w, h) {
  const out = execFileSync(sharpScaling(), [String(w), String(h)], { input: Buffer.from(s),
                                                                     maxBuffer: 1 << 28 });
  const line = out.indexOf(10);
  const [x, y, dw, dh] = out.subarray(0, line).toString().split(' ').map(Number);
  return { x, y, w: dw, h: dh, rgba: out.subarray(line + 1) };
}

before(async () => {
  server = await serve(webRoot);
  origin = `http://127.0.0.1:${server.address().port}`;
}, timeLimit);
after(() => {
  server?.close();
  fs.rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

const sizes = [[700, 480], [800, 600], [640, 600], [1000, 640], [390, 844]];

for (const name of engineNames) {
  describe(`the picture at the size it is shown in ${name}`, () => {
    let engine = null;
    after(async () => engine?.close(), timeLimit);

    for (const [pageWidth, pageHeight] of sizes) {
      test(`${pageWidth} x ${pageHeight}: the key panel as the window's sharp scaling draws it`,
           timeLimit, async (t) => {
        if (!engineOrSkip(name, t)) return;
        if (!engine) engine = await startEngine(name, scratch);
        const tab = await engine.open(`${origin}/?start=1`, { width: pageWidth,
                                                               height: pageHeight });
        try {
          const s = await waitForKind(tab, 'page', 'page 1');
          assert.ok(count(census(s, panel), [7]) > 200, 'the key-help panel stands');
          const canvas = await tab.evaluate(() => {
            const c = document.getElementById('screen');
            const r = c.getBoundingClientRect();
            return { w: c.width, h: c.height, cssWidth: r.width, cssHeight: r.height,
                     ratio: window.devicePixelRatio };
          });
          const where = `${name} at ${pageWidth} x ${pageHeight}: ${JSON.stringify(canvas)}`;
          assert.deepEqual([canvas.w, canvas.h],
                           [Math.round(canvas.cssWidth * canvas.ratio),
                            Math.round(canvas.cssHeight * canvas.ratio)],
                           `the canvas's pixels are the device's: ${where}`);
          // The panel's rectangle on the canvas, whole output pixels around it.
          const x1 = Math.floor((panel.x1 * canvas.w) / width);
          const x2 = Math.ceil(((panel.x2 + 1) * canvas.w) / width);
          const y1 = Math.floor((panel.y1 * canvas.h) / height);
          const y2 = Math.ceil(((panel.y2 + 1) * canvas.h) / height);
          // A screenshot is the engine's last presented frame, which in WebKit can be a put
          // behind the canvas: it is taken again at the next frame until it shows the window's
          // picture of the surface, and the last difference is what fails.
          const deadline = Date.now() + 10_000;
          let wrong = 0;
          let first = '';
          for (;;) {
            const expected = windowPicture(await readSurface(tab), canvas.w, canvas.h);
            assert.deepEqual([expected.x, expected.y, expected.w, expected.h],
                             [0, 0, canvas.w, canvas.h], `the window fills the canvas: ${where}`);
            const shot = decodePng(await tab.screenshot('#screen'));
            assert.deepEqual([shot.width, shot.height], [canvas.w, canvas.h],
                             `the screenshot's size: ${where}`);
            wrong = 0;
            for (let y = y1; y < y2; ++y) {
              for (let x = x1; x < x2; ++x) {
                const i = (y * canvas.w + x) * 4;
                for (let c = 0; c < 3; ++c) {
                  if (shot.rgba[i + c] === expected.rgba[i + c]) continue;
                  if (!wrong) {
                    first = `at ${x}, ${y}: ${[...shot.rgba.subarray(i, i + 3)]} for ` +
                            `${[...expected.rgba.subarray(i, i + 3)]}`;
                  }
                  ++wrong;
                  break;
                }
              }
            }
            if (!wrong || Date.now() > deadline) break;
            await tab.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
          }
          assert.equal(wrong, 0, `pixels of the key panel that differ, first ${first}: ${where}`);
        } finally {
          await tab.close();
        }
      });
    }
  });
}
