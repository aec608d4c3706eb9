// Saving and recording: the picture at 4:3, twice the surface's width (1,280 x 960), as the
// program draws it for --render X --scale 2, downloaded as a PNG; the recording, the same
// size, as a video in the first type the browser records. The program's controls keep the
// recording's state and clock; the page makes the files.

import { soundTrack } from './sound.js';
import { showPressed, enableControls } from './bar.js';
import { program, running, st } from './page_state.js';
import { say } from './status_line.js';

function timestamp() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
         two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
  st.saved.push(name);
  say('saved ' + name);
}

export function savePicture(image) {
  const name = 'threebody-' + timestamp() + '.png';
  try {
    const picture = document.createElement('canvas');
    picture.width = image.width;
    picture.height = image.height;
    picture.getContext('2d').putImageData(image, 0, 0);
    picture.toBlob(function (blob) {
      if (blob) download(blob, name);
      else say('could not save: the browser could not make the PNG', true);
    }, 'image/png');
  } catch (e) {
    say('could not save: ' + e.message, true);
  }
}

// The recorded canvas is the picture at 4:3 (the page's canvas holds the surface enlarged by
// whole multiples, not yet at 4:3); it is drawn again whenever the surface changes.
const recordWidth = 1280;
const recordHeight = 960;
let recorder = null;

// The first type the browser records, WebM before MP4, and the file each makes; none where
// the browser records nothing.
const recording = (function () {
  const types = [['video/webm;codecs=vp9', 'webm'], ['video/webm;codecs=vp8', 'webm'],
                 ['video/webm', 'webm'], ['video/mp4;codecs=avc1', 'mp4'], ['video/mp4', 'mp4']];
  const can = typeof MediaRecorder === 'function' && MediaRecorder.isTypeSupported &&
              HTMLCanvasElement.prototype.captureStream;
  const found = can ? types.find(([type]) => MediaRecorder.isTypeSupported(type)) : null;
  return found ? { type: found[0], extension: found[1], blobType: 'video/' + found[1] }
               : { type: '' };
})();
const cannotRecord = 'this browser cannot record video; threebody --record makes a GIF';

// Why Record cannot be used here, or nothing.
export const recordingUnavailable =
  () => (recording.type ? '' : 'this browser cannot record video');

export const recordingOn = () => recorder !== null;

export function drawRecordingFrame(source) {
  if (!recorder) return;
  recorder.context.imageSmoothingEnabled = false;
  recorder.context.drawImage(source, 0, 0, recordWidth, recordHeight);
}

// The program's controls hear of a recording begun or ended, which stands in the status line.
function tellProgram(on) {
  const tell = program('_threebodyRecording');
  if (tell) tell(on ? 1 : 0);
}

// "hh:mm:ss.ttt", as WebVTT writes a time.
function vttTime(ms) {
  const t = Math.max(0, Math.round(ms));
  const pad = (n, w) => String(n).padStart(w, '0');
  return `${pad(Math.floor(t / 3600000), 2)}:${pad(Math.floor(t / 60000) % 60, 2)}:` +
         `${pad(Math.floor(t / 1000) % 60, 2)}.${pad(t % 1000, 3)}`;
}

// Each event from when the page heard of it, for 3 s or until the next; nothing without
// events.
export function captionsOf(events, started, stopped) {
  if (events.length === 0) return '';
  const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  let vtt = 'WEBVTT\n';
  events.forEach((e, i) => {
    const begin = e.at - started;
    const next = i + 1 < events.length ? events[i + 1].at - started : Infinity;
    const end = Math.min(begin + 3000, next > begin ? next : begin + 3000, stopped - started);
    vtt += `\n${i + 1}\n${vttTime(begin)} --> ${vttTime(Math.max(end, begin + 1))}\n` +
           `${escape(e.line.split('  ').slice(1).join('  '))}\n`;
  });
  return vtt;
}

export function startRecording() {
  if (!recording.type) {
    say(cannotRecord);
    return;
  }
  const frames = document.createElement('canvas');
  frames.width = recordWidth;
  frames.height = recordHeight;
  const context = frames.getContext('2d', { alpha: false });
  const type = recording.type;
  let media;
  try {
    const tracks = frames.captureStream(30);
    // With the sound on, the recording carries it.
    const audio = soundTrack();
    if (audio) tracks.addTrack(audio);
    st.recordingAudio = tracks.getAudioTracks().length;
    media = new MediaRecorder(tracks, { mimeType: type });
  } catch (e) {
    say('could not save: ' + e.message, true);
    return;
  }
  const chunks = [];
  const name = 'threebody-' + timestamp() + '.' + recording.extension;
  const started = performance.now();
  let stopped = started;
  media.ondataavailable = function (e) { if (e.data.size > 0) chunks.push(e.data); };
  media.onstop = function () {
    // The events said while recording, as WebVTT captions beside the video.
    const vtt = captionsOf(st.eventsListed.filter((e) => e.at >= started && e.at <= stopped),
                           started, stopped);
    if (vtt) {
      download(new Blob([vtt], { type: 'text/vtt' }), name.replace(/\.[a-z0-9]+$/, '.vtt'));
    }
    const blob = new Blob(chunks, { type: recording.blobType });
    if (blob.size === 0) {
      say('could not save: the recording is empty', true);
      return;
    }
    // The WebM recorder leaves the duration out; it is written in, so that players can
    // seek. An MP4 recorder writes its own.
    const duration_ms = stopped - started;
    if (recording.extension !== 'webm' || typeof window.ysFixWebmDuration !== 'function') {
      download(blob, name);
      return;
    }
    window.ysFixWebmDuration(blob, duration_ms, { logger: false })
      .then((fixed) => download(fixed, name), () => download(blob, name));
  };
  media.onerror = function (e) {
    say('could not save: ' + (e.error ? e.error.message : 'the recording failed'), true);
  };
  recorder = { media, context, stop: () => { stopped = performance.now(); } };
  if (window.Module && Module.threebodySource) drawRecordingFrame(Module.threebodySource);
  media.start(1000);
  st.recording = true;
  showPressed('record', true, 'Stop recording');
  tellProgram(true);
}

export function stopRecording() {
  const r = recorder;
  if (!r) return;
  recorder = null;
  r.stop();
  r.media.stop();
  st.recording = false;
  showPressed('record', false, 'Record');
  enableControls();
  tellProgram(false);
}

// The Record button once the program has ended: it can still stop a recording.
export function pressRecordEnded() {
  if (!running()) stopRecording();
}
