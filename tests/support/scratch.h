#pragma once

// A scratch folder of the test's own, made fresh under the system's temporary folder with a
// unique name, so that two suites on one machine never share a file; removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

namespace threebody::testing_support {

class ScratchDir {
  public:
    explicit ScratchDir(const std::string& name) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("threebody-" + name + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder like " + pattern);
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // The names in the folder, or in one below it: what a test left behind shows here.
    std::set<std::string> entries(const std::string& below = {}) const {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(path_ / below, error))
            names.insert(e.path().filename().string());
        return names;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace threebody::testing_support
