// The browser's side of the web host: the functions web_host.cpp calls, linked in with
// --js-library. The page provides the canvas (id "screen") and may listen through
// Module.onThreebody* (page.js does).
'use strict';

mergeInto(LibraryManager.library, {
  // The page's canvas holds the picture as the program scaled it, one of its pixels a device
  // pixel. A canvas of the surface's own size holds the surface, for a recording's frames.
  // Desynchronized, the canvas is handed to the compositor as it is drawn, not copied whole at
  // every frame: during a run that copy was most of what the page cost (docs/figures.md). Kept
  // in memory (willReadFrequently), not on the GPU, it takes the changed rows without a
  // texture upload for each: WebKit, which ignores the first option, then costs less than half
  // as much, and Chromium and Firefox the same.
  webCanvasReady: function (width, height) {
    const canvas = document.getElementById('screen');
    const options = { alpha: false, desynchronized: true, willReadFrequently: true };
    const context = canvas ? canvas.getContext('2d', options) : null;
    if (!context) return 0;
    Module.threebodyContext = context;
    const source = document.createElement('canvas');
    source.width = width;
    source.height = height;
    const sourceContext = source.getContext('2d', { alpha: false });
    Module.threebodySource = source;
    Module.threebodySourceContext = sourceContext;
    Module.threebodyImage = sourceContext.createImageData(width, height);
    return 1;
  },

  // The surface as RGBA bytes onto the small canvas, for the recording.
  webPutSurface: function (rgba, byteCount) {
    const image = Module.threebodyImage;
    image.data.set(HEAPU8.subarray(rgba, rgba + byteCount));
    Module.threebodySourceContext.putImageData(image, 0, 0);
    if (Module.onThreebodyFrame) Module.onThreebodyFrame(Module.threebodySource);
  },

  // The scaled picture's rectangle onto the page's canvas, straight from the program's memory
  // (the image data is a view of it, made again when the size or the memory changes).
  webPutPicture: function (rgba, width, height, x, y, w, h) {
    const context = Module.threebodyContext;
    if (!context) return;
    let image = Module.threebodyPicture;
    if (!image || image.width !== width || image.height !== height ||
        image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                            width, height);
      Module.threebodyPicture = image;
    }
    context.putImageData(image, 0, 0, x, y, w, h);
  },

  // The canvas width x height in its own pixels, shown at that size in device pixels.
  webApplyLayout: function (width, height, devicePixelRatio) {
    const canvas = document.getElementById('screen');
    if (!canvas) return;
    if (canvas.width != width) canvas.width = width;
    if (canvas.height != height) canvas.height = height;
    canvas.style.width = (width / devicePixelRatio) + 'px';
    canvas.style.height = (height / devicePixelRatio) + 'px';
    // On whole device pixels, wherever the page's layout puts the box: one centred by half a
    // pixel would be resampled. Again whenever anything beside it changes size.
    const snap = function () {
      const ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
      canvas.style.position = 'relative';
      canvas.style.left = canvas.style.top = '0';
      const box = canvas.getBoundingClientRect();
      const off = (v) => (v * ratio - Math.floor(v * ratio + 1e-6)) / ratio;
      const x = off(box.left + window.scrollX);
      const y = off(box.top + window.scrollY);
      canvas.style.left = x ? -x + 'px' : '0';
      canvas.style.top = y ? -y + 'px' : '0';
    };
    snap();
    if (!Module.threebodySnapping && typeof ResizeObserver === 'function') {
      const watch = new ResizeObserver(snap);
      for (const element of document.body.querySelectorAll('body, main, main > *, #side > *'))
        watch.observe(element);
      Module.threebodySnapping = watch;
    }
  },

  // Gives the browser its turn: the program unwinds (Asyncify) and goes on at the next
  // animation frame. Asynchronous, so it is listed in -sASYNCIFY_IMPORTS.
  webWaitForFrame__deps: ['$Asyncify'],
  webWaitForFrame: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      requestAnimationFrame(function () { wakeUp(); });
    });
  },

  // Gives the browser its turn until the page wakes the program (webWake): while it waits for
  // a key nothing runs, not even at each frame. The wake comes at the next animation frame, so
  // that what the program then draws is painted.
  webWaitForWake__deps: ['$Asyncify'],
  webWaitForWake: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.threebodyWakeUp = function () {
        Module.threebodyWakeUp = null;
        requestAnimationFrame(function () { wakeUp(); });
      };
    });
  },

  // Something for the program: a key, a host key, a story or the start again. Nothing when it
  // is not resting.
  webWake: function () {
    if (Module.threebodyWakeUp) Module.threebodyWakeUp();
  },

  webPictureHasFocus: function () {
    return document.activeElement === document.getElementById('screen') ? 1 : 0;
  },

  // The lines that the screen shows (each ended by a line break), and the picture's name.
  webShowScreenText: function (text, length, marginBegin, marginEnd) {
    if (!Module.onThreebodyScreenText) return;
    // The lines before, in and after the margin (the key-help panel), by their bytes.
    const part = (from, to) => UTF8ToString(text + from, to - from);
    Module.onThreebodyScreenText(part(0, marginBegin), part(marginBegin, marginEnd),
                                 part(marginEnd, length));
  },
  webSetPictureLabel: function (text) {
    if (Module.onThreebodyPictureLabel) Module.onThreebodyPictureLabel(UTF8ToString(text));
  },

  webOpenStory: function () {
    if (Module.onThreebodyOpenStory) Module.onThreebodyOpenStory();
  },
  webToggleFullScreen: function () {
    if (Module.onThreebodyFullScreen) Module.onThreebodyFullScreen();
  },

  webReportStart: function () {
    if (Module.onThreebodyStart) Module.onThreebodyStart();
  },

  webReportProgress: function (polls, waits) {
    if (Module.onThreebodyProgress) Module.onThreebodyProgress(polls, waits);
  },

  webReportEnd: function (status) {
    if (Module.onThreebodyEnd) Module.onThreebodyEnd(status);
  },

  webReportError: function (text, length) {
    const message = UTF8ToString(text, length);
    console.error(message);
    if (Module.onThreebodyError) Module.onThreebodyError(message);
  },

  // The status line (an error when error is 1), the tab's title and the message as the
  // window's title would have it after the program's name, from the program's controls. With
  // it come the page's ways into them: the table of host keys, and news from the page.
  webShowStatus__postset:
    'Module.threebodyHostKeys = function () {' +
    '  return JSON.parse(UTF8ToString(Module._threebodyHostKeyTable()));' +
    '};' +
    'Module.threebodyNews = function (text, error) {' +
    '  stringToUTF8(text, Module._threebodyTextBuffer(), Module._threebodyTextBufferSize());' +
    '  Module._threebodyNews(error ? 1 : 0);' +
    '};',
  webShowStatus: function (line, error, title, message) {
    if (Module.onThreebodyStatus) {
      Module.onThreebodyStatus(UTF8ToString(line), error !== 0, UTF8ToString(title),
                               UTF8ToString(message));
    }
  },

  // The status line may change by itself in ms (news ending, the read-out, the recording's
  // clock): the program is asked again then, or never for a negative ms.
  webStatusAgainIn: function (ms) {
    clearTimeout(Module.threebodyStatusTimer);
    Module.threebodyStatusTimer = 0;
    if (ms < 0) return;
    Module.threebodyStatusTimer = setTimeout(function () {
      Module.threebodyStatusTimer = 0;
      Module._threebodyStatusTick();
    }, Math.ceil(ms) + 1);
  },

  webAnnounce: function (text) {
    if (Module.onThreebodyAnnounce) Module.onThreebodyAnnounce(UTF8ToString(text));
  },

  // The pause and the pace, for the bar.
  webReportPlayback: function (paused, paceText) {
    if (Module.onThreebodyPlayback) {
      Module.onThreebodyPlayback(paused !== 0, UTF8ToString(paceText));
    }
  },

  // The picture at 4:3 as RGBA bytes, for the page to encode and download.
  webSavePicture: function (rgba, width, height) {
    if (!Module.onThreebodySavePicture) return;
    const bytes = new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + width * height * 4).buffer);
    Module.onThreebodySavePicture(new ImageData(bytes, width, height));
  },

  // The classroom controls' states: the run held (0 for none), whether run ends are held, and
  // the time read-out when it is on.
  webReportClassroom: function (heldRun, hold, readout) {
    if (Module.onThreebodyClassroom) {
      Module.onThreebodyClassroom(heldRun, hold !== 0, UTF8ToString(readout));
    }
  },
  // Description and sound on or off, and the run's events not listed before from line from.
  webReportDescription: function (describing, sound, lines, from) {
    if (Module.onThreebodyDescription) {
      Module.onThreebodyDescription(describing !== 0, sound !== 0, UTF8ToString(lines), from);
    }
  },
  webPlaySound: function (samples, frames) {
    if (Module.onThreebodySound) {
      Module.onThreebodySound(HEAPF32.subarray(samples >> 2, (samples >> 2) + 2 * frames));
    }
  },
  webAnnounceEvents: function (text) {
    if (Module.onThreebodyEvents) Module.onThreebodyEvents(UTF8ToString(text));
  },
  // The Keys dialog shown (1) or not (0), as the controls have the key panel.
  webShowKeys: function (shown) {
    if (Module.onThreebodyKeys) Module.onThreebodyKeys(shown !== 0);
  },
  webKeysOpen: function () {
    const dialog = document.getElementById('keys-dialog');
    return dialog && dialog.open ? 1 : 0;
  },

  webStartRecording: function () {
    if (Module.onThreebodyStartRecording) Module.onThreebodyStartRecording();
  },
  webStopRecording: function () {
    if (Module.onThreebodyStopRecording) Module.onThreebodyStopRecording();
  },

  // The page's query parameter name into buffer: 1 when there is one, 0 when there is none,
  // -1 when it does not fit.
  webQueryParameter: function (name, buffer, size) {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (value == null) return 0;
    if (lengthBytesUTF8(value) >= size) return -1;
    stringToUTF8(value, buffer, size);
    return 1;
  },

  // The page's side of stories, in story.js (window.threebodyStory); each does nothing when the
  // page has none.
  webStoryHello: function () {
    return window.threebodyStory ? window.threebodyStory.programStarted() : 0;
  },
  webStoryFetching: function () {
    return window.threebodyStory && window.threebodyStory.fetching() ? 1 : 0;
  },
  webStoryNameBytes: function () {
    const story = window.threebodyStory && window.threebodyStory.offered();
    return story ? lengthBytesUTF8(story.name) : -1;
  },
  webStorySize: function () {
    const story = window.threebodyStory && window.threebodyStory.offered();
    return story ? story.size : -1;
  },
  webStoryTake: function (name, nameSize, text, textSize) {
    const story = window.threebodyStory.take();
    stringToUTF8(story.name, name, nameSize);
    HEAPU8.set(story.bytes.subarray(0, textSize), text);
  },
  webStoryResult: function (message, length, loaded) {
    if (window.threebodyStory) window.threebodyStory.result(UTF8ToString(message, length), loaded);
  },
});
