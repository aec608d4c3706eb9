#include "pictures/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace threebody {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions a new file gets: what the user's umask allows of rw-rw-rw-.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() {
    abandon();
}

std::string OutputFile::failure(const std::string& reason) const {
    if (kind_ == Kind::standardOutput)
        return "cannot write to standard output: " + reason;
    return "cannot write '" + path_ + "': " + reason;
}

std::string OutputFile::open(const std::string& path) {
    abandon();
    path_ = path;
    writeError_ = 0;
    if (path == "-") {
        kind_ = Kind::standardOutput;
        // A reader that goes away is then a write error, reported, not a silent death.
        std::signal(SIGPIPE, SIG_IGN);
        const int fd = dup(STDOUT_FILENO);
        file_ = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (file_ == nullptr) {
            const int e = errno;
            if (fd >= 0)
                close(fd);
            kind_ = Kind::none;
            return "cannot write to standard output: " + std::string(std::strerror(e));
        }
        return {};
    }

    struct stat st {};
    mode_t mode = 0;
    const bool exists = stat(path.c_str(), &st) == 0;
    const int statError = errno;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a FIFO is written as it is; a folder refuses the open.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        file_ = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (file_ == nullptr) {
            const int e = errno;
            if (fd >= 0)
                close(fd);
            return "cannot write '" + path + "': " + std::strerror(e);
        }
        kind_ = Kind::inPlace;
        return {};
    } else if (exists) {
        // A link to a regular file stays a link: its target is replaced.
        target_ = path;
        char resolved[PATH_MAX];
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
            realpath(path.c_str(), resolved) != nullptr)
            target_ = resolved;
        mode = st.st_mode & 07777;
    } else if (statError == ENOENT) {
        target_ = path;
        mode = newFileMode();
    } else {
        return "cannot write '" + path + "': " + std::strerror(statError);
    }

    // The temporary lies in the same folder, so the rename cannot cross file systems.
    std::string temporary = folderOf(target_) + "/." + nameOf(target_) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return "cannot write '" + path + "': " + std::strerror(errno);
    file_ = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file_ == nullptr) {
        const int e = errno;
        close(fd);
        unlink(temporary.c_str());
        return "cannot write '" + path + "': " + std::strerror(e);
    }
    temporary_ = temporary;
    kind_ = Kind::replace;
    return {};
}

bool OutputFile::write(const void* data, std::size_t size) {
    if (file_ == nullptr || writeError_ != 0)
        return false;
    errno = 0;
    if (std::fwrite(data, 1, size, file_) == size)
        return true;
    writeError_ = errno != 0 ? errno : EIO;
    return false;
}

std::string OutputFile::commit() {
    if (file_ == nullptr)
        return failure("not open");
    int e = writeError_;
    if (e == 0 && std::fflush(file_) != 0)
        e = errno != 0 ? errno : EIO;
    if (e == 0 && kind_ == Kind::replace && fsync(fileno(file_)) != 0)
        e = errno;
    if (std::fclose(file_) != 0 && e == 0)
        e = errno != 0 ? errno : EIO;
    file_ = nullptr;
    if (e == 0 && kind_ == Kind::replace && std::rename(temporary_.c_str(), target_.c_str()) != 0)
        e = errno;
    if (e != 0) {
        const std::string problem = failure(std::strerror(e));
        abandon();
        return problem;
    }
    if (kind_ == Kind::replace) {
        // Make the rename itself durable.
        const int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    temporary_.clear();
    kind_ = Kind::none;
    return {};
}

void OutputFile::abandon() {
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    temporary_.clear();
    kind_ = Kind::none;
}

}  // namespace threebody
