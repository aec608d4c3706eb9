// The text of the screen: the lines that the program printed, as it reads them back from its
// text grid, in paragraphs that assistive technology reads (and announces, politely, when a
// new screen comes), and that the Text button shows under the picture; and the picture's name.
// Every screen the program shows reaches it, in order, however briefly it was shown. The
// key-help panel is a region of its own, left alone while it stays the same, so that it is
// read once and not again with every page.

import { inTurn } from './announce.js';
import { buttons } from './bar.js';
import { layout } from './layout.js';
import { canvas, st } from './page_state.js';

const screenText = document.getElementById('screen-text');
const before = document.getElementById('screen-lines');
const panel = document.getElementById('screen-panel');
const after = document.getElementById('screen-closing');
const runEvents = document.getElementById('run-events');
const pictureName = canvas.getAttribute('aria-label');

function paragraphs(element, text) {
  if (element.dataset.text === text) return;
  element.dataset.text = text;
  element.replaceChildren(...text.split('\n').filter((line) => line !== '').map((line) => {
    const p = document.createElement('p');
    p.textContent = line;
    return p;
  }));
}

// The program's lines: those of the picture's viewport, those of its margin (the key-help
// panel) and those of the first column (the closing texts).
export function showScreenText(lines, margin, closing) {
  inTurn(function () {
    const text = lines + margin + closing;
    if (text === st.screenText) return false;
    st.screenText = text;
    paragraphs(before, lines);
    paragraphs(panel, margin);
    panel.hidden = margin === '';
    paragraphs(after, closing);
    return true;
  });
}

export function toggleText() {
  const shown = screenText.classList.toggle('shown');
  runEvents.classList.toggle('shown', shown);
  // Shown, they may scroll, so the keyboard can reach them; hidden, they are no stops of the
  // Tab order.
  for (const box of [screenText, runEvents]) {
    if (shown) box.tabIndex = 0;
    else box.removeAttribute('tabindex');
  }
  buttons.text.setAttribute('aria-pressed', shown ? 'true' : 'false');
  layout();
}

// The picture's name as the program gives it for the screen shown, or the page's own before
// the first screen and once the program has ended.
export function namePicture(label) {
  canvas.setAttribute('aria-label', label || pictureName);
}
