#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "posix/atomic_file.h"
#include "support/temp_machine.h"

namespace {

namespace fs = std::filesystem;
namespace files = platform::files;
using kelvo_test::MachineTest;

// Reads by the host path, so it also works while a handle keeps the file from being opened again.
std::string contents(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(platform::posix::read_file(p, s)) << p;
    return s;
}

using Files = MachineTest;

TEST_F(Files, DrivePathsLieOnTheMachineAndOthersOnTheHost) {
    auto c = platform::sim::drive_dir(machine_.dir(), 'C');
    EXPECT_EQ(files::host_path("C:\\Results.txt"), c / "Results.txt");
    EXPECT_EQ(files::host_path("c:\\logs\\KelvoLog.csv"), c / "logs/KelvoLog.csv");
    EXPECT_EQ(files::host_path("/home/engineer\\Results.txt"),
              fs::path("/home/engineer/Results.txt"));
    EXPECT_EQ(files::host_path("relative\\x.txt"), fs::path("relative/x.txt"));
    EXPECT_EQ(files::host_path("/tmp/50\xB0.txt"), fs::path("/tmp/50\u00B0.txt"));
    EXPECT_EQ(files::host_path("Z:\\home\\lab\\run\\Results.txt"),
              fs::path("/home/lab/run/Results.txt"));
    EXPECT_EQ(files::host_path("z:\\"), fs::path("/"));
}

// Only a regular file within the limit is read: a device, a pipe nobody writes to or a folder
// is refused at once, unread, and the refusal says which.
TEST_F(Files, AWholeFileIsReadOnlyWhenItIsARegularFileWithinTheLimit) {
    const fs::path dir = machine_.dir();
    { std::ofstream(dir / "ten.txt") << "0123456789"; }
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::uintmax_t limit;
        const char* bytes;  // nullptr: refused
        std::string refusal;
    } cases[] = {
        {(dir / "ten.txt").string(), 10, "0123456789", ""},
        {(dir / "ten.txt").string(), 9, nullptr, "is larger than 9 bytes"},
        {"/dev/zero", 1 << 20, nullptr, "is not a regular file"},
        {(dir / "pipe").string(), 1 << 20, nullptr, "is not a regular file"},
        {dir.string(), 1 << 20, nullptr, "is a folder, not a file"},
        {(dir / "none").string(), 1 << 20, nullptr, "cannot be read: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto read = files::read_host_file(c.path, c.limit);
        EXPECT_EQ(read.bytes.has_value(), c.bytes != nullptr);
        if (c.bytes) {
            EXPECT_EQ(*read.bytes, c.bytes);
        }
        EXPECT_EQ(read.refusal, c.refusal);
    }
    // A system path reads the same way; a file of the machine's drive past a limit in MiB.
    auto c_drive = platform::sim::drive_dir(machine_.dir(), 'C');
    { std::ofstream(c_drive / "big.csv") << "x"; }
    fs::resize_file(c_drive / "big.csv", (2u << 20) + 1);
    EXPECT_EQ(files::read_file("C:\\big.csv", 2u << 20).refusal, "is larger than 2 MiB");
    EXPECT_EQ(files::read_file("C:\\big.csv", 4u << 20).bytes->size(), (2u << 20) + 1);
}

TEST_F(Files, HostPathsAreSpelledOnTheHostsDrive) {
    struct Case {
        const char* given;
        const char* shown;
    } cases[] = {
        {"/home/lab/run/Results.txt", "Z:\\home\\lab\\run\\Results.txt"},
        {"/", "Z:\\"},
        {"/tmp/50\xB0.csv", "Z:\\tmp\\50\xB0.csv"},
        {"C:\\KelvoLog.csv", "C:\\KelvoLog.csv"},
        {"Z:\\home\\x.csv", "Z:\\home\\x.csv"},
        {"run.csv", "run.csv"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(files::system_path(c.given), c.shown);
        EXPECT_EQ(files::host_path(c.shown), files::host_path(c.given)) << "the same file";
    }
}

TEST_F(Files, OpenAlwaysTellsWhetherTheFileWasThere) {
    auto first = files::open_always("C:\\out.txt");
    ASSERT_TRUE(first.file);
    EXPECT_FALSE(first.already_existed);
    // The handle has to go first, since a file that is held cannot be opened a second time.
    first.file.reset();
    auto second = files::open_always("C:\\out.txt");
    ASSERT_TRUE(second.file);
    EXPECT_TRUE(second.already_existed);
}

TEST_F(Files, AFileHeldOpenCannotBeOpenedAgain) {
    auto held = files::open_always("C:\\out.txt");
    ASSERT_TRUE(held.file);
    EXPECT_FALSE(files::open_always("C:\\out.txt").file);
}

TEST_F(Files, NothingCanBeOpenedWhereNoFileCanBe) {
    // The missing folder is not created on the way.
    EXPECT_FALSE(files::open_always("C:\\no such folder\\out.txt").file);
    EXPECT_FALSE(files::open_always("C:\\").file);  // a folder
}

TEST_F(Files, ReplaceAndAppendTakeEffectWholeAtCommit) {
    auto host = files::host_path("C:\\out.txt");
    ASSERT_TRUE(platform::posix::write_file_atomically(host, "old line\r\n"));
    {
        auto f = files::open_always("C:\\out.txt");
        ASSERT_TRUE(f.file);
        f.file->begin_append();
        f.file->write("one\r\n");
        f.file->write("two\r\n");
        EXPECT_EQ(contents(host), "old line\r\n");  // nothing shows before the commit
        ASSERT_TRUE(f.file->commit());
    }
    EXPECT_EQ(contents(host), "old line\r\none\r\ntwo\r\n");
    {
        auto f = files::open_always("C:\\out.txt");
        ASSERT_TRUE(f.file);
        f.file->begin_replace();
        f.file->write("new\r\n");
        ASSERT_TRUE(f.file->commit());
        EXPECT_FALSE(files::open_always("C:\\out.txt").file);  // still held after the commit
    }
    // Replacing drops all three earlier lines, where appending had kept the old one.
    EXPECT_EQ(contents(host), "new\r\n");
}

TEST_F(Files, AnUncommittedWriteIsDropped) {
    auto host = files::host_path("C:\\out.txt");
    ASSERT_TRUE(platform::posix::write_file_atomically(host, "kept\r\n"));
    {
        auto f = files::open_always("C:\\out.txt");
        ASSERT_TRUE(f.file);
        f.file->begin_replace();
        f.file->write("lost\r\n");
    }
    // The handle went out of scope without a commit, so even the begun replacement leaves the old
    // text whole.
    EXPECT_EQ(contents(host), "kept\r\n");
}

// A write of a file the user named, through a link, reaches a regular file where the link
// points; a link to anything else is replaced itself, and what it points to is left as it was.
TEST_F(Files, AWriteOfANamedFileFollowsALinkOnlyToARegularFile) {
    const fs::path dir = machine_.dir();
    std::ofstream(dir / "kept.txt") << "old";
    fs::create_symlink(dir / "kept.txt", dir / "to-file");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "to-pipe");
    fs::create_symlink(dir / "nowhere", dir / "to-nothing");
    const auto follow = platform::posix::AtLink::follow;

    ASSERT_TRUE(platform::posix::write_file_atomically(dir / "to-file", "new", follow));
    EXPECT_TRUE(fs::is_symlink(dir / "to-file"));
    EXPECT_EQ(contents(dir / "kept.txt"), "new");

    for (const char* link : {"to-pipe", "to-nothing"}) {
        ASSERT_TRUE(platform::posix::write_file_atomically(dir / link, "new", follow)) << link;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / link))) << link;
        EXPECT_EQ(contents(dir / link), "new") << link;
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "nowhere")));
}

// A file of the machine is never a link: one found there is replaced, whatever it points to.
TEST_F(Files, AWriteOfAMachineFileReplacesALinkItself) {
    const fs::path dir = machine_.dir();
    std::ofstream(dir / "kept.txt") << "old";
    fs::create_symlink(dir / "kept.txt", dir / "to-file");
    ASSERT_TRUE(platform::posix::write_file_atomically(dir / "to-file", "new"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "to-file")));
    EXPECT_EQ(contents(dir / "to-file"), "new");
    EXPECT_EQ(contents(dir / "kept.txt"), "old");
}

// The log and the results file are paths the user gives: a link there leads to the file
// written, whether the file is replaced or added to.
TEST_F(Files, AFileOpenedByItsPathIsWrittenWhereALinkThereLeads) {
    const fs::path target = machine_.dir() / "lab-log.csv";
    std::ofstream(target) << "old\r\n";
    fs::create_symlink(target, files::host_path("C:\\log.csv"));
    {
        auto f = files::open_always("C:\\log.csv");
        ASSERT_TRUE(f.file);
        EXPECT_TRUE(f.already_existed);
        f.file->begin_replace();
        f.file->write("header\r\n");
        ASSERT_TRUE(f.file->commit());
        f.file->begin_append();
        f.file->write("row\r\n");
        ASSERT_TRUE(f.file->commit());
    }
    EXPECT_TRUE(fs::is_symlink(files::host_path("C:\\log.csv")));
    EXPECT_EQ(contents(target), "header\r\nrow\r\n");
}

// A replacement too large to be held in memory is written beside the file as it comes: the old
// file stays whole until the commit, and one never committed leaves nothing behind.
TEST_F(Files, ALargeReplacementTakesEffectWholeAtCommitOrNotAtAll) {
    auto host = files::host_path("C:\\reports\\out.txt");  // alone in its folder
    fs::create_directories(host.parent_path());
    const std::string piece(1000, 'x');
    constexpr int kPieces = 10'000;  // ten million bytes
    for (bool committed : {true, false}) {
        SCOPED_TRACE(committed ? "committed" : "dropped");
        ASSERT_TRUE(platform::posix::write_file_atomically(host, "old line\r\n"));
        {
            auto f = files::open_always("C:\\reports\\out.txt");
            ASSERT_TRUE(f.file);
            f.file->begin_replace();
            for (int i = 0; i < kPieces; ++i) f.file->write(piece);
            EXPECT_EQ(contents(host), "old line\r\n");  // nothing shows before the commit
            if (committed) {
                ASSERT_TRUE(f.file->commit());
            }
        }
        std::string now = contents(host);
        if (committed) {
            EXPECT_EQ(now.size(), piece.size() * kPieces);
            EXPECT_EQ(now.find_first_not_of('x'), std::string::npos);
        } else {
            EXPECT_EQ(now, "old line\r\n");
        }
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(host.parent_path()))
            left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<fs::path>{"out.txt"}) << "no temporary file is left";
    }
}

}  // namespace

namespace {

struct ReadLine {
    std::string text;
    bool whole;
    bool operator==(const ReadLine&) const = default;
};

std::vector<ReadLine> AllLines(files::LineFile& file, std::size_t longest) {
    std::vector<ReadLine> lines;
    EXPECT_TRUE(file.each_line(
        [&](std::string_view line, bool whole) {
            lines.push_back({std::string(line), whole});
        },
        longest))
        << file.failure();
    return lines;
}

}  // namespace

// A file read line by line through a buffer smaller than it: lines cut by the buffer come
// whole, a line longer than asked comes cut and says so, a second reading gives the same lines,
// and bytes appended after the opening are not read.
TEST_F(Files, AFileIsReadLineByLineAsOftenAsAskedUpToItsSizeAtOpening) {
    const fs::path host = files::host_path("C:\\log.csv");
    std::string bytes;
    std::vector<ReadLine> expected;
    for (int i = 0; bytes.size() < (300u << 10); ++i) {  // several buffers' worth
        std::string line = "12:00:" + std::to_string(i) + ", " + std::string(i % 97, 'x') + "\r";
        bytes += line + "\n";
        expected.push_back({line, true});
    }
    bytes += std::string(5000, 'y') + "\n" + "last, without a line end";
    expected.push_back({std::string(1000, 'y'), false});
    expected.push_back({"last, without a line end", true});
    ASSERT_TRUE(platform::posix::write_file_atomically(host, bytes));

    auto opened = files::open_lines("C:\\log.csv");
    ASSERT_TRUE(opened.file) << opened.refusal;
    EXPECT_EQ(opened.file->size(), bytes.size());
    std::ofstream(host, std::ios::app) << "\nappended later\n";
    EXPECT_EQ(AllLines(*opened.file, 1000), expected);
    EXPECT_EQ(AllLines(*opened.file, 1000), expected) << "the second reading as the first";

    fs::resize_file(host, 10);
    EXPECT_FALSE(opened.file->each_line([](std::string_view, bool) {}, 1000));
    EXPECT_EQ(opened.file->failure(), "was cut while it was read");
}

TEST_F(Files, OnlyARegularFileIsOpenedToBeReadLineByLine) {
    const fs::path dir = machine_.dir();
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path file;
        const char* refusal;
    } cases[] = {
        {dir / "pipe", "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {dir, "is a folder, not a file"},
        {dir / "missing", "cannot be read: No such file or directory"},
    };
    for (const auto& c : cases) {
        auto opened = files::open_host_lines(c.file);
        EXPECT_FALSE(opened.file) << c.file;
        EXPECT_EQ(opened.refusal, c.refusal) << c.file;
    }
}
