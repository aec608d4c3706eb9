#include "pictures/pictures_folder.h"
#include "pictures/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace threebody {
namespace {

// The value of XDG_PICTURES_DIR in one line of user-dirs.dirs, or nothing. The file holds
// shell assignments with the value in double quotes, "$HOME/" or "/" at its start.
std::string picturesDirOfLine(const std::string& line, const std::string& home) {
    const std::string key = "XDG_PICTURES_DIR=";
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0)
        return {};
    i += key.size();
    if (i >= line.size() || line[i] != '"')
        return {};
    std::string value;
    bool closed = false;
    // Backslashes escape the next character, as in the shell.
    for (std::size_t j = i + 1; j < line.size(); ++j) {
        if (line[j] == '"') {
            closed = true;
            break;
        }
        if (line[j] == '\\' && j + 1 < line.size())
            ++j;
        value.push_back(line[j]);
    }
    if (!closed)
        return {};
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return std::string(home).append(value, 5);
    return value.empty() || value[0] != '/' ? std::string() : value;
}

}  // namespace

std::string picturesFolder(const std::function<const char*(const char*)>& environment) {
    const char* homeVar = environment("HOME");
    const std::string home = homeVar != nullptr && *homeVar != '\0' ? homeVar : "";
    std::string config;
    if (const char* c = environment("XDG_CONFIG_HOME"); c != nullptr && *c == '/')
        config = c;
    else if (!home.empty())
        config = home + "/.config";
    if (!config.empty()) {
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        std::string found;
        // The last assignment wins, as when the shell reads the file.
        while (std::getline(dirs, line)) {
            if (std::string d = picturesDirOfLine(line, home); !d.empty())
                found = d;
        }
        if (!found.empty())
            return found;
    }
    return home.empty() ? std::string(".") : home;
}

std::string timestampStem(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "threebody-%Y%m%d-%H%M%S", &local);
    return text;
}

std::string temporaryPictureName(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    return folder + "/.threebody-" + std::to_string(getpid()) + "-" + std::to_string(++counter) +
           ".part";
}

std::string placeUniquely(const std::string& written, const std::string& folder,
                          const std::string& stem, const std::string& extension,
                          std::string& placed) {
    for (int n = 1; n < 10000; ++n) {
        std::string name = folder;
        name.append("/").append(stem);
        if (n > 1)
            name.append("-").append(std::to_string(n));
        name.append(extension);
        // Renamed only where no file is: two saves in one second each get a name of their own.
        if (renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            placed = name;
            return {};
        }
        if (errno == EEXIST)
            continue;
        // A file system without that rename: a hard link is just as exclusive.
        if (errno == EINVAL || errno == ENOSYS) {
            if (link(written.c_str(), name.c_str()) == 0) {
                unlink(written.c_str());
                placed = name;
                return {};
            }
            if (errno == EEXIST)
                continue;
        }
        const std::string reason = std::strerror(errno);
        unlink(written.c_str());
        return cannotWrite(name, reason);
    }
    unlink(written.c_str());
    return cannotWrite(folder + "/" + stem + extension, "every name is taken");
}

}  // namespace threebody
