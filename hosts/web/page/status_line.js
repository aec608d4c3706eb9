// The status line under the bar and the tab's title. While the program runs, what they say
// is the program's: its controls keep the rule (what stands stays, news shows for 5 seconds in
// front of it, an error until the next news) and hand the page the words, the line's kind and
// the title. Before the program has loaded, or once it cannot go on, the page says it itself.

import { announce } from './announce.js';
import { program, st } from './page_state.js';

const status = document.getElementById('status');
const programName = 'The Three-Body Problem';

function show(line, error, title) {
  if (status.textContent !== line) status.textContent = line;
  status.dataset.kind = error ? 'error' : 'information';
  if (document.title !== title) document.title = title;
}

// From the program: the line, whether it is an error, the tab's title, and the message as the
// window's title would have it.
export function showProgramStatus(line, error, title, message) {
  st.message = message;
  show(line, error, title);
}

// The page's own words, when the program cannot say them: loading, a page that cannot run.
export function showPageStatus(line, error = false) {
  show(line, error, programName);
  if (line) announce(line);
}

// News (or an error) for the status line from the page: given to the program's controls,
// which time it; the page's own line when there is no program to take it.
export function say(text, error = false) {
  const tell = program('threebodyNews');
  if (tell && st.state !== 'loading' && st.state !== 'failed') tell(text, error);
  else showPageStatus(text, error);
}


export const loadingText = status.textContent;
