// The playback bar, built from one list: each control's name, what it shows and does, and when
// it can be used. A control with hostKey sends that host key, by its action's name in the
// program's table; the others act on the page. Used by mouse or touch, every control gives the
// focus back to the picture (a dialog's then takes it, and gives it back there). A control
// marked unavailable is disabled where the browser lacks what it needs, and says why.

import { hostKeyNamed, pressHostKey, typeKey } from './host_keys.js';
import { canvas, running, st } from './page_state.js';
import { rove } from './toolbar.js';

const bar = document.getElementById('controls');

// Icons are drawn, not taken from a font that may lack them.
const svg = (path) => '<svg aria-hidden="true" focusable="false" width="20" height="20" ' +
  `viewBox="0 0 20 20"><path fill="currentColor" d="${path}"/></svg>`;
const icons = {
  pause: svg('M5 3h4v14H5zM11 3h4v14h-4z'),
  resume: svg('M5 3l12 7-12 7z'),
  slower: svg('M3 9h14v2H3z'),
  faster: svg('M9 3h2v6h6v2h-6v6H9v-6H3V9h6z'),
};

// The page's own acts, given by the parts of the page that do them (buildBar).
const controls = [
  { id: 'pause', label: 'Pause', icon: icons.pause, hostKey: 'pause' },
  { id: 'slower', label: 'Slower', icon: icons.slower, hostKey: 'slower' },
  { id: 'pace', output: true },
  { id: 'faster', label: 'Faster', icon: icons.faster, hostKey: 'faster' },
  { id: 'save', text: 'Save picture', hostKey: 'savePicture' },
  { id: 'record', text: 'Record', hostKey: 'record', pressed: false, act: 'record',
    whenEnded: 'recording', unavailable: 'record' },
  { id: 'story', text: 'Story\u2026', hostKey: 'openStory', act: 'openStory',
    whenEnded: 'always', needsProgram: true },
  { id: 'text', text: 'Text', pressed: false, act: 'toggleText', whenEnded: 'always',
    controls: 'screen-text' },
  { id: 'fullscreen', text: 'Full screen', hostKey: 'fullScreen', act: 'toggleFullScreen',
    whenEnded: 'always', unavailable: 'fullScreen' },
  { id: 'restart', text: 'Start again', act: 'startAgain', whenEnded: 'always',
    needsProgram: true },
  { id: 'previous', text: 'Previous', hostKey: 'back' },
  { id: 'next', text: 'Next', hostKey: 'forward' },
  { id: 'hold', text: 'Hold ends', pressed: false, hostKey: 'hold' },
  { id: 'keys-button', text: 'Keys', hostKey: 'keyPanel', act: 'toggleKeys', whenEnded: 'always',
    dialog: true },
  // What the bodies do: in words, and in sound.
  { id: 'describe', text: 'Describe', pressed: false, hostKey: 'describe' },
  { id: 'sound', text: 'Sound', pressed: false, hostKey: 'sound' },
  // On a touch screen, the keys that the program reads in a run. C repeats while held, as
  // the key does; N acts once per press.
  { id: 'key-c', text: 'C', label: 'C: clear the picture, hold to animate', touch: true,
    types: 'c', repeats: true },
  { id: 'key-n', text: 'N', label: 'N: next sequence', touch: true, types: 'n' },
];

export const buttons = {};
let acts = {};
let enabledWhenEnded = {};
let lacking = {};

// Why the control cannot be used in this browser, or nothing.
function whyUnavailable(control) {
  const test = control.unavailable && lacking[control.unavailable];
  return test ? test() : '';
}

// The chords of the control's host key in the words of the program's table, for its tooltip
// and aria-keyshortcuts (which names the keys as KeyboardEvent.key does, "+" between them).
function describeKeys(control) {
  const key = control.hostKey && hostKeyNamed(control.hostKey);
  if (!key) return;
  const name = control.label || control.text;
  const button = control.button;
  const why = whyUnavailable(control);
  button.title = `${name} (${key.keys})` + (why ? ': ' + why : '');
  button.setAttribute('aria-keyshortcuts', key.keys.split(', ')
    .map((chord) => chord.replace('Minus', '-').replace('Plus', '+')).join(' '));
}

// Builds the bar. given: the page's own acts by name; whenEnded: the tests that keep a
// control usable once the program has ended; unavailable: by name, why a control cannot be
// used in this browser ('' where it can).
export function buildBar(given, whenEnded, unavailable) {
  acts = given;
  enabledWhenEnded = whenEnded;
  lacking = unavailable;
  for (const control of controls) {
    if (control.output) {
      const output = document.createElement('output');
      output.id = control.id;
      output.setAttribute('aria-label', 'Pace');
      // The pace is news when it changes, spoken once by the announcement.
      output.setAttribute('aria-live', 'off');
      output.textContent = '2,000 steps a second';
      bar.append(output);
      continue;
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.id = control.id;
    if (control.hostKey) button.dataset.hostKey = control.hostKey;
    if (control.icon) button.innerHTML = control.icon;
    else button.textContent = control.text;
    if (control.label) button.setAttribute('aria-label', control.label);
    if (control.pressed !== undefined) button.setAttribute('aria-pressed', 'false');
    if (control.controls) button.setAttribute('aria-controls', control.controls);
    if (control.dialog) button.setAttribute('aria-haspopup', 'dialog');
    if (control.touch) button.classList.add('touch');
    control.button = button;
    buttons[control.id] = button;
    bar.append(button);

    // A mouse press leaves the focus where it is; a click by mouse or touch gives it to the
    // picture first, so that the program's keys go on working (and a dialog it opens gives the
    // focus back there). From the keyboard (Enter or Space, a click of detail 0) the focus
    // stays on the button.
    button.addEventListener('mousedown', function (e) { e.preventDefault(); });
    button.addEventListener('click', function (e) {
      if (e.detail !== 0) canvas.focus();
      if (control.types) {
        // A pointer has typed it on pressing.
        if (e.detail === 0) typeKey(control.types);
      } else if (control.hostKey && running()) {
        pressHostKey(control.hostKey);
      } else if (control.act) {
        // The page's own, or what the page still does once the program has ended.
        acts[control.act]();
      }
    });
  }
  rove();
}

// Once the program has loaded: the keys' words from its table.
export function describeBarKeys() {
  for (const control of controls) {
    if (control.button && control.hostKey) describeKeys(control);
  }
  showPaused(false);
}

export function touchButtons() {
  return controls.filter((c) => c.types);
}

export function enableControls() {
  for (const control of controls) {
    if (!control.button) continue;
    const test = control.whenEnded && enabledWhenEnded[control.whenEnded];
    // A page whose program could not load has no story to read and nothing to start again.
    const lacking = control.needsProgram && st.state === 'failed';
    control.button.disabled = whyUnavailable(control) !== '' ||
                              (!running() && (lacking || !(test && test())));
  }
  rove();
}

export function showPace(pace) {
  document.getElementById('pace').textContent = pace;
}

export function showPaused(paused) {
  const pause = buttons.pause;
  pause.innerHTML = paused ? icons.resume : icons.pause;
  pause.setAttribute('aria-label', paused ? 'Resume' : 'Pause');
  const key = hostKeyNamed('pause');
  pause.title = (paused ? 'Resume' : 'Pause') + (key ? ` (${key.keys})` : '');
}

export function showPressed(id, on, text) {
  buttons[id].setAttribute('aria-pressed', on ? 'true' : 'false');
  if (text) buttons[id].textContent = text;
}
