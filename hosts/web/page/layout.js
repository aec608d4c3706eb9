// The picture's size: the largest 4:3 that fits beside everything else on the page, beside
// the bar in a landscape phone's layout and above it otherwise. The program sizes it, with
// the same fit as the desktop window; until it runs, a plain 4:3 box stands.

import { canvas, main, program, st } from './page_state.js';

export function layout() {
  const style = getComputedStyle(main);
  const sideways = style.flexDirection === 'row';
  const gap = parseFloat(sideways ? style.columnGap : style.rowGap) || 0;
  let others = 0;
  for (const element of main.children) {
    if (element === canvas || element.offsetParent === null) continue;
    if (getComputedStyle(element).position !== 'static') continue;
    others += (sideways ? element.offsetWidth : element.offsetHeight) + gap;
  }
  let width = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  let height = window.innerHeight - parseFloat(style.paddingTop) -
               parseFloat(style.paddingBottom);
  if (sideways) width -= others;
  else height -= others;
  const ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
  const fit = program('_threebodyLayout');
  if (st.state !== 'loading' && fit) {
    fit(Math.max(0, Math.floor(width * ratio)), Math.max(0, Math.floor(height * ratio)), ratio);
  } else {
    const w = Math.max(0, Math.min(width, (height * 4) / 3));
    canvas.style.width = w + 'px';
    canvas.style.height = (w * 3) / 4 + 'px';
  }
}

window.addEventListener('resize', layout);
