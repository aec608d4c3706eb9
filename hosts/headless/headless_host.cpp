#include "headless/headless_host.h"

namespace threebody {

void HeadlessHost::deliver(DisplayServices& ds, const ScriptedInput& input) {
    if (input.breakChord)
        requestBreak(ds);
    else
        deliverKey(ds, input.key);  // lost when the queue is full, as on a real keyboard
}

const char* HeadlessHost::enterGraphics(DisplayServices&) {
    return refuseGraphics ? "refused by the headless host" : nullptr;
}

void HeadlessHost::clearTextScreen() {
    textScreenCleared = true;
}

void HeadlessHost::atPoll(DisplayServices& ds) {
    ++pollCount;
    if (captureAtPoll && *captureAtPoll == pollCount)
        captured = ds.surface;
    while (nextInput < script.size() && script[nextInput].atPoll <= pollCount)
        deliver(ds, script[nextInput++]);
    if (onPoll)
        onPoll(ds);
}

void HeadlessHost::waitForInput(DisplayServices& ds) {
    if (onWait)
        onWait(ds);
    // A pending break is for the wait's next check, not a reason to block.
    if (ds.breakRequested.load())
        return;
    waitPolls.push_back(pollCount);
    // A wait that keeps refusing the key pressed for it (a page wait given "c") would
    // otherwise never end; after enough refusals in a row the key counts as not coming.
    waitsInARow = (pollCount == lastWaitPoll + 1) ? waitsInARow + 1 : 1;
    lastWaitPoll = pollCount;
    if (keyWhenWaiting && waitsInARow <= maxRefusedWaitKeys) {
        deliverKey(ds, *keyWhenWaiting);
        return;
    }
    if (nextInput < script.size()) {
        deliver(ds, script[nextInput++]);
        return;
    }
    starved = true;
    endProgram(ds);
}

bool HeadlessHost::consoleCanAnswerPrompt() const {
    return interactive;
}

void HeadlessHost::pauseBeforeClosingPrompt(DisplayServices& ds) {
    ++pauses;
    for (const Keystroke& k : keysDuringPause)
        deliverKey(ds, k);
}

void HeadlessHost::reportError(std::string_view message) {
    reportedErrors.emplace_back(message);
}

void HeadlessHost::restoreDisplay(DisplayServices&) {
    restored = true;
}

void HeadlessHost::screenShown(DisplayServices& ds, const Whereabouts& where) {
    if (onScreenShown)
        onScreenShown(ds, where);
}

}  // namespace threebody
