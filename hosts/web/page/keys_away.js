// The keyboard gone to the browser (its downloads panel, another window): while the program
// runs, its status line says so and how to go on. The click that gives the keys back to the
// page does only that; a click within a moment of the window getting the focus back is that
// click too.

import { canvas, program, running } from './page_state.js';

let away = false;
let back_ms = -Infinity;
let clickGivesKeysBack = false;

function tell(on) {
  if (on === away) return;
  away = on;
  const send = program('_threebodyKeysAway');
  if (send) send(on ? 1 : 0);
}

window.addEventListener('blur', function () { tell(running()); });
window.addEventListener('focus', function () {
  if (away) back_ms = performance.now();
  tell(false);
});
canvas.addEventListener('pointerdown', function () {
  clickGivesKeysBack = away || performance.now() - back_ms < 500;
  tell(false);
}, true);

// Whether the click just made was the one that gave the keys back (asked once per click).
export function clickGaveKeysBack() {
  const was = clickGivesKeysBack;
  clickGivesKeysBack = false;
  return was;
}
