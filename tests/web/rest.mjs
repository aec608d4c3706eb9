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

// Over seconds of waiting: the page's TaskDuration in ms and the renderers' share of a core.
export async function restFigure(browser, page, seconds = 5) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const pids = await rendererPids(browser);
  const cpu = () => pids.reduce((sum, pid) => sum + cpuSeconds(pid), 0);
  const [task0, cpu0, t0] = [await task(), cpu(), Date.now()];
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const [task1, cpu1, t1] = [await task(), cpu(), Date.now()];
  await cdp.detach();
  return { taskDuration_ms: (task1 - task0) * 1000,
           rendererShare: (cpu1 - cpu0) / ((t1 - t0) / 1000), renderers: pids.length };
}
