// Where the keys go: a click anywhere but on a control gives them back to the picture (the
// page's body would take them and do nothing), unless it chose some text to copy. And whether
// the keyboard has been used since the last touch, which alone shows the focus ring on a touch
// screen (body[data-keyboard]).

import { canvas, page } from './page_state.js';

const controlsAt = 'button, input, select, textarea, a[href], dialog, [tabindex]';

export function setUpFocus() {
  document.addEventListener('click', function (e) {
    if (e.target instanceof Element && e.target.closest(controlsAt)) return;
    const chosen = window.getSelection ? window.getSelection() : null;
    if (chosen && !chosen.isCollapsed) return;
    canvas.focus();
  });

  document.addEventListener('keydown', function () { page.dataset.keyboard = ''; }, true);
  document.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch') delete page.dataset.keyboard;
  }, true);
}
