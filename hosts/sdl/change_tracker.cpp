/*
 * Finds changed regions by comparing a picture with the copy kept by shown().
 */
#include "change_tracker.h"

namespace threebody {

PictureChanges ChangeTracker::changes(const Surface& picture, bool pictureIsNew) {
    if (!valid_)
        return {};
    if (!pictureIsNew)
        return {false, regions_.data(), 0};
    const int n = changedRegions(picture, lastShown_, regions_.data(), maxChangedRegions);
    // The regions lie in regions_, which the next comparison overwrites.
    return {false, regions_.data(), n};
}

void ChangeTracker::shown(const Surface& picture) {
    lastShown_ = picture;
    valid_ = true;
}

}  // namespace threebody
