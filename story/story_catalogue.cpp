#include "story/story_catalogue.h"

namespace threebody {

namespace {

// Blank lines are rows left empty: they print nothing, as the built-in pages skip a row.
std::vector<NarrationLine> pageLines(const std::vector<std::string>& lines, int firstRow) {
    std::vector<NarrationLine> page;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty())
            page.push_back({firstRow + static_cast<int>(i), lines[i]});
    }
    return page;
}

// The other way: rows from firstRow down, a blank line for each row skipped.
std::vector<std::string> pageText(std::span<const NarrationLine> lines, int& firstRow) {
    std::vector<std::string> text;
    firstRow = lines.empty() ? storyDefaultFirstRow : lines.front().row;
    int row = firstRow;
    for (const NarrationLine& line : lines) {
        for (; row < line.row; ++row)
            text.emplace_back();
        // A space at a line's end prints nothing on the cleared page; the file keeps none.
        std::string_view shown = line.text;
        while (shown.ends_with(' '))
            shown.remove_suffix(1);
        text.emplace_back(shown);
        ++row;
    }
    return text;
}

}  // namespace

StoryCatalogue::StoryCatalogue(Story story) : story_(std::move(story)) {
    if (story_.intro) {
        for (const NarrationLine& line : pageLines(*story_.intro, storyIntroFirstRow))
            introduction_.push_back({line.row, narrationColumn, narrationColour, line.text});
    }
    // Filled completely before any record points into it, so that nothing moves afterwards.
    narration_.reserve(story_.sequences.size());
    for (const StorySequence& s : story_.sequences)
        narration_.push_back(pageLines(s.narration, s.firstRow));
    records_.reserve(story_.sequences.size());
    for (std::size_t i = 0; i < story_.sequences.size(); ++i) {
        const StorySequence& s = story_.sequences[i];
        SequenceRecord r;
        r.number = static_cast<int>(i) + 1;
        r.narration = narration_[i];
        r.initialState = s.initialState;
        r.hasMasses = true;
        r.masses = s.masses;
        r.stepSize = s.stepSize;
        r.endTime = s.endTime;
        r.hasViewScale = true;
        r.viewScale = s.viewScale;
        records_.push_back(r);
    }
}

Catalogue StoryCatalogue::catalogue() const {
    return {introduction_, records_, story_.intro.has_value()};
}

Story storyOfCatalogue(const Catalogue& catalogue) {
    Story story;
    int introRow = 0;
    std::vector<NarrationLine> intro;
    for (const ScreenLine& line : catalogue.introduction)
        intro.push_back({line.row, line.text});
    if (catalogue.hasIntroduction)
        story.intro = pageText(intro, introRow);
    for (const SequenceRecord& r : catalogue.sequences) {
        StorySequence s;
        s.narration = pageText(r.narration, s.firstRow);
        s.initialState = r.initialState;
        s.masses = massesInForce(catalogue, r.number);
        s.stepSize = r.stepSize;
        s.endTime = r.endTime;
        s.viewScale = viewScaleInForce(catalogue, r.number);
        story.sequences.push_back(std::move(s));
    }
    return story;
}

}  // namespace threebody
