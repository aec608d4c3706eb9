// What the page says aloud, through live regions that speak when spoken to: each message is
// given its own moment (a quarter of a second at least, so that assistive technology sees
// every one, in order, even when several come within a frame), and nothing is said twice in a
// row.

const hold_ms = 250;

// A queue that shows its items one by one, each for at least hold_ms; show(item) puts one on
// the page, same(a, b) tells whether two items say the same.
export function spacedQueue(show, same = (a, b) => a === b) {
  const queue = [];
  let last;
  let shownAt = -Infinity;
  let timer = 0;
  const pump = function () {
    if (timer) return;
    while (queue.length > 0) {
      const wait = shownAt + hold_ms - performance.now();
      if (wait > 0) {
        timer = setTimeout(function () { timer = 0; pump(); }, wait);
        return;
      }
      const next = queue.shift();
      if (last !== undefined && same(last, next)) continue;
      last = next;
      show(next);
      shownAt = performance.now();
    }
  };
  return function (item) {
    queue.push(item);
    pump();
  };
}

const announcement = document.getElementById('announcement');

// News, a pause, a held end, Caps Lock, the read-out asked for: said once each.
export const announce = spacedQueue(function (text) {
  announcement.textContent = text;
}, () => false);
