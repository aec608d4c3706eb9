// The faults of the toml++ in use that the prescan stands in front of, held to that toml++
// alone. While these tests pass, the prescan is needed; the day one fails, toml++ handles
// that input itself and its part of the prescan can go.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "story_toml.h"

namespace threebody {
namespace {

enum class Outcome { parsed, refused, crashed };

// Parses text with toml++ in a child process, whose crash is then only its own. Its own exit
// codes, not 0 and 1: a sanitizer reports a stack overflow and exits with 1.
Outcome parseAlone(const std::string& text) {
    constexpr int parsedCode = 40;
    constexpr int refusedCode = 41;
    const pid_t child = fork();
    if (child == 0) {
        try {
            (void)toml::parse(text);
            _exit(parsedCode);
        } catch (const toml::parse_error&) {
            _exit(refusedCode);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return Outcome::crashed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == parsedCode)
        return Outcome::parsed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == refusedCode)
        return Outcome::refused;
    return Outcome::crashed;
}

std::string repeated(std::string_view part, int times) {
    std::string text;
    text.reserve(part.size() * static_cast<std::size_t>(times));
    for (int k = 0; k < times; ++k)
        text.append(part);
    return text;
}

// Tables nested without bound from one header or one dotted key: toml++ 3.3 builds them all
// and then walks and frees the tree recursively, which runs out of stack. Reported upstream
// as marzer/tomlplusplus#242 (a limit on dotted-key depth, merged after 3.4.0).
TEST(TomlFaults, TablesNestedByDotsCrashTheParser) {
    const struct {
        const char* name;
        std::string text;
    } inputs[] = {
        {"a header with 100000 dots", repeated("[a", 1) + repeated(".a", 100'000) + "]\n"},
        {"a dotted key with 100000 dots", repeated("a", 1) + repeated(".a", 100'000) + " = 1\n"},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(parseAlone(input.text), Outcome::crashed)
            << "toml++ now parses this without crashing: the prescan's nesting limit for "
               "headers and dotted keys may go";
    }
    // The control: the same shape at a story's depth is fine.
    EXPECT_EQ(parseAlone("[a.a.a]\nb.c = 1\n"), Outcome::parsed);
}

}  // namespace
}  // namespace threebody
