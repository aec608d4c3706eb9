// The page around the demonstration: sizes the canvas, keeps the keyboard focus on it while
// the controls are used by mouse or touch, keeps a text of what the screen shows for
// assistive technology, shows how the program is doing, and carries the playback bar. The
// program itself is threebody.js with its .wasm; the host-side controls (pause, pace, hold,
// the walk, the read-out, the messages) are kept there, and the page shows what they say.

import {
  buildBar, describeBarKeys, enableControls, showPace, showPaused, showPressed,
  touchButtons,
} from './bar.js';
import { announce } from './announce.js';
import { setUpFocus } from './focus.js';
import { fillKeysDialog, showKeys, toggleKeys } from './keys_dialog.js';
import { setUpFullScreen } from './full_screen.js';
import { layout } from './layout.js';
import { canvas, page, program, running, st } from './page_state.js';
import {
  drawRecordingFrame, pressRecordEnded, recordingOn, recordingUnavailable, savePicture,
  startRecording, stopRecording,
} from './recording.js';
import { namePicture, showScreenText, toggleText } from './screen_text.js';
import { announceEvents, showDescription } from './description.js';
import { loadingText, say, showPageStatus, showProgramStatus } from './status_line.js';
import { openStory } from './story_chooser.js';
import { setUpTouch } from './touch.js';

// Full screen needs the browser's Fullscreen API, which some phones' browsers lack.
const canFullScreen = Boolean(document.documentElement.requestFullscreen);
const cannotFullScreen = 'this browser cannot show the page in full screen';

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(function () {});
  } else if (!canFullScreen) {
    say(cannotFullScreen);
  } else {
    document.documentElement.requestFullscreen().catch(function (e) {
      say('could not show the page in full screen: ' + e.message, true);
    });
  }
}

// From the title again, with the story shown, without loading the page again.
function startAgain() {
  const restart = program('_threebodyRestart');
  if (restart) restart();
}

function setState(state, message = '', error = false) {
  st.state = state;
  page.dataset.state = state;
  if (message) say(message, error);
  enableControls();
  layout();
}

buildBar({ record: pressRecordEnded, openStory, toggleText, toggleFullScreen, startAgain,
           toggleKeys },
         { recording: recordingOn, always: () => true },
         { record: recordingUnavailable,
           fullScreen: () => (canFullScreen ? '' : cannotFullScreen) });
setUpTouch(touchButtons());
setUpFocus();

// Caps Lock is known from key events alone, so from the first key on.
function noteCapsLock(e) {
  if (!e.getModifierState) return;
  const on = e.getModifierState('CapsLock');
  if (on === st.capsLock) return;
  st.capsLock = on;
  const tell = program('_threebodyCapsLock');
  if (tell) tell(on ? 1 : 0);
}
document.addEventListener('keydown', noteCapsLock, true);
setUpFullScreen();
document.addEventListener('keyup', noteCapsLock, true);

canvas.addEventListener('pointerdown', function () { canvas.focus(); });
window.addEventListener('load', function () { canvas.focus(); });
setState('loading');
showPageStatus(loadingText);
canvas.focus();

window.Module = {
  canvas: canvas,
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
  onRuntimeInitialized: function () {
    // The host keys' numbers and words are the program's: the bar and the dialog take them.
    describeBarKeys();
    fillKeysDialog();
    canvas.focus();
  },
  onThreebodyStart: function () {
    st.exitStatus = null;
    st.error = null;
    const first = st.state === 'loading';
    setState('running');
    // Laid out at last: the picture into view, which not every browser does for the focus
    // it had before the program sized it.
    if (first && canvas.scrollIntoView) canvas.scrollIntoView({ block: 'nearest' });
    // Caps Lock as the page last saw it, for the program's controls.
    const tell = program('_threebodyCapsLock');
    if (tell) tell(st.capsLock ? 1 : 0);
  },
  onThreebodyProgress: function (polls, waits) {
    st.polls = polls;
    st.waits = waits;
  },
  onThreebodyStatus: showProgramStatus,
  onThreebodyAnnounce: announce,
  onThreebodyPlayback: function (paused, pace) {
    st.paused = paused;
    st.pace = pace;
    showPace(pace);
    showPaused(paused);
  },
  onThreebodyClassroom: function (heldRun, hold, readout) {
    st.classroom = { heldRun, hold, readout };
    showPressed('hold', hold);
  },
  onThreebodyDescription: showDescription,
  onThreebodyEvents: announceEvents,
  onThreebodyKeys: showKeys,
  onThreebodySavePicture: savePicture,
  onThreebodyStartRecording: startRecording,
  onThreebodyStopRecording: stopRecording,
  onThreebodyFrame: drawRecordingFrame,
  onThreebodyOpenStory: openStory,
  onThreebodyFullScreen: toggleFullScreen,
  onThreebodyScreenText: showScreenText,
  onThreebodyPictureLabel: namePicture,
  onThreebodyError: function (message) {
    st.error = message;
  },
  onThreebodyEnd: function (exitStatus) {
    st.exitStatus = exitStatus;
    st.paused = false;
    namePicture('');
    if (exitStatus === 0) {
      setState('ended', 'The demonstration has ended. "Start again" shows it again.');
    } else {
      const why = st.error ? ': ' + st.error : '';
      setState('ended', 'The demonstration stopped' + why + '.', true);
    }
  },
  onAbort: function (what) {
    if (st.state === 'failed') return;
    setState('failed');
    showPageStatus('The demonstration could not go on (' + what + '). ' +
                   'Reload the page to start it again.', true);
  },
};

if (typeof WebAssembly !== 'object') {
  setState('failed');
  showPageStatus('This browser has no WebAssembly, which the demonstration needs.', true);
}
// The page in one file (threebody.html) has the program inside and needs no server; this
// page, opened from a file, could not fetch its WebAssembly, and does not try.
if (location.protocol === 'file:' && !document.documentElement.hasAttribute('data-one-file')) {
  Module.instantiateWasm = function () { return {}; };
  setState('failed');
  showPageStatus('This page needs a web server; open threebody.html, the page in one file, ' +
                 'instead.', true);
}
