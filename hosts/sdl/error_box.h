#pragma once

// A message box beside the window for an error that ends the program (a story that cannot be
// shown), opened through SDL in a process of its own: the box waits for its button in its
// own loop, and the window's keeps running, so that either a key in the window or the box's
// button can close both.

#include <sys/types.h>

#include <string>

namespace threebody {

inline constexpr const char* errorBoxTitle = "threebody: the story cannot be shown";

class ErrorBox {
  public:
    ErrorBox() = default;
    ErrorBox(const ErrorBox&) = delete;
    ErrorBox& operator=(const ErrorBox&) = delete;
    // Takes the box away, if it is still open.
    ~ErrorBox();

    // Opens the box with text; before any thread starts, as it forks. False if it cannot.
    bool open(const std::string& text);
    // Whether the box was shown and has since been closed by its button.
    bool closed();

  private:
    pid_t pid_ = -1;
    bool closed_ = false;
};

}  // namespace threebody
