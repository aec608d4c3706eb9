// What the browser tests share: a static server for the built page, Debian's
// Chromium, the canvas read back as colour numbers, the text on it read back against the
// glyphs of a screen whose words are known, and the desktop program's pictures.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';
import pngjs from 'pngjs';

const { PNG } = pngjs;

const here = path.dirname(fileURLToPath(import.meta.url));
export const webRoot =
  path.resolve(process.env.THREEBODY_WEB_ROOT || path.join(here, '../../build/web'));

export const width = 640;
export const height = 350;

// The standard 16-colour palette, by number.
export const palette = [
  [0x00, 0x00, 0x00], [0x00, 0x00, 0xaa], [0x00, 0xaa, 0x00], [0x00, 0xaa, 0xaa],
  [0xaa, 0x00, 0x00], [0xaa, 0x00, 0xaa], [0xaa, 0x55, 0x00], [0xaa, 0xaa, 0xaa],
  [0x55, 0x55, 0x55], [0x55, 0x55, 0xff], [0x55, 0xff, 0x55], [0x55, 0xff, 0xff],
  [0xff, 0x55, 0x55], [0xff, 0x55, 0xff], [0xff, 0xff, 0x55], [0xff, 0xff, 0xff],
];
export const bodyColours = [12, 15, 9];

// Viewport and text cells of the screen layout, in surface pixels.
export const viewport = { x1: 180, y1: 17, x2: 595, y2: 330 };
export const cell = (row, column) => ({
  x1: 8 * (column - 1), y1: 14 * (row - 1), x2: 8 * column - 1, y2: 14 * row - 1,
});
export const cells = (row, firstColumn, lastColumn) => ({
  ...cell(row, firstColumn), x2: cell(row, lastColumn).x2,
});
export const panel = { x1: 8, y1: 154, x2: 159, y2: 279 };

// The title screen's words, where the program prints them (row, column, text).
export const titleTexts = [
  [6, 30, 'Trellimbarquovent'],
  [8, 30, 'by'],
  [10, 30, 'Ostravelinque'],
  [15, 30, 'Software illustrating page 136:'],
  [17, 30, 'The Three-Body Problem'],
];

// ---------------------------------------------------------------------------------------------
// Serving and the browser

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.toml': 'application/toml',
};

// The built page from root, and the files of `beside` (name -> path) as if they were in the
// page's folder. Every path asked for is kept in server.asked.
export function serve(root, beside = {}) {
  const asked = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    asked.push(url.pathname);
    const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = beside[name] || path.join(root, name);
    const type = contentTypes[path.extname(file)];
    if ((!beside[name] && !file.startsWith(root + path.sep)) || !type || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'content-type': type, 'cache-control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  server.asked = asked;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    return '/usr/bin/chromium';
  }
}

// Playwright starts it headless, without the sandbox and with a fresh profile of its own.
export function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', '--disable-quic'],
  });
}

// A page at url, its console and every address it asks for kept, and every text its status
// line has shown in window.statusLines; returns once the title screen stands (the program
// waits for its first key). contextOptions go to Playwright's browser.newContext.
export async function openPage(browser, url, size = { width: 1400, height: 1000 },
                               contextOptions = {}) {
  const context = await browser.newContext({ viewport: size, ...contextOptions });
  await context.addInitScript(() => {
    // Whether the program rests, waiting for something from the page.
    window.programRests = () => Boolean(window.Module && window.Module.threebodyWakeUp);
    window.statusLines = [];
    document.addEventListener('DOMContentLoaded', () => {
      const line = document.getElementById('status');
      const keep = () => window.statusLines.push(line.textContent);
      keep();
      new MutationObserver(keep).observe(line, { childList: true, characterData: true,
                                                 subtree: true });
    });
  });
  const page = await context.newPage();
  page.messages = [];
  page.requests = [];
  page.on('console', (m) => page.messages.push(m.text()));
  page.on('pageerror', (e) => page.messages.push('page error: ' + e.message));
  page.on('request', (r) => page.requests.push(r.url()));
  await page.goto(url);
  await page.waitForFunction(() => window.threebodyStatus.state === 'running' &&
                                   window.threebodyStatus.waits >= 1 && programRests());
  return page;
}

export const status = (page) => page.evaluate(() => ({ ...window.threebodyStatus }));
export const statusLine = (page) => page.textContent('#status');

// ---------------------------------------------------------------------------------------------
// Reading the canvas

// The surface as colour numbers, as the program last put it on the canvas (the canvas holds
// it through the window's sharp scaling, whose blends no sampling reads back; the canvas's
// pixels are held to that scaling in scaling.test.mjs). Before the program has put a picture,
// every pixel reads 255.
export async function readSurface(page) {
  const text = await page.evaluate(([w, h]) => {
    const shown = window.Module && Module._threebodyShownSurface;
    if (typeof shown !== 'function' || !Module.HEAPU8 || shown() === 0)
      return '\u00ff'.repeat(w * h);
    const bytes = Module.HEAPU8.subarray(shown(), shown() + w * h);
    let out = '';
    for (let i = 0; i < bytes.length; i += 4096)
      out += String.fromCharCode(...bytes.subarray(i, i + 4096));
    return out;
  }, [width, height]);
  return surfaceOf(Uint8Array.from(text, (c) => c.charCodeAt(0)));
}

function surfaceOf(pixels) {
  pixels.at = (x, y) => pixels[y * width + x];
  return pixels;
}

// How many pixels of each colour a rectangle holds.
export function census(s, r) {
  const counts = new Map();
  for (let y = r.y1; y <= r.y2; ++y) {
    for (let x = r.x1; x <= r.x2; ++x) {
      const c = s.at(x, y);
      counts.set(c, (counts.get(c) || 0) + 1);
    }
  }
  return counts;
}

export const count = (counts, colours) => colours.reduce((n, c) => n + (counts.get(c) || 0), 0);

// Which screen it is: the title, the bodies of a run, narration text, or the credits.
export function screenKind(s) {
  const v = census(s, viewport);
  const bodies = count(v, bodyColours);
  const text = count(v, [7]);
  if (count(census(s, cells(6, 30, 46)), [14]) > 100 && count(census(s, panel), [7]) === 0)
    return 'title';
  if (count(census(s, cells(4, 30, 37)), [3]) > 20) return 'credits';
  if (bodies > 0 && text === 0) return 'run';
  if (text > 0 && bodies === 0) return 'page';
  return 'other';
}

export async function waitForScreen(page, predicate, what, timeout_ms = 10000) {
  const deadline = Date.now() + timeout_ms;
  for (;;) {
    const s = await readSurface(page);
    if (predicate(s)) return s;
    if (Date.now() > deadline) {
      const st = await status(page);
      assert.fail(`${what} did not come (screen: ${screenKind(s)}, status ${JSON.stringify(st)}, ` +
                  `status line "${await statusLine(page)}")`);
    }
    await page.waitForTimeout(50);
  }
}

export const waitForKind = (page, kind, what = kind) =>
  waitForScreen(page, (s) => screenKind(s) === kind, what);

// From the first run of the built-in demonstration to the last: "n" ends each run at once, and
// on each narration page "n" starts the next run.
export async function walkWithN(page) {
  for (let sequence = 1; sequence <= 8; ++sequence) {
    if (sequence > 1) {
      await page.keyboard.press('n');
      await waitForKind(page, 'run', `run ${sequence}`);
    }
    await page.keyboard.press('n');
    if (sequence < 8) await waitForKind(page, 'page', `narration ${sequence + 1}`);
  }
}

// Waits until the program has polled the keyboard in at least `frames` more turns, or rests,
// waiting for a key, with everything the page gave it taken (a key wakes it at once).
export async function letProgramRun(page, frames) {
  const st = await status(page);
  await page.waitForFunction(([from, n]) => programRests() ||
    window.threebodyStatus.waits + window.threebodyStatus.polls >= from + n,
  [st.waits + st.polls, frames]);
}

// ---------------------------------------------------------------------------------------------
// Reading the text

// The glyph of a text cell as the set of its pixels that are not black.
export function glyph(s, row, column) {
  const r = cell(row, column);
  const bits = [];
  for (let y = r.y1; y <= r.y2; ++y)
    for (let x = r.x1; x <= r.x2; ++x) bits.push(s.at(x, y) === 0 ? 0 : 1);
  return bits.join('');
}

// The glyphs of the title screen's characters, from the title screen as the page draws it:
// a reading of the page's text that knows nothing of how it was printed.
export function learnGlyphs(title) {
  const glyphs = new Map();
  for (const [row, column, text] of titleTexts) {
    for (let i = 0; i < text.length; ++i) {
      const g = glyph(title, row, column + i);
      const known = glyphs.get(g);
      assert.ok(known === undefined || known === text[i],
                `"${text[i]}" and "${known}" look the same on the title screen`);
      glyphs.set(g, text[i]);
    }
  }
  return glyphs;
}

// The text of a row from column on, as far as it reads; "?" for a glyph not learnt.
export function readRow(s, glyphs, row, column, length) {
  let text = '';
  for (let i = 0; i < length; ++i) text += glyphs.get(glyph(s, row, column + i)) ?? '?';
  return text.replace(/ +$/, '');
}

// ---------------------------------------------------------------------------------------------
// The desktop program

// build/release/app/threebody, or THREEBODY_DESKTOP. Without it the comparisons with the
// desktop's pictures are left out, unless CI is set: there they are part of the test.
export function desktopProgram(t) {
  const program = process.env.THREEBODY_DESKTOP ||
                  path.join(here, '../../build/release/app/threebody');
  if (fs.existsSync(program)) return program;
  assert.notEqual(process.env.CI, 'true',
                  `no desktop program at ${program}: build it (cmake --build --preset release)`);
  t.diagnostic(`no desktop program at ${program}: its pictures are not compared`);
  return null;
}

// An indexed PNG of the surface's size, as --render writes it, as colour numbers (255 for a
// colour outside the palette), read by pngjs.
export function readIndexedPng(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  assert.deepEqual([png.width, png.height, png.colorType, png.interlace],
                   [width, height, 3, false], `${file}: an indexed picture of the surface's size`);
  const index = new Map(palette.map((c, i) => [(c[0] << 16) | (c[1] << 8) | c[2], i]));
  const pixels = new Uint8Array(width * height);
  for (let i = 0; i < pixels.length; ++i) {
    const d = png.data.subarray(4 * i, 4 * i + 3);
    pixels[i] = index.get((d[0] << 16) | (d[1] << 8) | d[2]) ?? 255;
  }
  return surfaceOf(pixels);
}

// A PNG file's pixels as RGBA bytes, read by pngjs: a decoder apart from the browser's
// encoder that wrote it.
export function decodePng(bytes) {
  const png = PNG.sync.read(Buffer.from(bytes));
  return { width: png.width, height: png.height, rgba: png.data };
}

// The surface at 4:3, twice its width: each pixel two columns wide, and each of the 960 rows
// the surface row under that row's centre.
export function checkFourByThree(picture, s) {
  assert.equal(picture.width, 1280);
  assert.equal(picture.height, 960);
  let wrong = 0;
  let first = '';
  for (let y = 0; y < 960; ++y) {
    const row = Math.floor(((y + 0.5) / 960) * height);
    for (let x = 0; x < 1280; ++x) {
      const expected = palette[s.at(x >> 1, row)];
      const i = (y * 1280 + x) * 4;
      const got = [picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], picture.rgba[i + 3]];
      if (got[0] !== expected[0] || got[1] !== expected[1] || got[2] !== expected[2] ||
          got[3] !== 255) {
        if (!wrong) first = `at ${x}, ${y}: ${got} for surface row ${row}, ${expected}`;
        ++wrong;
      }
    }
  }
  assert.equal(wrong, 0, `pixels that differ from the surface at 4:3, first ${first}`);
}

// How many pixels two surfaces differ in.
export const differingPixels = (a, b) => a.reduce((n, c, i) => n + (c === b[i] ? 0 : 1), 0);

// The time limit of every test and hook: a page that stops answering fails its test instead of
// holding up the suite.
export const timeLimit = { timeout: 180_000 };

// ---------------------------------------------------------------------------------------------
// The screens' texts, line by line as the program prints them (leading and trailing spaces
// trimmed, the rules of asterisks left out), for the page's text of the screen.

export const screenTexts = {
  title: ['Trellimbarquovent', 'by', 'Ostravelinque', 'Software illustrating page 136:',
          'The Three-Body Problem'],
  introduction: ['This software shows the motion of', 'three equal point masses which',
                 'attract one another according to', 'the law of gravitation.'],
  panel: ['Press C', 'to clear screen', 'Press and', 'hold down C', 'for animation',
          'Press N for next', 'sequence', 'Press Ctrl-Break', 'to Exit'],
  narration: [
    ['The first sequence is the', 'example on pages 136-137....'],
    ['If we slightly change the starting', 'position of one of the masses, the',
     'motion soon evolves differently...'],
    ['At least 3 masses are needed', 'for motion of this complexity.',
     'With only 2 masses, the motion', 'is more simple...'],
    ['As Kestavin showed in 1772, it is', 'POSSIBLE to make three attracting',
     'masses behave in a simple way....'],
    ['But this simple 3-body motion is', 'UNSTABLE. If one of the masses',
     'is very slightly out of place', 'initially, the simple motion soon', 'breaks up....'],
    ['Here is another example of a simple', '3-body motion breaking up because',
     'of instability....'],
    ['And yet, quite remarkably, a simple', '3-body motion which is STABLE was',
     'discovered as recently as 1993, by', 'Quorlind, of the Brevanth Institute.',
     'It involves a figure-of-eight....'],
    ['This motion is stable, in the sense', 'that if one of the masses is very',
     'slightly out of place initially, the', 'figure-of-eight doesn\'t break up -',
     'it just slowly precesses....'],
  ],
  // The credits' lines that are given; the web address (after "Further information:") and
  // the copyright notice are the program's own.
  credits: ['The book', 'Trellimbarquovent', 'by Ostravelinque', 'was published by',
            'Quendrallow in 2OO2', 'Further information:'],
  closing: ['*Break*', 'Hit any key to return to system'],
};

// The page's text of the screen as assistive technology has it: the paragraphs of the
// "Screen text" region in Playwright's ARIA snapshot.
export async function spokenScreenText(page) {
  const snapshot = await page.getByRole('region', { name: 'Screen text' }).ariaSnapshot();
  return snapshot.split('\n')
    .map((line) => line.match(/^\s*- paragraph: (.*)$/))
    .filter(Boolean)
    .map((m) => m[1].replace(/^"(.*)"$/, '$1').replace(/\\"/g, '"').replace(/''/g, "'")
      .replace(/^'(.*)'$/, '$1'));
}

// The desktop program's pictures of screens (--render SCREEN), made once each into scratch;
// null for each without the program (desktopProgram says why).
export function renderer(scratch) {
  const made = new Map();
  return (t, screen) => {
    const program = desktopProgram(t);
    if (!program) return null;
    if (!made.has(screen)) {
      const out = path.join(scratch, `${screen}.png`);
      execFileSync(program, ['--render', screen, '-o', out], { timeout: 60000 });
      made.set(screen, readIndexedPng(out));
    }
    return made.get(screen);
  };
}
