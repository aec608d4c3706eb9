#pragma once

#include <string>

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

}  // namespace threebody
