// The page around the demonstration: sizes the canvas, keeps the keyboard focus on it while
// the controls are used by mouse or touch, keeps a text of what the screen shows for
// assistive technology, shows how the program is doing, and carries the playback bar. The
// program itself is threebody.js with its .wasm; the pause and the pace are kept there, and
// the page asks it for them.
'use strict';

// What the page knows of the program, for a person at the console and for the browser test.
window.threebodyStatus = {
  state: 'loading', polls: 0, waits: 0, exitStatus: null, error: null,
  paused: false, pace: '', recording: false, saved: [], screenText: '',
  capsLock: false, classroom: { screen: 0, heldRun: 0, hold: false, readout: '' },
};

(function () {
  const page = document.body;
  const main = document.querySelector('main');
  const canvas = document.getElementById('screen');
  const status = document.getElementById('status');
  const screenText = document.getElementById('screen-text');
  const storyInput = document.getElementById('story-file');
  const bar = document.getElementById('controls');
  const pictureName = canvas.getAttribute('aria-label');

  // The host keys' numbers in the program (HostKey in web_rules.h).
  const hostKey = {
    pause: 1, slower: 2, faster: 3, startingPace: 4, savePicture: 5, record: 6, openStory: 7,
    fullScreen: 8, hold: 9, back: 10, forward: 11, toTitle: 12, step: 13, readout: 14,
    keyPanel: 15,
  };
  const running = () => window.threebodyStatus.state === 'running';

  // Icons are drawn, not taken from a font that may lack them.
  const svg = (path) => '<svg aria-hidden="true" focusable="false" width="20" height="20" ' +
    `viewBox="0 0 20 20"><path fill="currentColor" d="${path}"/></svg>`;
  const icons = {
    pause: svg('M5 3h4v14H5zM11 3h4v14h-4z'),
    resume: svg('M5 3l12 7-12 7z'),
    slower: svg('M3 9h14v2H3z'),
    faster: svg('M9 3h2v6h6v2h-6v6H9v-6H3V9h6z'),
  };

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
  // Full screen needs the browser's Fullscreen API, which some phones' browsers lack.
  const canFullScreen = Boolean(document.documentElement.requestFullscreen);
  const cannotFullScreen = 'this browser cannot show the page in full screen';

  // ---------------------------------------------------------------------------------------
  // The bar, built from one list: each control's name, what it shows and does, and when it
  // can be used. `hostKey` sends that host key to the program; `act` is the page's own.
  // `keepsFocus` leaves the focus on the button after a click; every other control gives it
  // back to the picture when used by mouse or touch.

  const controls = [
    { id: 'pause', label: 'Pause', icon: icons.pause, keys: 'Alt+P or Pause',
      hostKey: hostKey.pause },
    { id: 'slower', label: 'Slower', icon: icons.slower, keys: 'Alt+Minus',
      hostKey: hostKey.slower },
    { id: 'pace', output: true },
    { id: 'faster', label: 'Faster', icon: icons.faster, keys: 'Alt+Plus',
      hostKey: hostKey.faster },
    { id: 'save', text: 'Save picture', keys: 'Alt+S', hostKey: hostKey.savePicture },
    { id: 'record', text: 'Record', keys: 'Alt+R', pressed: false, act: pressRecord,
      whenEnded: () => recorder !== null, unavailable: () => !recording.type,
      why: 'this browser cannot record video' },
    { id: 'story', text: 'Story\u2026', keys: 'Alt+O', act: openStory, whenEnded: () => true },
    { id: 'text', text: 'Text', pressed: false, act: toggleText, keepsFocus: true,
      whenEnded: () => true, controls: 'screen-text' },
    { id: 'fullscreen', text: 'Full screen', keys: 'Alt+Enter', act: toggleFullScreen,
      whenEnded: () => true, unavailable: () => !canFullScreen, why: cannotFullScreen },
    { id: 'restart', text: 'Start again', act: startAgain, whenEnded: () => true },
    { id: 'previous', text: 'Previous', keys: 'Alt+Left', hostKey: hostKey.back },
    { id: 'next', text: 'Next', keys: 'Alt+Right', hostKey: hostKey.forward },
    { id: 'hold', text: 'Hold ends', keys: 'Alt+H', pressed: false, hostKey: hostKey.hold },
    { id: 'keys-button', text: 'Keys', keys: 'Alt+K', act: toggleKeys, keepsFocus: true,
      whenEnded: () => true, dialog: true },
    // On a touch screen, the keys that the program reads in a run. C repeats while held, as
    // the key does; N acts once per press.
    { id: 'key-c', text: 'C', label: 'C: clear the picture, hold to animate', touch: true,
      types: 'c', repeats: true },
    { id: 'key-n', text: 'N', label: 'N: next sequence', touch: true, types: 'n' },
  ];

  const buttons = {};
  for (const control of controls) {
    if (control.output) {
      const output = document.createElement('output');
      output.id = control.id;
      output.setAttribute('aria-label', 'Pace');
      output.textContent = '2,000 steps a second';
      bar.append(output);
      continue;
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.id = control.id;
    if (control.icon) button.innerHTML = control.icon;
    else button.textContent = control.text;
    if (control.label) button.setAttribute('aria-label', control.label);
    const name = control.label || control.text;
    if (control.keys) {
      button.title = `${name} (${control.keys})`;
      if (control.unavailable && control.unavailable()) button.title += ': ' + control.why;
      button.setAttribute('aria-keyshortcuts', control.keys.replace(' or ', ' ')
        .replace('Minus', '-').replace('Plus', '+'));
    }
    if (control.pressed !== undefined) button.setAttribute('aria-pressed', 'false');
    if (control.controls) button.setAttribute('aria-controls', control.controls);
    if (control.dialog) button.setAttribute('aria-haspopup', 'dialog');
    if (control.touch) button.classList.add('touch');
    control.button = button;
    buttons[control.id] = button;
    bar.append(button);

    // A mouse press leaves the focus where it is; a click by mouse or touch gives it back to
    // the picture, so that the program's keys go on working. From the keyboard (Enter or
    // Space, a click of detail 0) the focus stays on the button.
    button.addEventListener('mousedown', function (e) {
      if (!control.keepsFocus) e.preventDefault();
    });
    button.addEventListener('click', function (e) {
      if (control.types) {
        // A pointer has typed it on pressing.
        if (e.detail === 0) typeKey(control.types);
      } else if (control.hostKey) {
        press(control.hostKey);
      } else {
        control.act();
      }
      if (e.detail !== 0 && !control.keepsFocus) canvas.focus();
    });
    if (control.types) holdToType(button, control.types, control.repeats);
  }

  function enableControls() {
    for (const control of controls) {
      if (!control.button) continue;
      control.button.disabled = (control.unavailable && control.unavailable()) ||
        (!running() && !(control.whenEnded && control.whenEnded()));
    }
  }

  // ---------------------------------------------------------------------------------------
  // The picture's size: the largest 4:3 that fits beside everything else on the page, beside
  // the bar in a landscape phone's layout and above it otherwise. The program sizes it, with
  // the same fit as the desktop window; until it runs, a plain 4:3 box stands.

  function layout() {
    const style = getComputedStyle(main);
    const sideways = style.flexDirection === 'row';
    const gap = parseFloat(sideways ? style.columnGap : style.rowGap) || 0;
    let others = 0;
    for (const element of main.children) {
      if (element === canvas || element.offsetParent === null) continue;
      if (getComputedStyle(element).position !== 'static') continue;
      others += (sideways ? element.offsetWidth : element.offsetHeight) + gap;
    }
    let width = main.clientWidth - parseFloat(style.paddingLeft) -
                parseFloat(style.paddingRight);
    let height = window.innerHeight - parseFloat(style.paddingTop) -
                 parseFloat(style.paddingBottom);
    if (sideways) width -= others;
    else height -= others;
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
  // The status line: what stands (paused, recording, a pace other than the starting one),
  // with news in front of it for a few seconds and an error in front of it until the next
  // news. The tab's title shows what stands, and a new pace while it is news; never an error.

  const news = { text: '', error: false, until: 0, timer: 0, pace: false };
  const newsSeconds = 5;
  let startingPace = '';
  let recorder = null;

  function recordingText() {
    const seconds = Math.floor((performance.now() - recorder.started) / 1000);
    const s = seconds % 60;
    return '\u25cf recording ' + Math.floor(seconds / 60) + ':' + (s < 10 ? '0' : '') + s;
  }

  function playbackStanding() {
    const st = window.threebodyStatus;
    if (st.paused) return 'paused';
    if (recorder) return recordingText();
    if (st.pace !== startingPace) return st.pace;
    return '';
  }

  // The classroom controls' states follow: a held end, Caps Lock over a run or a page, the
  // time read-out. The screens by their number in the program (Whereabouts::Screen).
  const screens = { page: 3, run: 4, runEnded: 5 };
  const capsLockText = 'Caps Lock is on: only lowercase c and n act';
  // The browser took the keyboard (its downloads panel, another window).
  const keysAwayText = 'the keys went to the browser; click the picture to go on';
  let keysAway = false;

  function standing() {
    const st = window.threebodyStatus;
    if (!running()) return '';
    const c = st.classroom;
    const capsMatters = [screens.page, screens.run, screens.runEnded].includes(c.screen);
    return [playbackStanding(), c.heldRun ? `run ${c.heldRun} ended; Pause goes on` : '',
            st.capsLock && capsMatters ? capsLockText : '', keysAway ? keysAwayText : '',
            c.readout]
      .filter((part) => part).join('; ');
  }

  function showStatus() {
    const live = news.text && performance.now() < news.until;
    const state = standing();
    const text = live ? news.text : state;
    if (status.textContent !== text) status.textContent = text;
    status.dataset.kind = live && news.error ? 'error' : 'information';
    const titled = live && news.pace ? news.text : state;
    const title = window.Module && Module.threebodyTitleWith ? Module.threebodyTitleWith(titled)
                                            : (titled ? 'The Three-Body Problem \u2014 ' + titled
                                                      : 'The Three-Body Problem');
    if (document.title !== title) document.title = title;
  }

  // News for a few seconds; an error until the next news.
  function say(text, error = false, pace = false) {
    news.text = text;
    news.error = error;
    news.pace = pace;
    news.until = error ? Infinity : performance.now() + newsSeconds * 1000;
    clearTimeout(news.timer);
    if (!error) news.timer = setTimeout(showStatus, newsSeconds * 1000 + 20);
    showStatus();
  }

  // What other scripts of the page (story.js) have to say goes through the same line.
  window.threebodySay = function (text, error = false) { say(text, error); };

  function setState(state, message = '', error = false) {
    window.threebodyStatus.state = state;
    page.dataset.state = state;
    if (message) say(message, error);
    else showStatus();
    enableControls();
    layout();
  }

  // ---------------------------------------------------------------------------------------
  // The text of the screen: the lines that the program printed, as it reads them back from
  // its text grid, in paragraphs that assistive technology reads (and announces, politely,
  // when a new page comes), and that the Text button shows under the picture.

  function showScreenText(text) {
    if (text === window.threebodyStatus.screenText) return;
    window.threebodyStatus.screenText = text;
    const lines = text.split('\n').filter((line) => line !== '');
    screenText.replaceChildren(...lines.map((line) => {
      const p = document.createElement('p');
      p.textContent = line;
      return p;
    }));
  }

  function toggleText() {
    const shown = screenText.classList.toggle('shown');
    buttons.text.setAttribute('aria-pressed', shown ? 'true' : 'false');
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
        else say('could not save: the browser could not make the PNG', true);
      }, 'image/png');
    } catch (e) {
      say('could not save: ' + e.message, true);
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
      media = new MediaRecorder(frames.captureStream(30), { mimeType: type });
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
        .then((fixed) => download(fixed, name),
              () => download(blob, name));
    };
    media.onerror = function (e) {
      say('could not save: ' + (e.error ? e.error.message : 'the recording failed'), true);
    };
    recorder = { media, context, started, ticker: 0, stop: () => { stopped = performance.now(); } };
    if (Module.threebodySource) drawRecordingFrame(Module.threebodySource);
    media.start(1000);
    // The recording's clock in the status line.
    recorder.ticker = setInterval(showStatus, 250);
    window.threebodyStatus.recording = true;
    buttons.record.textContent = 'Stop recording';
    buttons.record.setAttribute('aria-pressed', 'true');
    // The recording's own text takes over from older news.
    news.text = '';
    showStatus();
  }

  function stopRecording() {
    const r = recorder;
    recorder = null;
    clearInterval(r.ticker);
    r.stop();
    r.media.stop();
    window.threebodyStatus.recording = false;
    buttons.record.textContent = 'Record';
    buttons.record.setAttribute('aria-pressed', 'false');
    enableControls();
    showStatus();
  }

  function toggleRecording() {
    if (recorder) stopRecording();
    else startRecording();
  }

  // The page can stop a recording by itself once the program has ended.
  function pressRecord() {
    if (running()) press(hostKey.record);
    else if (recorder) stopRecording();
  }

  // ---------------------------------------------------------------------------------------
  // The page's own controls.

  function openStory() {
    if (storyInput) storyInput.click();
  }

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
    if (Module._threebodyRestart) Module._threebodyRestart();
  }

  // The Keys dialog: the focus moves into it and comes back to where it was; Esc closes it.
  const keysDialog = document.getElementById('keys-dialog');
  let focusBeforeKeys = null;
  function toggleKeys() {
    if (keysDialog.open) {
      keysDialog.close();
      return;
    }
    focusBeforeKeys = document.activeElement;
    keysDialog.showModal();
    document.getElementById('keys-close').focus();
  }
  keysDialog.addEventListener('close', function () {
    if (focusBeforeKeys && document.contains(focusBeforeKeys)) focusBeforeKeys.focus();
    else canvas.focus();
    focusBeforeKeys = null;
  });
  document.getElementById('keys-close').addEventListener('click', function () {
    keysDialog.close();
  });

  // Caps Lock is known from key events alone, so from the first key on.
  function noteCapsLock(e) {
    if (!e.getModifierState) return;
    const on = e.getModifierState('CapsLock');
    if (on !== window.threebodyStatus.capsLock) {
      window.threebodyStatus.capsLock = on;
      showStatus();
    }
  }
  document.addEventListener('keydown', noteCapsLock, true);
  document.addEventListener('keyup', noteCapsLock, true);

  function press(which) {
    if (Module._threebodyHostKey) Module._threebodyHostKey(which);
  }

  function typeKey(character) {
    if (running() && Module._threebodyTypeKey) Module._threebodyTypeKey(character.charCodeAt(0));
  }

  // A touch key types its letter on pressing; C, held, then repeats at a keyboard's usual
  // rate (half a second, then 30 a second), which is what animates a run.
  function holdToType(button, character, repeats) {
    const repeatDelay_ms = 500;
    const repeatInterval_ms = 33;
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
      if (!repeats) return;
      delay = setTimeout(function () {
        repeat = setInterval(function () { typeKey(character); }, repeatInterval_ms);
      }, repeatDelay_ms);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture'])
      button.addEventListener(end, release);
    button.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  }

  // A tap or click on the picture is a space: it turns a page and does nothing in a run.
  // The click that gives the keys back to the page does only that; a click within a moment
  // of the window getting the focus back is that click too.
  let keysBack_ms = -Infinity;
  let clickGivesKeysBack = false;
  window.addEventListener('blur', function () {
    keysAway = running();
    showStatus();
  });
  window.addEventListener('focus', function () {
    if (keysAway) keysBack_ms = performance.now();
    keysAway = false;
    showStatus();
  });
  canvas.addEventListener('pointerdown', function () {
    clickGivesKeysBack = keysAway || performance.now() - keysBack_ms < 500;
    keysAway = false;
    showStatus();
  }, true);
  canvas.addEventListener('click', function () {
    if (clickGivesKeysBack) clickGivesKeysBack = false;
    else typeKey(' ');
  });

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

  window.addEventListener('resize', layout);
  canvas.addEventListener('pointerdown', function () { canvas.focus(); });
  window.addEventListener('load', function () { canvas.focus(); });
  window.addEventListener('threebodystory', function (e) {
    // A story has loaded: the button shows its name, and the keys go back to the picture.
    buttons.story.textContent = 'Story: ' + e.detail.name;
    canvas.focus();
  });
  setState('loading', status.textContent);
  canvas.focus();

  window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      canvas.focus();
    },
    onThreebodyStart: function () {
      // Loaded, or started again: what was said of the loading or the end is over.
      if (!running()) news.text = '';
      window.threebodyStatus.exitStatus = null;
      window.threebodyStatus.error = null;
      const first = window.threebodyStatus.state === 'loading';
      setState('running');
      // Laid out at last: the picture into view, which not every browser does for the focus
      // it had before the program sized it.
      if (first && canvas.scrollIntoView) canvas.scrollIntoView({ block: 'nearest' });
    },
    onThreebodyProgress: function (polls, waits) {
      window.threebodyStatus.polls = polls;
      window.threebodyStatus.waits = waits;
    },
    // news: 0 the first report, 1 the pause changed, 2 the pace.
    onThreebodyPlayback: function (paused, pace, what) {
      window.threebodyStatus.paused = paused;
      window.threebodyStatus.pace = pace;
      if (what === 0 && !startingPace) startingPace = pace;
      document.getElementById('pace').textContent = pace;
      buttons.pause.innerHTML = paused ? icons.resume : icons.pause;
      buttons.pause.setAttribute('aria-label', paused ? 'Resume' : 'Pause');
      buttons.pause.title = (paused ? 'Resume' : 'Pause') + ' (Alt+P or Pause)';
      if (what === 2) {
        say(pace, false, true);
      } else if (what === 1) {
        // The pause's own text takes over from older news.
        news.text = '';
        showStatus();
      }
    },
    onThreebodyNews: function (text, error) { say(text, error); },
    onThreebodyClassroom: function (screen, heldRun, hold, readout) {
      window.threebodyStatus.classroom = { screen, heldRun, hold, readout };
      buttons.hold.setAttribute('aria-pressed', hold ? 'true' : 'false');
      showStatus();
    },
    onThreebodyKeys: toggleKeys,
    onThreebodySavePicture: savePicture,
    onThreebodyRecord: toggleRecording,
    onThreebodyFrame: drawRecordingFrame,
    onThreebodyOpenStory: openStory,
    onThreebodyFullScreen: toggleFullScreen,
    onThreebodyScreenText: showScreenText,
    onThreebodyPictureLabel: function (label) {
      canvas.setAttribute('aria-label', label || pictureName);
    },
    onThreebodyError: function (message) {
      window.threebodyStatus.error = message;
    },
    onThreebodyEnd: function (exitStatus) {
      window.threebodyStatus.exitStatus = exitStatus;
      window.threebodyStatus.paused = false;
      canvas.setAttribute('aria-label', pictureName);
      if (exitStatus === 0) {
        setState('ended', 'The demonstration has ended. "Start again" shows it again.');
      } else {
        const why = window.threebodyStatus.error ? ': ' + window.threebodyStatus.error : '';
        setState('ended', 'The demonstration stopped' + why + '.', true);
      }
    },
    onAbort: function (what) {
      if (window.threebodyStatus.state === 'failed') return;
      setState('failed', 'The demonstration could not go on (' + what + '). ' +
               'Reload the page to start it again.', true);
    },
  };

  if (typeof WebAssembly !== 'object') {
    setState('failed', 'This browser has no WebAssembly, which the demonstration needs.', true);
  }
  // The page in one file (threebody.html) has the program inside and needs no server; this
  // page, opened from a file, could not fetch its WebAssembly, and does not try.
  if (location.protocol === 'file:' && !document.documentElement.hasAttribute('data-one-file')) {
    Module.instantiateWasm = function () { return {}; };
    setState('failed', 'This page needs a web server; open threebody.html, the page in one ' +
             'file, instead.', true);
  }
})();
