#pragma once

// Where pictures and recordings taken from the window go, and under which name: the user's
// pictures folder, a name from the local time, and never a file that is there already.

#include <ctime>
#include <functional>
#include <string>

namespace threebody {

// The pictures folder: XDG_PICTURES_DIR from user-dirs.dirs (in $XDG_CONFIG_HOME, else
// ~/.config), as xdg-user-dirs writes it ("$HOME/Pictures" or an absolute path), else $HOME,
// else ".". environment looks a variable up (nullptr when unset); tests pass their own.
std::string picturesFolder(const std::function<const char*(const char*)>& environment);

// "threebody-20261224-053012" for that local time.
std::string timestampStem(std::time_t when);

// A name in folder that no one else will take meanwhile: ".threebody-PID-N.part", for a file
// that is then put in place with placeUniquely.
std::string temporaryPictureName(const std::string& folder);

// Moves the finished file written (in folder) to folder/stem + extension, or stem-2, stem-3,
// ... when that is taken; never over a file that is there. Returns the empty text and the
// path in placed, or what went wrong (and written is removed).
std::string placeUniquely(const std::string& written, const std::string& folder,
                          const std::string& stem, const std::string& extension,
                          std::string& placed);

}  // namespace threebody
