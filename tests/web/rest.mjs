// How much the page works while the program waits for a key: Chromium's own count of task time
// for the page, and the CPU time of the renderer processes read from /proc, over a stretch.

import fs from 'node:fs';

// utime + stime of a process, in seconds.
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// The renderer processes of the browser, by Chromium's own list.
async function rendererPids(browser) {
  const session = await browser.newBrowserCDPSession();
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  return processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
}

// Over seconds of waiting: the page's TaskDuration in ms, and its renderer's share of a core.
// The page's renderer is the one that has worked most so far (it has loaded and run the
// program); the others, such as a spare one the browser keeps, are listed too.
export async function restFigure(browser, page, seconds = 5) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const pids = await rendererPids(browser);
  const cpu = () => pids.map(cpuSeconds);
  const [task0, cpu0, t0] = [await task(), cpu(), Date.now()];
  // The stretch measured: nothing is awaited, the page is watched doing nothing.
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const [task1, cpu1, t1] = [await task(), cpu(), Date.now()];
  await cdp.detach();
  const wall = (t1 - t0) / 1000;
  const renderers = pids.map((pid, i) => ({ pid, cpu_s: cpu0[i], share: (cpu1[i] - cpu0[i]) / wall }));
  const own = renderers.reduce((a, b) => (b.cpu_s > a.cpu_s ? b : a));
  return { taskDuration_ms: (task1 - task0) * 1000, rendererShare: own.share, renderers };
}
