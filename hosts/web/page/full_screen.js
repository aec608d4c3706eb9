// The page in full screen is the picture: the bar and the help go over its foot and hide
// after a few seconds without a mouse movement, a tap or Tab, as video players do, and come
// back on one; the status line stays over the picture, so that its messages show.

import { layout } from './layout.js';
import { page, program } from './page_state.js';

// How long the bar and the help stay without input.
export const controlsShown_ms = 3000;

let hideTimer = null;

function showControls() {
  delete page.dataset.idle;
  clearTimeout(hideTimer);
  hideTimer = null;
  if (!document.fullscreenElement) return;
  hideTimer = setTimeout(function () {
    // A button with the focus keeps the bar: Tab brought it there.
    if (!document.activeElement || !document.activeElement.closest('#controls'))
      page.dataset.idle = '';
  }, controlsShown_ms);
}

// The controls learn it: Esc leaves full screen there, and only there.
function tellFullScreen() {
  const tell = program('_threebodyFullScreen');
  if (tell) tell(document.fullscreenElement ? 1 : 0);
}

function fullScreenChanged() {
  if (document.fullscreenElement) page.dataset.fullscreen = '';
  else delete page.dataset.fullscreen;
  tellFullScreen();
  showControls();
  layout();
}

export function setUpFullScreen() {
  document.addEventListener('fullscreenchange', fullScreenChanged);
  document.addEventListener('mousemove', showControls);
  document.addEventListener('pointerdown', showControls);
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Tab') showControls();
    // Before the program's handler: full screen as it is now, not as its event last said.
    if (e.key === 'Escape') tellFullScreen();
  }, true);
}
