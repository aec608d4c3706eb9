#pragma once

// Where every file the program writes goes, whatever its format.
//
// - A new file, or an existing regular file (also one reached through a symbolic link): the
//   data goes to a temporary beside it, which is synced and renamed over it, so the file
//   appears complete or not at all and a failure leaves the old one as it was.
// - An existing file that is not a regular file (a device, a FIFO): written in place, as
//   compilers and `sort -o` do; it is never replaced by a regular file.
// - "-": standard output.
// A failure here, as in every layer of the program, is the one line that names it, returned;
// the empty text means that it worked (write, which streams, keeps its failure for commit).
// On any failure the temporary is removed: nothing is left behind. A new file gets
// rw-rw-rw- less the umask, as any program's new file does; a replaced one keeps its mode.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace threebody {

// The one line for a file that cannot be written: "cannot write 'PATH': REASON".
std::string cannotWrite(const std::string& path, const std::string& reason);

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Abandons what was not committed.
    ~OutputFile();

    // Returns the empty text, or what went wrong ("cannot write 'x': ...").
    std::string open(const std::string& path);
    // The ending of the temporary's name, .NAME.ENDING beside the file: six random letters,
    // unless a test chooses. A name already taken, by a file or a symbolic link, is never
    // opened or followed; another ending is asked for, up to 100 times.
    using TemporaryEndings = std::function<std::string()>;
    std::string open(const std::string& path, const TemporaryEndings& endings);
    // Appends bytes; false once a write has failed (commit then says why).
    bool write(const void* data, std::size_t size);
    // The errno of the first failed write, 0 while none has failed.
    int writeError() const { return writeError_; }
    // Flushes, syncs and puts the file in place. Returns the empty text or what went wrong;
    // after a failure nothing is left behind.
    std::string commit();
    // Closes and removes the temporary, if any.
    void abandon();

    // The failure text for this output and a reason.
    std::string failure(const std::string& reason) const;

  private:
    enum class Kind { none, replace, inPlace, standardOutput };
    Kind kind_ = Kind::none;
    std::FILE* file_ = nullptr;
    std::string path_;       // as given, for messages
    std::string target_;     // what the rename puts the data at
    std::string temporary_;  // the file written, when replacing
    int writeError_ = 0;     // errno of the first failed write
    int slot_ = -1;          // where removeOpenTemporaries finds the temporary
};

// Removes the temporary of every OutputFile open now, for a handler of a signal that ends the
// program: it only unlinks names kept ready, which is safe in a signal handler.
void removeOpenTemporaries() noexcept;

}  // namespace threebody
