#pragma once

// The page's side of the browser host, in library.js: what web_host.cpp and web_page.cpp
// call. Browser build only.

extern "C" {
int webCanvasReady(int width, int height);
// The surface's own pixels, for a recording's frames.
void webPutSurface(const void* rgba, int byteCount);
// The canvas width x height device pixels, shown at that size over devicePixelRatio.
void webApplyLayout(int width, int height, double devicePixelRatio);
// The rectangle x, y, w, h of the picture (RGBA bytes, width x height) onto the canvas.
void webPutPicture(const void* rgba, int width, int height, int x, int y, int w, int h);
void webWaitForFrame();
void webWaitForWake();
void webWake();
void webReportProgress(double polls, double waits);
void webReportEnd(int status);
void webReportError(const char* text, int length);
int webQueryParameter(const char* name, char* buffer, int size);
int webPictureHasFocus();
// The screen's lines, and where the margin's (the key-help panel) are among them.
void webShowScreenText(const char* text, int length, int marginBegin, int marginEnd);
void webSetPictureLabel(const char* text);
// The status line (error: 1 for an error), the tab's title and the window title's message.
void webShowStatus(const char* line, int error, const char* title, const char* message);
// Ask again (threebodyStatusTick) in this many milliseconds; a negative number: never.
void webStatusAgainIn(double ms);
// Said aloud once, through the page's announcement.
void webAnnounce(const char* text);
// What the bodies do, said politely through the page's live region for events.
void webAnnounceEvents(const char* text);
// Frames of sound, left and right interleaved, into the audio block the page is filling.
void webPlaySound(const float* samples, int frames);
void webReportPlayback(int paused, const char* paceText);
void webReportClassroom(int heldRun, int hold, const char* readout);
// Description and sound on or off (1, 0), and the run's events listed so far, a line each
// ("t 15.06  the triangle breaks up"); from starts the lines not listed before (0: a new run).
void webReportDescription(int describing, int sound, const char* lines, int from);
void webShowKeys(int shown);
// Whether the Keys dialog is open now (Esc closes it without a word to the program).
int webKeysOpen();
void webOpenStory();
void webToggleFullScreen();
void webSavePicture(const void* rgba, int width, int height);
void webStartRecording();
void webStopRecording();
}
