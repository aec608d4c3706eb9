// What the bodies do, on the page: the Describe and Sound buttons pressed as the controls
// have them, each announcement of the run's events said politely in a live region of its own
// (the controls space them at most one in 2 s and merge those close together), and the run's
// events listed in the Text view.

import { inTurn } from './announce.js';
import { showPressed } from './bar.js';
import { st } from './page_state.js';
import { showSound } from './sound.js';

const said = document.getElementById('events-said');
const list = document.getElementById('run-events-list');

export function showDescription(describing, sound, lines, from) {
  showPressed('describe', describing);
  showPressed('sound', sound);
  st.describing = describing;
  if (sound !== st.sound) {
    st.sound = sound;
    showSound(sound);
  }
  // From the first line: a new run's.
  if (from === 0) list.replaceChildren();
  for (const line of lines.split('\n')) {
    if (line === '') continue;
    st.eventsListed.push({ at: performance.now(), line });
    const item = document.createElement('li');
    item.textContent = line;
    list.append(item);
  }
}

// Each announcement once, in its turn with everything else the page says.
export function announceEvents(text) {
  st.eventsSaid.push({ at: performance.now(), text });
  inTurn(function () {
    said.textContent = text;
    return true;
  });
}
