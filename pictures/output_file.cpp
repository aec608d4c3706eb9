#include "pictures/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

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

// The temporaries open now, where a signal handler can find them: fixed slots, because a
// handler may neither allocate nor lock. A slot is written only while the ending signals are
// blocked in the writing thread, and published by its state.
struct TemporarySlot {
    enum State : int { free, claimed, published };
    std::atomic<int> state{free};
    char path[PATH_MAX] = {};
};
constexpr int temporarySlots = 16;
TemporarySlot temporaries[temporarySlots];

// Blocks SIGINT, SIGTERM and SIGHUP in this thread for its lifetime, so that a temporary is
// never on disk without its slot, nor a slot left naming a file that is already renamed.
class EndSignalsBlocked {
  public:
    EndSignalsBlocked() {
        sigset_t end;
        sigemptyset(&end);
        sigaddset(&end, SIGINT);
        sigaddset(&end, SIGTERM);
        sigaddset(&end, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &end, &before_);
    }
    ~EndSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    EndSignalsBlocked(const EndSignalsBlocked&) = delete;
    EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;

  private:
    sigset_t before_;
};

// A slot for a temporary's name, or -1 when all are taken (more files than the program ever
// writes at once; such a file is then only not removed by a signal).
int publishTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    for (int k = 0; k < temporarySlots; ++k) {
        int expected = TemporarySlot::free;
        if (temporaries[k].state.compare_exchange_strong(expected, TemporarySlot::claimed)) {
            std::memcpy(temporaries[k].path, path.c_str(), path.size() + 1);
            temporaries[k].state.store(TemporarySlot::published);
            return k;
        }
    }
    return -1;
}

void withdrawTemporary(int slot) {
    if (slot >= 0)
        temporaries[slot].state.store(TemporarySlot::free);
}

// Six letters or digits from the kernel's random source, so that no other program can guess
// the name ahead.
std::string randomLetters() {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    std::string name;
    for (unsigned char b : bytes)
        name += letters[b % (sizeof letters - 1)];
    return name;
}

}  // namespace

void removeOpenTemporaries() noexcept {
    for (TemporarySlot& slot : temporaries) {
        if (slot.state.load() == TemporarySlot::published)
            unlink(slot.path);
    }
}

OutputFile::~OutputFile() {
    abandon();
}

std::string cannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write '" + path + "': " + reason;
}

std::string OutputFile::failure(const std::string& reason) const {
    if (kind_ == Kind::standardOutput)
        return "cannot write to standard output: " + reason;
    return cannotWrite(path_, reason);
}

std::string OutputFile::open(const std::string& path) {
    return open(path, randomLetters);
}

std::string OutputFile::open(const std::string& path, const TemporaryEndings& endings) {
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
            const std::string problem = failure(std::strerror(e));
            kind_ = Kind::none;
            return problem;
        }
        return {};
    }

    struct stat st {};
    std::optional<mode_t> keptMode;  // a replaced file's own; a new one's is the umask's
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
            return failure(std::strerror(e));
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
        keptMode = st.st_mode & 07777;
    } else if (statError == ENOENT) {
        target_ = path;
    } else {
        return failure(std::strerror(statError));
    }

    // The temporary lies in the same folder, so the rename cannot cross file systems. It is
    // made as any new file is, rw-rw-rw- less the user's umask, which the kernel applies.
    const EndSignalsBlocked blocked;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folderOf(target_) + "/." + nameOf(target_) + "." + endings();
        fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failure(std::strerror(errno));
    file_ = !keptMode || fchmod(fd, *keptMode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file_ == nullptr) {
        const int e = errno;
        close(fd);
        unlink(temporary.c_str());
        return failure(std::strerror(e));
    }
    temporary_ = temporary;
    slot_ = publishTemporary(temporary_);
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
    if (e == 0 && kind_ == Kind::replace) {
        const EndSignalsBlocked blocked;
        if (std::rename(temporary_.c_str(), target_.c_str()) == 0) {
            withdrawTemporary(slot_);
            slot_ = -1;
        } else {
            e = errno;
        }
    }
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
    if (!temporary_.empty()) {
        const EndSignalsBlocked blocked;
        unlink(temporary_.c_str());
        withdrawTemporary(slot_);
        slot_ = -1;
    }
    temporary_.clear();
    kind_ = Kind::none;
}

}  // namespace threebody
