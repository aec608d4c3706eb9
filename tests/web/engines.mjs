// The three browser engines behind one small driver: Chromium through Playwright, Firefox
// through Puppeteer over WebDriver BiDi (no geckodriver), and WebKit through Selenium against
// WebKitWebDriver on an Xvfb display of its own. A tab of any of them can press a key, click,
// run a function in the page (with which screen.mjs reads the surface), read the accessibility
// text of the screen, choose a file for a file input, and list what it downloaded.
//
// THREEBODY_ENGINES names the engines to run (comma-separated; all three by default);
// CHROMIUM, FIREFOX and WEBKIT_WEBDRIVER name other executables.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { PNG } from 'pngjs';

import { launchBrowser, spokenScreenText } from './screen.mjs';

// Each engine: the Debian package that brings it, and where its executable is looked for.
export const engineInfo = {
  chromium: { package: 'chromium', variable: 'CHROMIUM', program: 'chromium' },
  firefox: { package: 'firefox-esr', variable: 'FIREFOX', program: 'firefox-esr' },
  webkit: { package: 'webkit2gtk-driver', variable: 'WEBKIT_WEBDRIVER',
            program: 'WebKitWebDriver', also: { program: 'Xvfb', package: 'xvfb' } },
};

export const engineNames = (process.env.THREEBODY_ENGINES || 'chromium,firefox,webkit')
  .split(',').map((e) => e.trim()).filter(Boolean);

function which(program) {
  try {
    return execFileSync('sh', ['-c', `command -v ${program}`], { encoding: 'utf8' }).trim();
  } catch {
    return '';
  }
}

// The engine's executable, or what is missing and which Debian package brings it.
export function findEngine(name) {
  const info = engineInfo[name];
  assert.ok(info, `no engine "${name}" (expected ${Object.keys(engineInfo).join(', ')})`);
  const program = process.env[info.variable] || which(info.program);
  if (!program || !fs.existsSync(program))
    return { missing: `${program || info.program} (Debian package ${info.package})` };
  if (info.also && !which(info.also.program))
    return { missing: `${info.also.program} (Debian package ${info.also.package})` };
  return { program };
}

// Without the engine its checks are left out, saying so, unless CI is set: there they fail.
export function engineOrSkip(name, t) {
  const found = findEngine(name);
  if (found.program) return true;
  assert.notEqual(process.env.CI, 'true', `${name}: no ${found.missing}; install it ` +
                  `(scripts/install-deps web)`);
  t.diagnostic(`${name}: no ${found.missing}: its checks are left out`);
  return false;
}

// The interval between polls of waits that end on what the page shows or a deadline.
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Names of the files a folder holds, but for those still being written.
function finished(folder) {
  if (!fs.existsSync(folder)) return [];
  return fs.readdirSync(folder, { withFileTypes: true })
    .filter((e) => e.isFile() && !e.name.startsWith('.') &&
                   !/\.(part|wkdownload|crdownload)$/.test(e.name))
    .map((e) => e.name);
}

// What a tab downloaded into its folder, as name and bytes, once each file's size holds still.
// The folder is emptied when the tab opens, so that the browser names no file after another
// of the same name.
function folderDownloads(folder) {
  for (const name of finished(folder)) fs.rmSync(path.join(folder, name));
  return async () => {
    const names = finished(folder).sort();
    const out = [];
    for (const name of names) {
      const file = path.join(folder, name);
      let size = -1;
      for (let i = 0; i < 40 && size !== fs.statSync(file).size; ++i) {
        size = fs.statSync(file).size;
        await sleep(50);
      }
      out.push({ name, bytes: fs.readFileSync(file) });
    }
    return out;
  };
}

// Polls fn in the page until it returns something truthy, as Playwright's waitForFunction.
async function pollFor(evaluate, fn, arg, { timeout = 30000, polling = 50 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${fn}`);
    await sleep(polling);
  }
}

// A tab also takes a screenshot of an element, as a PNG (screenshot).
// What every tab shares, from its evaluate: the helpers of screen.mjs ask a tab for
// evaluate, waitForFunction, waitForTimeout, textContent and keyboard.press.
function tabOf(engine, parts) {
  const tab = {
    engine,
    messages: [],
    waitForTimeout: sleep,
    waitForFunction: (fn, arg, options) => pollFor(parts.evaluate, fn, arg, options),
    textContent: (selector) => parts.evaluate((s) => {
      const e = document.querySelector(s);
      return e ? e.textContent : null;
    }, selector),
    keyboard: { press: (key) => parts.press(key) },
    ...parts,
  };
  return tab;
}

// Keys as Playwright names them ("Alt+s", "Control+Pause", "Shift+Tab"): the modifiers, then
// the key.
const chord = (key) => {
  const parts = key === '+' ? ['+'] : key.split('+');
  return { modifiers: parts.slice(0, -1), key: parts.at(-1) };
};

// A Playwright or Puppeteer page's messages kept in the tab, then the page loaded. (What the
// page in one file fetches is checked in Chromium alone, by single_file.test.mjs: Firefox's
// driver does not report file: requests, and WebKit's reports none.)
async function listenAndGo(tab, page, url) {
  page.on('console', (m) => tab.messages.push(m.text()));
  page.on('pageerror', (e) => tab.messages.push('page error: ' + e.message));
  await page.goto(url);
  return tab;
}

// ---------------------------------------------------------------------------------------------
// Chromium: Playwright, as the rest of the browser test.

async function startChromium(scratch) {
  const browser = await launchBrowser();
  return {
    name: 'chromium',
    async open(url, size) {
      const context = await browser.newContext({ viewport: size, acceptDownloads: true });
      const page = await context.newPage();
      const downloads = [];
      page.on('download', (d) => downloads.push((async () => {
        const file = path.join(scratch, `chromium-${downloads.length}-${d.suggestedFilename()}`);
        await d.saveAs(file);
        return { name: d.suggestedFilename(), bytes: fs.readFileSync(file) };
      })()));
      const tab = tabOf('chromium', {
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        press: (key) => page.keyboard.press(key),
        click: (selector) => page.click(selector),
        screenshot: (selector) => page.locator(selector).screenshot(),
        screenText: () => spokenScreenText(page),
        chooseFile: (selector, file) => page.setInputFiles(selector, file),
        downloads: () => Promise.all(downloads),
        close: () => context.close(),
      });
      tab.waitForFunction = (fn, arg, options) => page.waitForFunction(fn, arg, options);
      return listenAndGo(tab, page, url);
    },
    close: () => browser.close(),
  };
}

// ---------------------------------------------------------------------------------------------
// Firefox: Puppeteer over WebDriver BiDi, headless, downloads into a folder without asking.

async function startFirefox(scratch, program) {
  const { default: puppeteer } = await import('puppeteer-core');
  const folder = path.join(scratch, 'firefox-downloads');
  fs.mkdirSync(folder, { recursive: true });
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: program, headless: true,
    userDataDir: path.join(scratch, 'firefox-profile'),
    extraPrefsFirefox: {
      'browser.download.dir': folder, 'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
    },
  });
  return {
    name: 'firefox',
    async open(url, size) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(size);
      const tab = tabOf('firefox', {
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        async press(key) {
          const { modifiers, key: last } = chord(key);
          for (const m of modifiers) await page.keyboard.down(m);
          // Puppeteer names the space bar by its character.
          await page.keyboard.press(last === 'Space' ? ' ' : last);
          for (const m of [...modifiers].reverse()) await page.keyboard.up(m);
        },
        click: (selector) => page.click(selector),
        screenshot: async (selector) => Buffer.from(await (await page.$(selector)).screenshot()),
        screenText: async () => {
          // The paragraphs of the "Screen text" region, as Firefox's accessibility tree has it.
          const region = await page.$('::-p-aria([name="Screen text"][role="region"])');
          if (!region) return [];
          const paragraphs = await region.$$('::-p-aria([role="paragraph"])');
          return Promise.all(paragraphs.map((p) => p.evaluate((e) => e.textContent)));
        },
        chooseFile: async (selector, file) => (await page.$(selector)).uploadFile(file),
        downloads: folderDownloads(folder),
        close: () => context.close(),
      });
      return listenAndGo(tab, page, url);
    },
    close: () => browser.close(),
  };
}

// ---------------------------------------------------------------------------------------------
// WebKit: WebKitWebDriver starting WebKitGTK's MiniBrowser on an Xvfb display of its own; its
// downloads land in the home folder it is given.

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// An Xvfb server on a display it picks itself; resolves to its process and display.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24',
                                '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let said = '';
    let errors = '';
    xvfb.stderr.on('data', (d) => { errors += d; });
    xvfb.stdio[3].on('data', (d) => {
      said += d;
      if (said.includes('\n')) resolve({ xvfb, display: `:${said.trim()}` });
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
  });
}

async function startWebKit(scratch, program) {
  const { Builder, By, Key } = await import('selenium-webdriver');
  const { xvfb, display } = await startXvfb();
  const home = path.join(scratch, 'webkit-home');
  fs.mkdirSync(home, { recursive: true });
  const port = await freePort();
  const driver = spawn(program, [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: 'ignore', env: { ...process.env, DISPLAY: display, HOME: home,
                            XDG_CONFIG_HOME: path.join(home, '.config'),
                            XDG_CACHE_HOME: path.join(home, '.cache'),
                            // Mesa's shader cache would be written by processes that end late.
                            MESA_SHADER_CACHE_DISABLE: 'true' },
  });
  const server = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 20000;
  for (;;) {
    try {
      if ((await fetch(`${server}/status`)).ok) break;
    } catch {
      // Not listening yet.
    }
    assert.ok(Date.now() < deadline, `${program} did not answer on ${server}`);
    await sleep(100);
  }
  const keys = {
    Alt: Key.ALT, Control: Key.CONTROL, Shift: Key.SHIFT, Pause: Key.PAUSE, Tab: Key.TAB,
    Enter: Key.ENTER, Escape: Key.ESCAPE, Space: ' ', ArrowLeft: Key.ARROW_LEFT,
    ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
    Minus: '-', Equal: '=', Period: '.', NumpadAdd: Key.ADD, NumpadSubtract: Key.SUBTRACT,
    ScrollLock: '\uE000',
  };
  const sessions = new Set();
  return {
    name: 'webkit',
    async open(url, size) {
      const session = await new Builder().usingServer(server).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { args: ['--automation'] },
      }).build();
      sessions.add(session);
      const evaluate = (fn, arg) =>
        session.executeScript(`return (${fn}).apply(null, arguments)`, arg);
      const tab = tabOf('webkit', {
        evaluate,
        async press(key) {
          const { modifiers, key: last } = chord(key);
          const k = keys[last] ?? last;
          let actions = session.actions();
          for (const m of modifiers) actions = actions.keyDown(keys[m]);
          actions = actions.keyDown(k).keyUp(k);
          for (const m of [...modifiers].reverse()) actions = actions.keyUp(keys[m]);
          await actions.perform();
        },
        click: async (selector) => (await session.findElement(By.css(selector))).click(),
        // WebKitWebDriver's screenshot of an element is not where the element is: the
        // window's, cut to the element's box.
        async screenshot(selector) {
          const box = await evaluate((s) => {
            const r = document.querySelector(s).getBoundingClientRect();
            return { x: r.left, y: r.top, w: r.width, h: r.height };
          }, selector);
          const shot = PNG.sync.read(Buffer.from(await session.takeScreenshot(), 'base64'));
          const out = new PNG({ width: Math.round(box.w), height: Math.round(box.h) });
          PNG.bitblt(shot, out, Math.round(box.x), Math.round(box.y), out.width, out.height,
                     0, 0);
          return PNG.sync.write(out);
        },
        async screenText() {
          // The paragraphs of the region whose accessible name and role WebKit computes as
          // "Screen text", a region; read again when the page replaced them meanwhile.
          for (let attempt = 0; ; ++attempt) {
            try {
              const region = await session.findElement(By.id('screen-text'));
              if (await region.getAriaRole() !== 'region' ||
                  await region.getAccessibleName() !== 'Screen text') return [];
              const out = [];
              for (const p of await region.findElements(By.css('p'))) {
                if (await p.getAriaRole() === 'paragraph')
                  out.push(await evaluate((e) => e.textContent, p));
              }
              return out;
            } catch (e) {
              if (e.name !== 'StaleElementReferenceError' || attempt >= 20) throw e;
            }
          }
        },
        chooseFile: async (selector, file) =>
          (await session.findElement(By.css(selector))).sendKeys(file),
        downloads: folderDownloads(home),
        close: async () => {
          sessions.delete(session);
          await session.quit();
        },
      });
      if (size) await session.manage().window().setRect({ x: 0, y: 0, ...size });
      await session.get(url);
      return tab;
    },
    async close() {
      for (const s of sessions) await s.quit().catch(() => {});
      // Ended, and waited for, so that nothing writes into the scratch folder afterwards.
      for (const p of [driver, xvfb]) {
        if (p.exitCode !== null || p.signalCode !== null) continue;
        const ended = new Promise((resolve) => p.once('exit', resolve));
        p.kill();
        await ended;
      }
    },
  };
}

// Starts the engine; scratch is a folder for its downloads and profile, removed by the caller.
export async function startEngine(name, scratch) {
  const found = findEngine(name);
  assert.ok(found.program, `${name}: no ${found.missing}`);
  if (name === 'chromium') return startChromium(scratch);
  if (name === 'firefox') return startFirefox(scratch, found.program);
  return startWebKit(scratch, found.program);
}

export const scratchFolder = (what) => fs.mkdtempSync(path.join(os.tmpdir(), `threebody-${what}-`));
