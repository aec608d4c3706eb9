// The playback bar as one stop of the Tab order: the arrow keys move between its buttons, Home
// and End go to the first and the last, and Tab leaves it from the button last used. A button
// that cannot be used (disabled, or hidden as C and N are without a touch screen) is passed
// over.

const bar = document.getElementById('controls');
// The button last focused, and the one that now has the Tab stop.
let chosen = null;
let current = null;

const usable = () => Array.from(bar.querySelectorAll('button'))
  .filter((button) => !button.disabled && button.offsetParent !== null);

// Only the current button is in the Tab order: the one last focused, or while it cannot be
// used (or none has been), the first that can.
export function rove() {
  const list = usable();
  current = list.includes(chosen) ? chosen : list[0] || null;
  for (const button of bar.querySelectorAll('button')) button.tabIndex = button === current ? 0 : -1;
}

bar.addEventListener('focusin', function (e) {
  if (e.target.tagName !== 'BUTTON') return;
  chosen = e.target;
  rove();
});

bar.addEventListener('keydown', function (e) {
  // With a modifier, an arrow is a host key (Alt+Left, Alt+Right) or the browser's.
  if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
  const list = usable();
  const at = list.indexOf(document.activeElement);
  if (at < 0) return;
  const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: list.length - 1 }[e.key];
  if (to === undefined) return;
  e.preventDefault();
  list[(to + list.length) % list.length].focus();
});
