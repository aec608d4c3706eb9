// The Keys dialog, opened by the Keys button or Alt+K: every host key in the words of the
// program's table, then the keys the program itself reads (in index.html). The focus moves
// into it and comes back to where it was; Esc closes it, which the program's controls learn
// at the next press of the key (webKeysOpen).

import { hostKeyTable } from './host_keys.js';
import { canvas } from './page_state.js';

const dialog = document.getElementById('keys-dialog');
const rows = document.getElementById('keys-rows');
const closeButton = document.getElementById('keys-close');
let focusBefore = null;

// Where the page's words differ from the window's: the page has a status line and a dialog
// where the window has a title and a panel.
const pageWords = {
  readout: 'the time in the status line',
  keyPanel: 'this list',
  back: 'back (Previous)',
  forward: 'forward (Next)',
};

function row(keys, words, name) {
  const tr = document.createElement('tr');
  const th = document.createElement('th');
  th.scope = 'row';
  th.textContent = keys;
  const td = document.createElement('td');
  td.textContent = words;
  if (name) tr.dataset.hostKey = name;
  tr.append(th, td);
  return tr;
}

// Once the program has loaded, the rows from its table.
export function fillKeysDialog() {
  const keys = hostKeyTable();
  if (keys.length === 0) return;
  rows.replaceChildren(...keys.map((k) => row(k.keys, pageWords[k.name] || k.words, k.name)));
}

export function toggleKeys() {
  if (dialog.open) {
    dialog.close();
    return;
  }
  focusBefore = document.activeElement;
  dialog.showModal();
  closeButton.focus();
}

export const keysDialogOpen = () => dialog.open;

dialog.addEventListener('close', function () {
  if (focusBefore && document.contains(focusBefore)) focusBefore.focus();
  else canvas.focus();
  focusBefore = null;
});
closeButton.addEventListener('click', function () { dialog.close(); });

// The dialog as the program's controls have the key panel: shown or not.
export function showKeys(shown) {
  if (shown !== dialog.open) toggleKeys();
}
