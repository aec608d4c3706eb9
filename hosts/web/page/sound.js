// The run's sound on the page, through Web Audio: a script processor that asks the program for
// each block of samples (threebodySound, the same feed and mixer as the window's audio and
// --sound-track), played while the Sound button is pressed. A browser lets audio start only
// after a key or a click on the page: until then the sound waits. The recording takes the
// same samples (soundStream).

import { program, st } from './page_state.js';

const blockFrames = 1024;
let context = null;
let output = null;
let stream = null;

function render(e) {
  const sound = program('_threebodySound');
  const left = e.outputBuffer.getChannelData(0);
  const right = e.outputBuffer.getChannelData(1);
  left.fill(0);
  right.fill(0);
  if (!sound || !st.sound) return;
  // The program hands the samples back through onThreebodySound, within the call.
  Module.onThreebodySound = function (samples) { copy(samples, left, right); };
  sound(left.length);
}

function copy(samples, left, right) {
  const n = Math.min(left.length, samples.length / 2);
  let peak = 0;
  for (let i = 0; i < n; ++i) {
    left[i] = samples[2 * i];
    right[i] = samples[2 * i + 1];
    peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
  }
  st.soundPeak = Math.max(st.soundPeak, peak);
}

function start() {
  if (context) {
    if (context.state === 'suspended') context.resume().catch(function () {});
    return;
  }
  const Audio = window.AudioContext || window.webkitAudioContext;
  if (!Audio) return;
  context = new Audio({ sampleRate: 44100 });
  output = context.createScriptProcessor(blockFrames, 0, 2);
  output.onaudioprocess = render;
  output.connect(context.destination);
  if (context.createMediaStreamDestination) {
    const to = context.createMediaStreamDestination();
    output.connect(to);
    stream = to.stream;
  }
  if (context.state === 'suspended') context.resume().catch(function () {});
}

// The Sound button as the controls have it.
export function showSound(on) {
  if (on) start();
  else if (context && context.state === 'running') context.suspend().catch(function () {});
}

// A key or a click may start audio that was asked for before it could play.
for (const kind of ['keydown', 'pointerdown']) {
  document.addEventListener(kind, function () { if (st.sound) start(); }, true);
}

// The sound's track for a recording, while the sound is on; nothing otherwise.
export function soundTrack() {
  return st.sound && stream ? stream.getAudioTracks()[0] || null : null;
}
