// The page around the demonstration: sizes the canvas, keeps the keyboard focus on it, shows
// how the program is doing, and carries the playback bar: pause, the pace, saving the picture,
// recording, and on a touch screen the C and N keys. The program itself is threebody.js with
// its .wasm; the pause and the pace are kept there, and the page asks it for them.
'use strict';

// What the page knows of the program, for a person at the console and for the browser test.
window.threebodyStatus = {
  state: 'loading', polls: 0, waits: 0, exitStatus: null, error: null,
  paused: false, pace: '', recording: false, saved: [],
};

(function () {
  const page = document.body;
  const canvas = document.getElementById('screen');
  const status = document.getElementById('status');
  const buttons = {
    pause: document.getElementById('pause'),
    slower: document.getElementById('slower'),
    faster: document.getElementById('faster'),
    save: document.getElementById('save'),
    record: document.getElementById('record'),
    c: document.getElementById('key-c'),
    n: document.getElementById('key-n'),
  };
  const paceOutput = document.getElementById('pace');

  // The host keys' numbers in the program (HostKey in web_host.h).
  const hostKey = { pause: 1, slower: 2, faster: 3, startingPace: 4, savePicture: 5, record: 6 };
  const running = () => window.threebodyStatus.state === 'running';

  // The canvas gets the largest 4:3 size that fits beside everything else on the page. The
  // program sizes it, with the same fit as the desktop window; until it runs, a plain 4:3 box
  // stands.
  function layout() {
    const main = canvas.parentElement;
    const style = getComputedStyle(main);
    const gap = parseFloat(style.rowGap) || 0;
    let othersHeight = 0;
    for (const element of main.children) {
      if (element === canvas || element.offsetParent === null) continue;
      othersHeight += element.offsetHeight + gap;
    }
    const width = main.clientWidth - parseFloat(style.paddingLeft) -
                  parseFloat(style.paddingRight);
    const height = window.innerHeight - parseFloat(style.paddingTop) -
                   parseFloat(style.paddingBottom) - othersHeight;
    const ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
    if (window.threebodyStatus.state !== 'loading' && Module._threebodyLayout) {
      Module._threebodyLayout(Math.max(0, Math.floor(width * ratio)),
                              Math.max(0, Math.floor(height * ratio)), ratio);
    } else {
      const w = Math.max(0, Math.min(width, (height * 4) / 3));
      canvas.style.width = w + 'px';
      canvas.style.height = (w * 3) / 4 + 'px';
    }
  }

  // ---------------------------------------------------------------------------------------
  // The status line: the latest news for a few seconds, then what still holds (paused, or
  // recording and for how long). Its texts are the window title's.

  const news = { text: '', until: 0, timer: 0 };
  const newsSeconds = 4;
  let recorder = null;

  function recordingText() {
    const seconds = Math.floor((performance.now() - recorder.started) / 1000);
    const s = seconds % 60;
    return '\u25cf recording ' + Math.floor(seconds / 60) + ':' + (s < 10 ? '0' : '') + s;
  }

  function showStatus() {
    if (!running()) return;
    let text = '';
    if (news.text && performance.now() < news.until) text = news.text;
    else if (window.threebodyStatus.paused) text = 'paused';
    else if (recorder) text = recordingText();
    if (status.textContent !== text) status.textContent = text;
    const title = Module.threebodyTitleWith ? Module.threebodyTitleWith(text) : document.title;
    if (document.title !== title) document.title = title;
  }

  // seconds: how long the news stands; Infinity until other news comes.
  function say(text, seconds = newsSeconds) {
    news.text = text;
    news.until = performance.now() + seconds * 1000;
    clearTimeout(news.timer);
    if (Number.isFinite(seconds)) news.timer = setTimeout(showStatus, seconds * 1000 + 20);
    showStatus();
  }

  // What other scripts of the page (story.js) have to say goes through the same line.
  window.threebodySay = function (text) { say(text, Infinity); };

  function setState(state, message) {
    window.threebodyStatus.state = state;
    page.dataset.state = state;
    status.textContent = message;
    for (const name of ['pause', 'slower', 'faster', 'save', 'c', 'n'])
      buttons[name].disabled = state !== 'running';
    buttons.record.disabled = state !== 'running' && !recorder;
    layout();
  }

  // ---------------------------------------------------------------------------------------
  // Saving: the picture at 4:3, twice the surface's width (1,280 x 960), as the program draws
  // it for --render X --scale 2; the recording: the same size, as a WebM video.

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
    window.threebodyStatus.saved.push(name);
    say('saved ' + name);
  }

  function savePicture(image) {
    const name = 'threebody-' + timestamp() + '.png';
    try {
      const picture = document.createElement('canvas');
      picture.width = image.width;
      picture.height = image.height;
      picture.getContext('2d').putImageData(image, 0, 0);
      picture.toBlob(function (blob) {
        if (blob) download(blob, name);
        else say('could not save: the browser could not make the PNG');
      }, 'image/png');
    } catch (e) {
      say('could not save: ' + e.message);
    }
  }

  // The recorded canvas is the picture at 4:3 (the page's canvas holds the surface enlarged
  // by whole multiples, not yet at 4:3); it is drawn again whenever the surface changes.
  const recordWidth = 1280;
  const recordHeight = 960;

  function drawRecordingFrame(source) {
    if (!recorder) return;
    recorder.context.imageSmoothingEnabled = false;
    recorder.context.drawImage(source, 0, 0, recordWidth, recordHeight);
  }

  function startRecording() {
    if (typeof MediaRecorder !== 'function' || !HTMLCanvasElement.prototype.captureStream) {
      say('could not save: this browser cannot record the canvas');
      return;
    }
    const frames = document.createElement('canvas');
    frames.width = recordWidth;
    frames.height = recordHeight;
    const context = frames.getContext('2d', { alpha: false });
    const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm']
      .find((t) => MediaRecorder.isTypeSupported(t));
    if (!type) {
      say('could not save: this browser cannot record WebM');
      return;
    }
    let media;
    try {
      media = new MediaRecorder(frames.captureStream(30), { mimeType: type });
    } catch (e) {
      say('could not save: ' + e.message);
      return;
    }
    const chunks = [];
    const name = 'threebody-' + timestamp() + '.webm';
    media.ondataavailable = function (e) { if (e.data.size > 0) chunks.push(e.data); };
    media.onstop = function () {
      const blob = new Blob(chunks, { type: 'video/webm' });
      if (blob.size > 0) download(blob, name);
      else say('could not save: the recording is empty');
    };
    media.onerror = function (e) {
      say('could not save: ' + (e.error ? e.error.message : 'the recording failed'));
    };
    recorder = { media, context, started: performance.now(), ticker: 0 };
    if (Module.threebodySource) drawRecordingFrame(Module.threebodySource);
    media.start(1000);
    recorder.ticker = setInterval(showStatus, 250);
    window.threebodyStatus.recording = true;
    buttons.record.textContent = 'Stop recording';
    buttons.record.setAttribute('aria-pressed', 'true');
    showStatus();
  }

  function stopRecording() {
    const r = recorder;
    recorder = null;
    clearInterval(r.ticker);
    r.media.stop();
    window.threebodyStatus.recording = false;
    buttons.record.textContent = 'Record';
    buttons.record.setAttribute('aria-pressed', 'false');
    buttons.record.disabled = !running();
    showStatus();
  }

  function toggleRecording() {
    if (recorder) stopRecording();
    else startRecording();
  }

  // ---------------------------------------------------------------------------------------
  // The bar's buttons. A click leaves the keyboard focus on the canvas, so the program's keys
  // go on working; the buttons never take it from there in the first place.

  function press(which) {
    if (Module._threebodyHostKey) Module._threebodyHostKey(which);
  }

  function typeKey(character) {
    if (running() && Module._threebodyTypeKey) Module._threebodyTypeKey(character.charCodeAt(0));
  }

  for (const button of Object.values(buttons)) {
    button.addEventListener('mousedown', function (e) { e.preventDefault(); });
    button.addEventListener('click', function () { canvas.focus(); });
  }
  buttons.pause.addEventListener('click', function () { press(hostKey.pause); });
  buttons.slower.addEventListener('click', function () { press(hostKey.slower); });
  buttons.faster.addEventListener('click', function () { press(hostKey.faster); });
  buttons.save.addEventListener('click', function () { press(hostKey.savePicture); });
  // The page can stop a recording by itself once the program has ended.
  buttons.record.addEventListener('click', function () {
    if (running()) press(hostKey.record);
    else if (recorder) stopRecording();
  });

  // C and N act as their keys: once on pressing, then, held, repeating at a keyboard's usual
  // rate (half a second, then 30 a second), which is what animates a run.
  const repeatDelay_ms = 500;
  const repeatInterval_ms = 33;
  for (const [button, character] of [[buttons.c, 'c'], [buttons.n, 'n']]) {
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
      delay = setTimeout(function () {
        repeat = setInterval(function () { typeKey(character); }, repeatInterval_ms);
      }, repeatDelay_ms);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture'])
      button.addEventListener(end, release);
    // A click from the keyboard (Enter or Space on the button) types the key once; a pointer's
    // click has already typed it on pressing.
    button.addEventListener('click', function (e) { if (e.detail === 0) typeKey(character); });
    button.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  }

  // A tap or click on the picture is a space: it turns a page and does nothing in a run.
  canvas.addEventListener('click', function () { typeKey(' '); });

  // C and N show while a touch screen is in use: a coarse pointer, or a touch on the page.
  const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  function showTouchKeys(on) {
    if (on === ('touch' in page.dataset)) return;
    if (on) page.dataset.touch = '';
    else delete page.dataset.touch;
    layout();
  }
  if (coarse) {
    showTouchKeys(coarse.matches);
    coarse.addEventListener('change', function () { showTouchKeys(coarse.matches); });
  }
  document.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch') showTouchKeys(true);
  }, true);

  // Alt+Enter toggles full screen, as in the desktop window.
  document.addEventListener('keydown', function (e) {
    if (e.key !== 'Enter' || !e.altKey || e.ctrlKey || e.metaKey || e.repeat) return;
    e.preventDefault();
    const main = canvas.parentElement;
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (main.requestFullscreen) {
      main.requestFullscreen().catch(function () {});
    }
  });

  window.addEventListener('resize', layout);
  canvas.addEventListener('pointerdown', function () { canvas.focus(); });
  window.addEventListener('load', function () { canvas.focus(); });
  setState('loading', status.textContent);
  canvas.focus();

  const reload = 'Reload the page to start it again.';

  window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      setState('running', '');
      canvas.focus();
    },
    onThreebodyProgress: function (polls, waits) {
      window.threebodyStatus.polls = polls;
      window.threebodyStatus.waits = waits;
    },
    // news: 0 the first report, 1 the pause changed, 2 the pace.
    onThreebodyPlayback: function (paused, pace, what) {
      window.threebodyStatus.paused = paused;
      window.threebodyStatus.pace = pace;
      paceOutput.textContent = pace;
      buttons.pause.textContent = paused ? '\u25b6\ufe0e' : '\u23f8\ufe0e';
      buttons.pause.setAttribute('aria-label', paused ? 'Resume' : 'Pause');
      buttons.pause.title = (paused ? 'Resume' : 'Pause') + ' (Alt+P or Pause)';
      if (what === 2) {
        say(pace);
      } else if (what === 1) {
        // The pause's own text takes over from older news.
        news.text = '';
        showStatus();
      }
    },
    onThreebodyNews: function (text) { say(text, Infinity); },
    onThreebodySavePicture: savePicture,
    onThreebodyRecord: toggleRecording,
    onThreebodyFrame: drawRecordingFrame,
    onThreebodyError: function (message) {
      window.threebodyStatus.error = message;
    },
    onThreebodyEnd: function (exitStatus) {
      window.threebodyStatus.exitStatus = exitStatus;
      window.threebodyStatus.paused = false;
      clearTimeout(news.timer);
      if (exitStatus === 0) {
        setState('ended', 'The demonstration has ended. ' + reload);
      } else {
        const why = window.threebodyStatus.error ? ': ' + window.threebodyStatus.error : '';
        setState('ended', 'The demonstration stopped' + why + '. ' + reload);
      }
    },
    onAbort: function (what) {
      if (window.threebodyStatus.state === 'failed') return;
      setState('failed', 'The demonstration could not go on (' + what + '). ' + reload);
    },
  };

  if (typeof WebAssembly !== 'object') {
    setState('failed', 'This browser has no WebAssembly, which the demonstration needs.');
  }
  // The page in one file (threebody.html) has the program inside and needs no server.
  if (location.protocol === 'file:' && !document.documentElement.hasAttribute('data-one-file')) {
    setState('failed', 'The page must come from a web server: try scripts/serve-web.');
  }
})();
