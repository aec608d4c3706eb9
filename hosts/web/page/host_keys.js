// The host keys as the program numbers and names them: its table (HostKey, with each key's
// chords and words in host_keys.h), read from the module once it has loaded, so that the page
// holds none of the numbers itself. The buttons and the Keys dialog name an action; the
// number is looked up when it is sent.

import { program, running } from './page_state.js';

let table = null;

// Every host key: { number, name, keys, words, repeats, hosts }, in the table's order; empty
// until the program has loaded.
export function hostKeyTable() {
  if (table === null) {
    const read = program('threebodyHostKeys');
    if (!read) return [];
    table = read();
  }
  return table;
}

export function hostKeyNamed(name) {
  return hostKeyTable().find((k) => k.name === name) || null;
}

// A host key pressed on the page, by its action's name.
export function pressHostKey(name) {
  const key = hostKeyNamed(name);
  const send = program('_threebodyHostKey');
  if (key && send) send(key.number);
}

// A key typed for the program: a tap is a space, the C and N buttons their letters.
export function typeKey(character) {
  const send = program('_threebodyTypeKey');
  if (running() && send) send(character.charCodeAt(0));
}
