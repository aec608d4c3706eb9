#pragma once

// Small helpers for tests that run the program and look at the files it leaves.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace threebody::testing_support {

// A word for the shell, whatever it holds. Built by appending: g++ 12 warns falsely
// (-Wrestrict) on "'" + s + "'".
inline std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'')
            out.append("'\\''");
        else
            out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

// A folder emptied and made anew under base.
inline std::filesystem::path freshFolder(const std::filesystem::path& base,
                                         const std::string& name) {
    const std::filesystem::path dir = base / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Every file and folder below dir, relative to it, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(entry.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Devices and a small file system can be made only as root; CI runs the tests as root and
// must not pass without them.
inline bool runningAsRoot(const char* what) {
    if (geteuid() == 0)
        return true;
    if (std::getenv("CI") != nullptr)
        ADD_FAILURE() << what << " needs root, as CI runs the tests";
    else
        std::cerr << "not root: " << what << " not checked\n";
    return false;
}

}  // namespace threebody::testing_support
