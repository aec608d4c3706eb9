#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "presentation/catalogue.h"

namespace threebody {

// The screens --render can draw, by the name a user gives; those of the built-in
// demonstration in the table.
struct ScreenName {
    enum class Kind { title, introduction, page, run, credits };
    std::string_view name;
    Kind kind = Kind::title;
    int sequence = 0;  // the sequence of a narration page or a run, else 0
};

// clang-format off
inline constexpr std::array<ScreenName, 19> screenNames = {{
    {"title", ScreenName::Kind::title, 0},
    {"intro", ScreenName::Kind::introduction, 0},
    {"page1", ScreenName::Kind::page, 1}, {"page2", ScreenName::Kind::page, 2},
    {"page3", ScreenName::Kind::page, 3}, {"page4", ScreenName::Kind::page, 4},
    {"page5", ScreenName::Kind::page, 5}, {"page6", ScreenName::Kind::page, 6},
    {"page7", ScreenName::Kind::page, 7}, {"page8", ScreenName::Kind::page, 8},
    {"run1", ScreenName::Kind::run, 1}, {"run2", ScreenName::Kind::run, 2},
    {"run3", ScreenName::Kind::run, 3}, {"run4", ScreenName::Kind::run, 4},
    {"run5", ScreenName::Kind::run, 5}, {"run6", ScreenName::Kind::run, 6},
    {"run7", ScreenName::Kind::run, 7}, {"run8", ScreenName::Kind::run, 8},
    {"credits", ScreenName::Kind::credits, 0},
}};
// clang-format on

// The screen of that name in a demonstration of that many sequences: the fixed screens, and
// pageN and runN for N from 1 to sequences, written without leading zeros.
constexpr std::optional<ScreenName> findScreen(std::string_view name,
                                               int sequences = sequenceCount) {
    for (const ScreenName& s : screenNames) {
        if (s.kind != ScreenName::Kind::page && s.kind != ScreenName::Kind::run && s.name == name)
            return s;
    }
    for (const auto& [prefix, kind] : {std::pair{std::string_view("page"), ScreenName::Kind::page},
                                       std::pair{std::string_view("run"), ScreenName::Kind::run}}) {
        if (!name.starts_with(prefix))
            continue;
        const std::string_view digits = name.substr(prefix.size());
        if (digits.empty() || digits.size() > 3 || digits.front() == '0')
            return std::nullopt;
        int n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n > sequences)
            return std::nullopt;
        return ScreenName{name, kind, n};
    }
    return std::nullopt;
}

// Whether a demonstration started at sequence first shows the screen: the title and
// the introduction are skipped, and nothing goes back to an earlier sequence.
constexpr bool shownFromSequence(const ScreenName& screen, int first) {
    switch (screen.kind) {
        case ScreenName::Kind::title:
        case ScreenName::Kind::introduction:
            return false;
        case ScreenName::Kind::page:
        case ScreenName::Kind::run:
            return screen.sequence >= first;
        case ScreenName::Kind::credits:
            return true;
    }
    return false;
}

}  // namespace threebody
