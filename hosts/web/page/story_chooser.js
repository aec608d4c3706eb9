// The story chooser: a .toml file chosen with the Story button, dropped on the page, or named
// in the address (?story=NAME.toml, fetched from the page's own folder) is handed to the
// program, which reads it as the command line reads a story file and starts the demonstration
// again with its sequences. What the program says about it goes to the page's status line.

import { buttons } from './bar.js';
import { canvas } from './page_state.js';
import { say as sayOnLine } from './status_line.js';

// The largest story file read, as in story/include/story/story.h; a larger one is not read,
// but offered by its size alone, and the program says why it is refused.
const storyFileMaxBytes = 1024 * 1024;

let offered = null; // { name, bytes, size }: waiting for the program to take it
let taken = null; // the name of the story the program has taken, until it says how it went
let started = false;
let fetching = false;
let early = null; // a message from before the program started, which clears the status line

// Every message here but the program's word that a story has loaded tells of a fault.
function say(text, error = true) {
  if (!started) {
    early = { text, error };
    return;
  }
  sayOnLine(text, error);
}

function offer(name, bytes, size = bytes.length) {
  offered = { name: name, bytes: bytes, size: size };
  if (started && window.Module && Module._threebodyOfferStory) Module._threebodyOfferStory();
}

function readFile(file) {
  if (file.size > storyFileMaxBytes) {
    offer(file.name, new Uint8Array(0), file.size);
    return;
  }
  file.arrayBuffer().then(
    (buffer) => offer(file.name, new Uint8Array(buffer)),
    (e) => say(`${file.name}: cannot read: ${e.message || e}`));
}

// The program's side (web_main.cpp) calls these.
window.threebodyStory = {
  programStarted: function () {
    started = true;
    if (early !== null) say(early.text, early.error);
    early = null;
    return offered ? 1 : 0;
  },
  fetching: () => fetching,
  offered: () => offered,
  take: function () {
    const story = offered;
    offered = null;
    taken = story.name;
    return story;
  },
  result: function (message, loaded) {
    say(message, !loaded);
    if (loaded) {
      // The button shows the story's name, and the keys go back to the picture.
      buttons.story.textContent = 'Story: ' + taken;
      canvas.focus();
    }
    taken = null;
  },
};

const input = document.getElementById('story-file');
input.addEventListener('change', function () {
  if (input.files.length > 0) readFile(input.files[0]);
  // The same file chosen again is read again, and the keys go back to the picture.
  input.value = '';
  canvas.focus();
});

// The Story button and Alt+O.
export function openStory() {
  input.click();
}

const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
document.addEventListener('dragover', function (e) {
  if (!carriesFiles(e)) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', function (e) {
  if (!carriesFiles(e)) return;
  e.preventDefault();
  if (e.dataTransfer.files.length > 0) readFile(e.dataTransfer.files[0]);
});

// ?story=NAME.toml: a file beside the page, and nothing else.
function fetchNamedStory() {
  const named = new URLSearchParams(location.search).get('story');
  if (named === null) return;
  if (!/\.toml$/i.test(named) || /[/\\]/.test(named) || named.includes('..')) {
    say(`?story=${named}: a story is named NAME.toml and comes from the page's own folder, ` +
        'without "/" or ".."');
    return;
  }
  if (location.protocol === 'file:') {
    say(`?story=${named}: a page opened from a file cannot fetch one; choose the story with ` +
        'the story button or drop it on the page');
    return;
  }
  fetching = true;
  fetch(encodeURIComponent(named), { cache: 'no-store' })
    .then(function (response) {
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const length = Number(response.headers.get('content-length'));
      if (length > storyFileMaxBytes) {
        response.body.cancel();
        return length;
      }
      return response.arrayBuffer();
    })
    .then(function (got) {
      if (typeof got === 'number') offer(named, new Uint8Array(0), got);
      else offer(named, new Uint8Array(got), got.byteLength);
    })
    .catch((e) => say(`${named}: cannot fetch: ${e.message || e}`))
    .finally(() => { fetching = false; });
}
fetchNamedStory();
