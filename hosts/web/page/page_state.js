// What the page knows of the program, for a person at the console and for the browser test,
// and the elements every part of the page shares.

// window.threebodyStatus: the state of the page ('loading', 'running', 'ended', 'failed'),
// the program's count of polls and blocked waits, how it ended, the playback and classroom
// controls as the program reports them, the files saved and the screen's text. message is
// what the window's title would say after the program's name, made by the program's
// controls. describing and sound: the Describe and Sound buttons; eventsSaid: each
// announcement of what the bodies do, with the page's time it came at.
export const st = {
  state: 'loading', polls: 0, waits: 0, exitStatus: null, error: null,
  paused: false, pace: '', recording: false, saved: [], screenText: '',
  capsLock: false, classroom: { screen: '', heldRun: 0, hold: false, readout: '' },
  message: '', describing: false, sound: false, eventsSaid: [], eventsListed: [],
  soundPeak: 0,
};
window.threebodyStatus = st;

export const page = document.body;
export const main = document.querySelector('main');
export const canvas = document.getElementById('screen');

export const running = () => st.state === 'running';

// A function the program exports, or nothing before it has loaded.
export function program(name) {
  return window.Module && typeof Module[name] === 'function' ? Module[name] : null;
}
