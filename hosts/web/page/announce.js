// What the page says aloud, through live regions that speak when spoken to. Everything said,
// the screen's text and the announcements alike, takes its turn in one queue: each is given a
// moment of its own (a quarter of a second at least, so that assistive technology sees every
// one, in the order they came, even when several come within a frame).

const hold_ms = 250;
const queue = [];
let shownAt = -Infinity;
let timer = 0;

function pump() {
  if (timer) return;
  while (queue.length > 0) {
    const wait = shownAt + hold_ms - performance.now();
    if (wait > 0) {
      timer = setTimeout(function () { timer = 0; pump(); }, wait);
      return;
    }
    // An item that changes nothing takes no turn.
    if (queue.shift()()) shownAt = performance.now();
  }
}

// say(): puts something on the page in its turn; it returns whether it changed anything.
export function inTurn(say) {
  queue.push(say);
  pump();
}

const announcement = document.getElementById('announcement');

// News, a pause, a held end, Caps Lock, the read-out asked for: said once each.
export function announce(text) {
  inTurn(function () {
    announcement.textContent = text;
    return true;
  });
}
