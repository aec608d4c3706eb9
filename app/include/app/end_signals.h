#pragma once

namespace threebody {

// For the work without a window: SIGINT, SIGTERM and SIGHUP remove every temporary file being
// written and erase the progress line, then end the program by the same signal, so that the
// shell sees it ended so (130, 143 or 129). A file already put in place stays.
void cleanUpOnEndSignals();

}  // namespace threebody
