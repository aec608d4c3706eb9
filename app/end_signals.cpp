#include "app/end_signals.h"

#include <signal.h>

#include "app/progress.h"
#include "pictures/output_file.h"

namespace threebody {

namespace {

extern "C" void cleanUpAndEnd(int signal) {
    removeOpenTemporaries();
    Progress::eraseFromSignalHandler();
    // The default action again, and the signal once more: it is delivered when this handler
    // returns, and ends the process as if no handler had been there.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

}  // namespace

void cleanUpOnEndSignals() {
    struct sigaction action {};
    action.sa_handler = cleanUpAndEnd;
    sigemptyset(&action.sa_mask);
    // One clean-up at a time: the other ending signals wait for it.
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, s);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored when the program started (nohup, a background job) stays ignored.
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &action, nullptr);
    }
}

}  // namespace threebody
