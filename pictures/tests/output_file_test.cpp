// Where written files go: a regular file is replaced whole or not at all, a device or a FIFO
// is written in place and stays what it was, "-" is standard output, and a failure leaves
// nothing behind. Devices and FIFOs are made in a scratch folder, never the system's own.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pictures/output_file.h"
#include "support/files.h"
#include "support/scratch.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

class OutputFiles : public ::testing::Test {
  protected:
    // The small file system comes off before the folder goes.
    void TearDown() override {
        if (mounted)
            umount2((folder + "/small").c_str(), MNT_DETACH);
    }
    ScratchDir scratch{"output-file-test"};
    const std::string folder = scratch.path().string();
    bool mounted = false;
};

std::string writeAll(const std::string& path, const std::string& data) {
    OutputFile out;
    if (std::string problem = out.open(path); !problem.empty())
        return problem;
    out.write(data.data(), data.size());
    return out.commit();
}

mode_t typeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace

TEST_F(OutputFiles, ARegularFileIsReplacedWholeAndKeepsItsPermissions) {
    const std::string path = folder + "/out.bin";
    // A new file gets rw-rw-rw- less the umask. 077 tells a writer that applies it from one
    // that makes every file world-writable; 022 and 002 one that makes every file 0600.
    const mode_t mask = umask(077);
    umask(mask);
    struct stat st {};
    const std::pair<mode_t, mode_t> masks[] = {{077, 0600}, {022, 0644}, {002, 0664}};
    for (const auto& [newMask, expected] : masks) {
        SCOPED_TRACE(newMask);
        std::filesystem::remove(path);
        umask(newMask);
        const std::string written = writeAll(path, "first");
        umask(mask);
        ASSERT_EQ(written, "");
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, expected);
        EXPECT_EQ(umask(mask), mask) << "the process umask was changed";
    }
    // Replaced under that mask, a file keeps its own mode.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    const ino_t before = st.st_ino;

    // While the new data is written the old file is untouched; the rename swaps them.
    OutputFile out;
    umask(077);
    const std::string opened = out.open(path);
    umask(mask);
    ASSERT_EQ(opened, "");
    out.write("second", 6);
    EXPECT_EQ(bytesOf(path), "first");
    ASSERT_EQ(out.commit(), "");
    EXPECT_EQ(bytesOf(path), "second");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, before) << "replaced by a rename, not rewritten";
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"out.bin"});

    // A link stays a link; what it points at is replaced.
    ASSERT_EQ(symlink("out.bin", (folder + "/link").c_str()), 0);
    ASSERT_EQ(writeAll(folder + "/link", "third"), "");
    EXPECT_EQ(typeOf(folder + "/link"), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(bytesOf(path), "third");
    EXPECT_EQ(scratch.entries(), (std::set<std::string>{"link", "out.bin"}));
}

TEST_F(OutputFiles, AFifoIsWrittenInPlaceAndStaysAFifo) {
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is open before the write, so the writer never waits, and a FIFO
    // wrongly replaced shows as nothing received rather than a hang.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeAll(fifo, "through the pipe"), "");
    char buffer[64] = {};
    const ssize_t n = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "through the pipe");
    EXPECT_EQ(typeOf(fifo), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"pipe"});
}

TEST_F(OutputFiles, ACharacterDeviceIsWrittenInPlaceAndAFullOneFails) {
    if (!runningAsRoot("making character devices"))
        return;
    // Copies of the null and full devices (1,3 and 1,7), made here.
    const std::string null = folder + "/null", full = folder + "/full";
    ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    const std::string data(100000, 'x');
    EXPECT_EQ(writeAll(null, data), "");
    EXPECT_EQ(writeAll(full, data), "cannot write '" + full + "': No space left on device");
    for (const std::string& device : {null, full})
        EXPECT_EQ(typeOf(device), static_cast<mode_t>(S_IFCHR)) << device;
    EXPECT_EQ(scratch.entries(), (std::set<std::string>{"full", "null"}));
}

TEST_F(OutputFiles, AFullFileSystemFailsAndLeavesTheOldFileAsItWas) {
    if (!runningAsRoot("mounting a small tmpfs"))
        return;
    const std::string small = folder + "/small";
    ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
    ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k"), 0) << std::strerror(errno);
    mounted = true;
    const std::string path = small + "/out.bin";
    ASSERT_EQ(writeAll(path, "kept"), "");
    EXPECT_EQ(writeAll(path, std::string(64 * 1024, 'x')),
              "cannot write '" + path + "': No space left on device");
    EXPECT_EQ(bytesOf(path), "kept");
    EXPECT_EQ(scratch.entries("small"), std::set<std::string>{"out.bin"});
}

TEST_F(OutputFiles, StandardOutputIsTheDash) {
    const std::string capture = folder + "/stdout";
    const int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    const std::string problem = writeAll("-", "on standard output");
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fd);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(bytesOf(capture), "on standard output");
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"stdout"});
}

TEST_F(OutputFiles, WhatCannotBeWrittenSaysWhyAndLeavesNothing) {
    std::ofstream(folder + "/file") << "x";
    ASSERT_EQ(mkdir((folder + "/folder").c_str(), 0755), 0);
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {folder + "/missing/out.bin", "No such file or directory"},
        {folder + "/file/out.bin", "Not a directory"},
        {folder + "/folder", "Is a directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeAll(c.path, "data"), "cannot write '" + c.path + "': " + c.reason);
    }
    // An output dropped before it is committed.
    {
        OutputFile out;
        ASSERT_EQ(out.open(folder + "/dropped"), "");
        out.write("data", 4);
    }
    EXPECT_EQ(scratch.entries(), (std::set<std::string>{"file", "folder"}));
    EXPECT_EQ(bytesOf(folder + "/file"), "x");
}

// What a signal handler calls before the program ends: every temporary open now goes, and a
// file already put in place stays.
TEST_F(OutputFiles, OpenTemporariesAreRemovedAndCommittedFilesStay) {
    ASSERT_EQ(writeAll(folder + "/done.bin", "complete"), "");
    OutputFile first;
    OutputFile second;
    ASSERT_EQ(first.open(folder + "/a.bin"), "");
    ASSERT_EQ(second.open(folder + "/b.bin"), "");
    first.write("partial", 7);
    EXPECT_EQ(scratch.entries().size(), 3u) << "two temporaries beside the finished file";
    removeOpenTemporaries();
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"done.bin"});
    EXPECT_EQ(bytesOf(folder + "/done.bin"), "complete");
    first.abandon();
    second.abandon();

    // A temporary renamed into place is no longer the handler's: its old name may since be
    // someone else's file.
    OutputFile third;
    ASSERT_EQ(third.open(folder + "/c.bin"), "");
    std::set<std::string> during = scratch.entries();
    during.erase("done.bin");
    ASSERT_EQ(during.size(), 1u);
    const std::string temporaryName = *during.begin();
    ASSERT_EQ(third.commit(), "");
    std::ofstream(folder + "/" + temporaryName) << "another program's";
    removeOpenTemporaries();
    EXPECT_EQ(scratch.entries(), (std::set<std::string>{"c.bin", "done.bin", temporaryName}));
}

// The temporary is made new, never opened where something stands: a file already there under
// its name is another's, and a symbolic link there could send the data anywhere.
TEST_F(OutputFiles, ATemporarysNameAlreadyTakenIsNeitherOpenedNorFollowed) {
    const std::string target = folder + "/out.png";
    const std::string victim = folder + "/victim";
    const std::string absent = folder + "/absent";
    std::ofstream(target) << "old picture";
    std::ofstream(victim) << "not the program's";
    std::ofstream(folder + "/.out.png.file") << "another's temporary";
    ASSERT_EQ(symlink(victim.c_str(), (folder + "/.out.png.link").c_str()), 0);
    ASSERT_EQ(symlink(absent.c_str(), (folder + "/.out.png.dangling").c_str()), 0);

    // Each taken name in turn, then a free one: the data goes there and into place.
    std::vector<std::string> asked;
    const std::vector<std::string> endings = {"file", "link", "dangling", "free"};
    OutputFile out;
    ASSERT_EQ(out.open(target,
                       [&] {
                           asked.push_back(endings[std::min(asked.size(), endings.size() - 1)]);
                           return asked.back();
                       }),
              "");
    EXPECT_EQ(asked, endings);
    ASSERT_TRUE(out.write("new picture", 11));
    ASSERT_EQ(out.commit(), "");
    EXPECT_EQ(bytesOf(target), "new picture");
    EXPECT_EQ(bytesOf(folder + "/.out.png.file"), "another's temporary");
    EXPECT_EQ(bytesOf(victim), "not the program's");
    EXPECT_EQ(typeOf(folder + "/.out.png.link"), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(typeOf(folder + "/.out.png.dangling"), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(typeOf(absent), 0u) << "a dangling link's target is not made";

    // Only taken names: the file is not written, and says why.
    for (const std::string taken : {"file", "link", "dangling"}) {
        SCOPED_TRACE(taken);
        OutputFile refused;
        EXPECT_EQ(refused.open(target, [&] { return taken; }),
                  "cannot write '" + target + "': File exists");
        EXPECT_EQ(bytesOf(target), "new picture");
        EXPECT_EQ(bytesOf(victim), "not the program's");
        EXPECT_EQ(typeOf(absent), 0u);
    }
    EXPECT_EQ(scratch.entries(), (std::set<std::string>{"out.png", "victim", ".out.png.file",
                                                        ".out.png.link", ".out.png.dangling"}));
}
