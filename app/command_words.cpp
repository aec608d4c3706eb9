#include "command_words.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "app/command_line.h"

namespace threebody {

namespace {

// The distance from one word to another in insertions, deletions, substitutions and swaps of
// two neighbours, for the option a misspelt one meant.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

// The option a misspelt word meant: the one it begins, if it begins only one (--ful), or the
// nearest within a third of its letters and at most two edits (--fulscren), so that a short
// word is not taken for another short one (--ful is not --fps).
std::string closestOption(const CLI::App& app, std::string_view word) {
    constexpr std::size_t mostEdits = 2;
    std::vector<std::string> begun;
    std::string closest;
    std::size_t best = std::min(mostEdits, word.size() / 3) + 1;
    for (const CLI::Option* opt : app.get_options()) {
        for (const std::string& name : opt->get_lnames()) {
            if (!word.empty() && name.starts_with(word))
                begun.push_back(name);
            const std::size_t d = editDistance(word, name);
            if (d < best) {
                best = d;
                closest = name;
            }
        }
    }
    if (begun.size() == 1)
        return "--" + begun.front();
    return closest.empty() ? closest : "--" + closest;
}

std::string didYouMean(const std::string& problem, const std::string& meant) {
    return meant.empty() ? problem : problem + "; did you mean '" + meant + "'?";
}

// The line for words the command line does not know, with the option that was meant.
std::string unknownWords(const CLI::App& app, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (!word.starts_with("-") || word == "-")
            continue;
        const std::string given = word.substr(0, word.find('='));
        return didYouMean("unknown option '" + given + "'",
                          closestOption(app, std::string_view(given).substr(2)));
    }
    return "unexpected argument '" + words.front() + "'";
}

// A long option written with one dash, -help: CLI11 would read it as -h and then letters it
// does not know, or -hold as -h with -o ld. Words that are an option's value are passed over.
std::string singleDashLongOption(const CLI::App& app, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--")
            break;
        if (word.size() < 3 || word[0] != '-' || word[1] == '-' || std::isalpha(word[1]) == 0)
            continue;
        if (i > 1) {
            const CLI::Option* before = app.get_option_no_throw(argv[i - 1]);
            if (before != nullptr && before->get_type_size_min() > 0)
                continue;
        }
        const std::string_view body = word.substr(1, word.find('=') - 1);
        const std::string meant = closestOption(app, body);
        if (!meant.empty())
            return didYouMean(
                "unknown option '" + std::string(word.substr(0, body.size() + 1)) + "'", meant);
    }
    return {};
}

// Whether a word among the options names a story file: it ends in .toml or names a file there
// is. A story alone is taken whatever its name, as a desktop gives it, unless it is the name
// of an option and no file.
bool namesStoryFile(const std::string& word, bool alone, const std::string& meant) {
    struct stat st {};
    if (::stat(word.c_str(), &st) == 0)
        return true;
    std::string lower = word;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.ends_with(".toml") || (alone && meant.empty());
}

std::string terminalOutputError(const CommandLine& cl, bool standardOutputIsTerminal) {
    const bool picture = cl.mode == RunMode::render || cl.mode == RunMode::record;
    if (!picture || cl.outputPath != "-" || !standardOutputIsTerminal)
        return {};
    return std::string("-o - would write a ") + (cl.mode == RunMode::render ? "PNG" : "GIF") +
           " picture's bytes onto the terminal";
}

std::string terminalOutputHint(const CommandLine& cl) {
    const bool render = cl.mode == RunMode::render;
    const std::string name = render ? cl.renderScreen : cl.recordName;
    return "Redirect it to a file or a pipe: threebody " +
           std::string(render ? "--render " : "--record ") + name + " -o - > " + name +
           (render ? ".png" : ".gif");
}

}  // namespace threebody
