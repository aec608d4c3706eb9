#pragma once

// Which parts of the picture changed since the window last showed one, so that a presenter
// that draws on the processor redraws only those.

#include <array>

#include "display/display.h"
#include "interactive/scaler.h"
#include "presenter.h"

namespace threebody {

class ChangeTracker {
  public:
    // The changes of picture against the one last shown: all of it when none was shown since
    // the start or the last forget; none when picture is not new.
    PictureChanges changes(const Surface& picture, bool pictureIsNew);
    // picture is now what the window shows.
    void shown(const Surface& picture);
    // The window's pixels were lost: the next picture counts as changed everywhere.
    void forget() { valid_ = false; }

  private:
    Surface lastShown_{};
    bool valid_ = false;
    std::array<SurfaceRegion, maxChangedRegions> regions_{};
};

}  // namespace threebody
