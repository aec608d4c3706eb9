// Touch: the C and N buttons, which show while a touch screen is in use (a coarse pointer, or
// a touch on the page), and a tap on the picture, which is a space: it turns a page and does
// nothing in a run, unless it is the click that gives the keys back to the page.

import { layout } from './layout.js';
import { typeKey } from './host_keys.js';
import { clickGaveKeysBack } from './keys_away.js';
import { canvas, page } from './page_state.js';
import { rove } from './toolbar.js';

// A touch key types its letter on pressing; C, held, then repeats at a keyboard's usual rate
// (half a second, then 30 a second), which is what animates a run.
function holdToType(button, character, repeats) {
  const repeatDelay_ms = 500;
  const repeatInterval_ms = 33;
  let delay = 0;
  let repeat = 0;
  const release = function () {
    clearTimeout(delay);
    clearInterval(repeat);
    delay = repeat = 0;
  };
  button.addEventListener('pointerdown', function (e) {
    if (e.button !== 0 || button.disabled) return;
    e.preventDefault();
    release();
    if (button.setPointerCapture) button.setPointerCapture(e.pointerId);
    typeKey(character);
    if (!repeats) return;
    delay = setTimeout(function () {
      repeat = setInterval(function () { typeKey(character); }, repeatInterval_ms);
    }, repeatDelay_ms);
  });
  for (const end of ['pointerup', 'pointercancel', 'lostpointercapture'])
    button.addEventListener(end, release);
  button.addEventListener('contextmenu', function (e) { e.preventDefault(); });
}

function showTouchKeys(on) {
  if (on === ('touch' in page.dataset)) return;
  if (on) page.dataset.touch = '';
  else delete page.dataset.touch;
  layout();
  rove();
}

// keys: the bar's touch buttons, { button, types, repeats }.
export function setUpTouch(keys) {
  for (const key of keys) holdToType(key.button, key.types, key.repeats);
  canvas.addEventListener('click', function () {
    if (!clickGaveKeysBack()) typeKey(' ');
  });
  const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  if (coarse) {
    showTouchKeys(coarse.matches);
    coarse.addEventListener('change', function () { showTouchKeys(coarse.matches); });
  }
  document.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch') showTouchKeys(true);
  }, true);
}
