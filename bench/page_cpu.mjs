#!/usr/bin/env node
// What showing run 1 for 10 seconds costs: the processor time of every process of headless
// Chromium on the page, by kind (browser, renderer, GPU, the rest), beside headless Firefox's
// and WebKit's (all of an engine's processes together, where Debian's firefox-esr and
// webkit2gtk-driver are installed; WebKit's X server apart) and the window under Xvfb on the
// same machine, the page at rest on its title, and the browser with an empty page.
// A benchmark, not a test: it prints the figures side by side, in percent of one core, and
// fails only when something does not come up.
//
// Usage: node bench/page_cpu.mjs [WEB_FOLDER [THREEBODY]]
//   WEB_FOLDER: the page as built (build/web); THREEBODY: the desktop program
//   (build/release/app/threebody). Needs the browser test's packages (npm ci in tests/web),
//   Debian's chromium, Xvfb and xdotool.

import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..');
const web = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const program = path.resolve(process.argv[3] || path.join(root, 'build/release/app/threebody'));
process.env.THREEBODY_WEB_ROOT = web;
const { launchBrowser, serve } = await import(path.join(root, 'tests/web/screen.mjs'));
const { findEngine, startEngine, scratchFolder } =
  await import(path.join(root, 'tests/web/engines.mjs'));

const seconds = 10;
// At rest a share is a few clock ticks of /proc's, so it is taken over longer.
const restSeconds = 30;
const tick = Number(execFileSync('getconf', ['CLK_TCK']).toString());
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function fail(message) {
  console.error(`page_cpu: ${message}`);
  process.exit(1);
}

// Processor seconds of a process so far, user and system; 0 for one that has gone.
function cpuSeconds(pid) {
  try {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return (Number(fields[11]) + Number(fields[12])) / tick;
  } catch {
    return 0;
  }
}

// Every process below pid, by its parent's link in /proc.
function descendants(pid) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const parent = Number(fs.readFileSync(`/proc/${name}/stat`, 'utf8')
        .split(') ')[1].split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch { /* gone meanwhile */ }
  }
  const out = [];
  const walk = (p) => (children.get(p) || []).forEach((c) => { out.push(c); walk(c); });
  walk(pid);
  return out;
}

// Chromium's kind of process, from its command line; null for another program's.
function kindOf(pid) {
  let line = '';
  try {
    line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ');
  } catch {
    return null;
  }
  if (/^\S*Xvfb /.test(line)) return 'X server';
  if (!/chrom/i.test(line)) return null;
  const type = /--type=([\w-]+)/.exec(line);
  if (!type) return 'browser';
  if (type[1] === 'renderer') return 'renderer';
  if (type[1] === 'gpu-process') return 'GPU';
  return 'other';
}

// The share of a core each kind of process took over `over` seconds from now.
async function measure(pids, over = seconds) {
  const before = new Map(pids.map((p) => [p, cpuSeconds(p)]));
  const start = performance.now();
  await sleep(over * 1000);
  const elapsed = (performance.now() - start) / 1000;
  const shares = {};
  for (const p of pids) {
    const kind = kindOf(p) || 'other';
    shares[kind] = (shares[kind] || 0) + ((cpuSeconds(p) - before.get(p)) / elapsed) * 100;
  }
  return shares;
}

async function page() {
  if (!fs.existsSync(path.join(web, 'index.html'))) fail(`no page in ${web}: build it`);
  const server = await serve(web);
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
    const tab = await context.newPage();
    // The browser's own cost with an empty page, for the page's share beside it.
    await sleep(2000);
    const blank = await measure(descendants(process.pid).filter((p) => kindOf(p)), restSeconds);
    await tab.goto(`http://127.0.0.1:${server.address().port}/`);
    await tab.waitForFunction(() => window.threebodyStatus.state === 'running');
    await tab.waitForFunction(() => window.threebodyStatus.waits > 0);
    const chromium = descendants(process.pid).filter((p) => kindOf(p));
    const rest = await measure(chromium, restSeconds);
    // Through the introduction to run 1, which then shows.
    for (let i = 0; i < 3; ++i) {
      await tab.keyboard.press('x');
      await sleep(300);
    }
    const running = await measure(descendants(process.pid).filter((p) => kindOf(p)));
    return { blank, rest, running };
  } finally {
    await browser.close();
    server.close();
  }
}

// Another engine on the same page, every one of its processes together, with the X server
// apart where the engine draws into one (WebKit's MiniBrowser on an Xvfb of its own); null
// where the engine is not installed.
async function otherEngine(name) {
  if (!findEngine(name).program) return null;
  const server = await serve(web);
  const scratch = scratchFolder('page-cpu');
  const engine = await startEngine(name, scratch);
  try {
    const tab = await engine.open(`http://127.0.0.1:${server.address().port}/`,
                                  { width: 1400, height: 1000 });
    await tab.waitForFunction(() => window.threebodyStatus && window.threebodyStatus.waits > 0,
                              undefined, { timeout: 30000 });
    // Firefox keeps busy for some seconds after it starts, whatever the page.
    await sleep(10000);
    const all = () => descendants(process.pid);
    const rest = await measure(all(), restSeconds);
    for (let i = 0; i < 3; ++i) {
      await tab.press('x');
      await sleep(300);
    }
    const running = await measure(all());
    return { rest, running };
  } finally {
    await engine.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

async function window() {
  if (!fs.existsSync(program)) fail(`no desktop program at ${program}: build it`);
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten',
                              'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    xvfb.on('error', () => reject(new Error('Xvfb (Debian package xvfb) does not start')));
    xvfb.stdio[3].once('data', (d) => resolve(':' + d.toString().trim()));
  }).catch((e) => fail(e.message));
  const env = { ...process.env, DISPLAY: display };
  const shown = spawn(program, [], { env, stdio: 'ignore' });
  try {
    const found = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid',
                                           String(shown.pid)], { env, timeout: 30000 })
      .toString().split('\n')[0];
    if (!found) fail('the window did not come up');
    await sleep(2000);
    const before = cpuSeconds(shown.pid);
    await sleep(restSeconds * 1000);
    const rest = { window: ((cpuSeconds(shown.pid) - before) / restSeconds) * 100 };
    for (let i = 0; i < 3; ++i) {
      execFileSync('xdotool', ['key', '--window', found, 'x'], { env });
      await sleep(300);
    }
    const start = cpuSeconds(shown.pid);
    const t0 = performance.now();
    await sleep(seconds * 1000);
    const running = { window: ((cpuSeconds(shown.pid) - start) / ((performance.now() - t0) /
                                                                  1000)) * 100 };
    return { rest, running };
  } finally {
    shown.kill();
    xvfb.kill();
  }
}

const sum = (shares) => Object.values(shares).reduce((a, b) => a + b, 0);
const pc = (v) => `${v.toFixed(1).padStart(6)} %`;

const browserFigures = await page();
const engineFigures = {
  Firefox: await otherEngine('firefox'),
  WebKit: await otherEngine('webkit'),
};
const windowFigures = await window();
console.log(`CPU, percent of one core, run 1 (2,000 steps a second) over ${seconds} s, at rest ` +
            `over ${restSeconds} s`);
console.log('                      page (headless Chromium)   window (Xvfb)');
for (const kind of ['browser', 'renderer', 'GPU', 'other']) {
  console.log(`run 1  ${kind.padEnd(14)} ${pc(browserFigures.running[kind] || 0)}`);
}
console.log(`run 1  total          ${pc(sum(browserFigures.running))}` +
            `                ${pc(windowFigures.running.window)}`);
console.log(`at rest (title) total ${pc(sum(browserFigures.rest))}` +
            `                ${pc(windowFigures.rest.window)}`);
console.log(`an empty page total   ${pc(sum(browserFigures.blank))}`);
const packages = { Firefox: 'firefox-esr', WebKit: 'webkit2gtk-driver' };
for (const [name, figures] of Object.entries(engineFigures)) {
  if (!figures) {
    console.log(`${name}: not measured (Debian package ${packages[name]})`);
    continue;
  }
  const apart = (shares) => {
    const x = shares['X server'] || 0;
    return `${pc(sum(shares) - x)}` + (x ? ` (and its X server ${pc(x)})` : '');
  };
  console.log(`${name}: run 1 ${apart(figures.running)}, at rest ${apart(figures.rest)}`);
}
console.log(`run 1: the page costs ${(sum(browserFigures.running) /
  Math.max(windowFigures.running.window, 0.01)).toFixed(1)} times the window`);
