#include "display/display.h"

// The key queue as the program reads it: the poll, and the two waits built on it.

namespace threebody {

namespace {

// Waits until a key that `suits` arrives; a wait never spins on a real host.
template <typename Suits>
void waitForKey(DisplayServices& ds, Suits suits) {
    if (ds.mode == DisplayMode::ended)
        return;
    for (;;) {
        checkBreak(ds);
        const KeyText key = pollKey(ds);
        if (suits(key))
            return;
        if (ds.keys.empty())
            ds.host.waitForInput(ds);
    }
}

}  // namespace

bool deliverKey(DisplayServices& ds, Keystroke key) {
    return ds.keys.push(key);
}

void requestBreak(DisplayServices& ds) {
    ds.breakRequested.store(true);
}

KeyText pollKey(DisplayServices& ds) {
    ds.host.atPoll(ds);
    KeyText text;
    Keystroke k;
    if (!ds.keys.pop(k))
        return text;
    if (k.extended) {
        text.bytes[0] = 0;
        text.bytes[1] = static_cast<char>(k.second);
        text.length = 2;
    } else {
        text.bytes[0] = static_cast<char>(k.first);
        text.length = 1;
    }
    return text;
}

void waitForAnyKey(DisplayServices& ds) {
    waitForKey(ds, [](const KeyText& k) { return !k.empty(); });
}

void waitForPageKey(DisplayServices& ds) {
    waitForKey(ds, [](const KeyText& k) { return !k.empty() && !(k == "c"); });
}

}  // namespace threebody
