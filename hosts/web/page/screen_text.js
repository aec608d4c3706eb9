// The text of the screen: the lines that the program printed, as it reads them back from its
// text grid, in paragraphs that assistive technology reads (and announces, politely, when a
// new page comes), and that the Text button shows under the picture; and the picture's name.

import { buttons } from './bar.js';
import { layout } from './layout.js';
import { canvas, st } from './page_state.js';

const screenText = document.getElementById('screen-text');
const pictureName = canvas.getAttribute('aria-label');

export function showScreenText(text) {
  if (text === st.screenText) return;
  st.screenText = text;
  const lines = text.split('\n').filter((line) => line !== '');
  screenText.replaceChildren(...lines.map((line) => {
    const p = document.createElement('p');
    p.textContent = line;
    return p;
  }));
}

export function toggleText() {
  const shown = screenText.classList.toggle('shown');
  buttons.text.setAttribute('aria-pressed', shown ? 'true' : 'false');
  layout();
}

// The picture's name as the program gives it, or the page's own when it gives none.
export function namePicture(label) {
  canvas.setAttribute('aria-label', label || pictureName);
}
