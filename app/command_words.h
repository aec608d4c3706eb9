#pragma once

// The words of the command line's errors: the option a misspelt word meant, and whether a word
// that is no option's names a story file.

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace threebody {

// The option a misspelt word (without its dashes) meant, as "--name", or empty.
std::string closestOption(const CLI::App& app, std::string_view word);
// The problem, and "; did you mean 'MEANT'?" when something was meant.
std::string didYouMean(const std::string& problem, const std::string& meant);
// The line for words CLI11 did not know.
std::string unknownWords(const CLI::App& app, const std::vector<std::string>& words);
// The line for a long option written with one dash (-help), or empty.
std::string singleDashLongOption(const CLI::App& app, int argc, const char* const* argv);
// Whether a word among the options names a story file; alone: the only word given; meant:
// the option it is close to, if any.
bool namesStoryFile(const std::string& word, bool alone, const std::string& meant);

}  // namespace threebody
