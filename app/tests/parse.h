#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

namespace threebody {

// A command line read as the program reads it: what it gave, the line it was refused with,
// and whether it was taken.
struct Parse {
    Parse(int argc, const char* const* argv)
        : error(parseCommandLine(argc, argv, commandLine)), ok(error.empty()) {}

    CommandLine commandLine;
    std::string error;
    bool ok;
};

// The program's name, then args.
inline Parse parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"threebody"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return Parse(static_cast<int>(argv.size()), argv.data());
}

}  // namespace threebody
