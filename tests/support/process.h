#pragma once

// Runs a command through the shell for end-to-end tests and collects what it printed. Its
// stderr goes through a file of a unique name, removed once read, so that tests running at
// the same time never read each other's.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace threebody::testing_support {

struct ProcessResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

inline ProcessResult runCommand(const std::string& command, const std::string& scratchDir) {
    std::string errFile = scratchDir + "/threebody-stderr-XXXXXX";
    ProcessResult r;
    const int fd = mkstemp(errFile.data());
    if (fd < 0)
        return r;
    close(fd);
    FILE* pipe = popen((command + " </dev/null 2>'" + errFile + "'").c_str(), "r");
    if (pipe == nullptr) {
        unlink(errFile.c_str());
        return r;
    }
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        r.out.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    std::ostringstream text;
    text << err.rdbuf();
    r.err = text.str();
    unlink(errFile.c_str());
    return r;
}

}  // namespace threebody::testing_support
