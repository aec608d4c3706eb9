#pragma once

// A story as the demonstration reads it, and the built-in demonstration as a story.

#include <memory>
#include <vector>

#include "presentation/catalogue.h"
#include "story/story.h"

namespace threebody {

// The story's lines and records laid out as a catalogue. The catalogue points into this
// object, which therefore never moves or copies: it is made once and held by unique_ptr.
class StoryCatalogue {
  public:
    explicit StoryCatalogue(Story story);
    StoryCatalogue(const StoryCatalogue&) = delete;
    StoryCatalogue& operator=(const StoryCatalogue&) = delete;

    const Story& story() const { return story_; }
    // Every record sets its masses and its world window, as a story's sequence gives both. A
    // story without intro has no introduction page.
    Catalogue catalogue() const;

  private:
    Story story_;
    std::vector<ScreenLine> introduction_;
    std::vector<std::vector<NarrationLine>> narration_;
    std::vector<SequenceRecord> records_;
};

// The catalogue's introduction and sequences as a story, with the masses and the world window
// in force in each sequence written out: shown, it is the same demonstration, bit for bit.
// Rows a page skips are blank lines; a page that starts below row 10 gets its first_row.
Story storyOfCatalogue(const Catalogue& catalogue);

}  // namespace threebody
