// The DOS view of the host file system, on real temporary directories.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <utility>
#include <vector>

#include "headless_platform.h"
#include "platform/host_fs.h"
#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {
namespace {

// One row of a listing, compared as a whole. In the attributes 0x01 is read-only, 0x02 hidden and
// 0x10 a directory.
struct Entry {
    std::string name;
    std::uint8_t attributes;
    std::uint32_t size;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    // The cast makes the byte print as a number instead of a character, and std::dec restores the
    // stream before the size.
    return os << e.name << "/" << std::hex << int(e.attributes) << std::dec << "/" << e.size;
}

// Every test gets a fresh temporary directory as drive C:. Calling make() again replaces the view,
// and with it all drives and current directories, while the files on disk stay.
class HostFsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<DosFileSystem> fs;

    void SetUp() override { make({}); }

    // C: is the temporary directory, plus the given drives; `start` below it.
    void make(std::map<int, std::string> extra, const std::string& start = "") {
        HostFsConfig c;
        // Drives are keyed by number from 0 for A:, so 2 is C:.
        c.drive_roots[2] = dir.str();
        for (auto& [d, p] : extra) c.drive_roots[d] = p;
        c.initial_host_directory = start.empty() ? dir.str() : start;
        fs = make_host_dos_fs(std::move(c));
    }

    // The default mask 0x13 asks for directory, hidden and read-only entries together. The loop
    // stops at whatever error comes first, so a missing directory also yields an empty list; tests
    // that care about the difference call find_first themselves.
    std::vector<Entry> list(const std::string& pattern, std::uint8_t attrs = 0x13) {
        std::vector<Entry> out;
        DosFindData f;
        for (DosError e = fs->find_first(pattern, attrs, f); e == DosError::none; e = fs->find_next(f))
            out.push_back({f.name, f.attributes, f.size});
        return out;
    }

    std::string cwd() {
        std::string s;
        const DosError e = fs->current_directory(s);
        // Errors are returned as text with their number, so one string comparison covers both
        // outcomes: 2 is file not found, 3 path not found, 5 access denied and 21 not ready.
        return e == DosError::none ? s : "error " + std::to_string(static_cast<int>(e));
    }

    // The whole file through the view; "error N" when it does not open.
    std::string read(const std::string& path, OpenMode mode = OpenMode::read_binary) {
        DosError e = DosError::none;
        auto f = fs->open(path, mode, &e);
        if (!f) return "error " + std::to_string(static_cast<int>(e));
        std::string s;
        char buf[7];  // small, so the buffered reader crosses its own refills
        // The loop ends on 0 at the end of the file and on a negative error alike, so a failing
        // read would show up as content cut short.
        for (long n; (n = f->read(buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
        EXPECT_TRUE(f->close());
        return s;
    }

    // Returns the error of the open, the step where the refusals under test appear. Short writes
    // and failing closes are reported as test failures here instead.
    DosError write(const std::string& path, const std::string& content, OpenMode mode = OpenMode::write_binary) {
        DosError e = DosError::none;
        auto f = fs->open(path, mode, &e);
        if (!f) return e;
        EXPECT_EQ(f->write(content.data(), content.size()), static_cast<long>(content.size()));
        EXPECT_TRUE(f->close());
        return DosError::none;
    }
};

// Two files differing only in case can exist on the host but not in DOS. The exact spelling wins,
// and otherwise the first in byte order, where "ABC.CH" precedes "abc.ch".
TEST_F(HostFsTest, ComponentsResolveCaseInsensitivelyWithTheExactNameFirst) {
    dir.write("Radio/Data.CH", "data");
    dir.write("Radio/abc.ch", "lower");
    dir.write("Radio/ABC.CH", "upper");
    EXPECT_EQ(read("C:\\RADIO\\DATA.CH"), "data");
    EXPECT_EQ(read("c:\\radio\\data.ch"), "data");
    EXPECT_EQ(read("radio\\DaTa.cH"), "data");
    EXPECT_EQ(read("C:/Radio/Data.CH"), "data");
    EXPECT_EQ(read("C:\\RADIO\\abc.ch"), "lower");
    EXPECT_EQ(read("C:\\RADIO\\ABC.CH"), "upper");
    // Neither spelling: the first of them in byte order.
    EXPECT_EQ(read("C:\\RADIO\\Abc.Ch"), "upper");
    EXPECT_EQ(read("C:\\RADIO\\.\\..\\Radio\\data.ch"), "data");
}

// A new file gets the spelling it was given, but an existing one is found regardless of case and
// rewritten in place. Without that, saving NONAME.CH would leave a second file beside noname.ch.
TEST_F(HostFsTest, NewEntriesKeepTheCaseGivenAndExistingOnesAreReused) {
    EXPECT_EQ(write("C:\\NewFile.Ch", "x"), DosError::none);
    EXPECT_TRUE(std::filesystem::exists(dir / "NewFile.Ch"));
    EXPECT_EQ(fs->make_directory("C:\\MyDir"), DosError::none);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "MyDir"));

    dir.write("noname.ch", "old");
    EXPECT_EQ(write("C:\\NONAME.CH", "new"), DosError::none);
    EXPECT_EQ(read_file(dir / "noname.ch"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "NONAME.CH"));
}

TEST_F(HostFsTest, ListingGivesUpperCaseNamesAttributesAndAliases) {
    dir.write("radio1.ch", "123");
    dir.write("LongFileName.ch", "long");
    dir.write(".hidden", "");
    dir.write("ro.ch", "r");
    // Mode 0444 has no write permission, which the view shows as the read-only attribute.
    std::filesystem::permissions(dir / "ro.ch", std::filesystem::perms(0444));
    dir.mkdir("sub");
    dir.mkdir("Long Directory");

    // A leading dot on the host becomes the hidden attribute. Rows come sorted by DOS name, and
    // numbers count per stem, so LONGDI and LONGFI both get ~1.
    EXPECT_EQ(list("C:\\*.*"), (std::vector<Entry>{{"HIDDEN~1", 0x02, 0},
                                                  {"LONGDI~1", 0x10, 0},
                                                  {"LONGFI~1.CH", 0x00, 4},
                                                  {"RADIO1.CH", 0x00, 3},
                                                  {"RO.CH", 0x01, 1},
                                                  {"SUB", 0x10, 0}}));
    // Plain files always; hidden and directory entries only when asked for.
    EXPECT_EQ(list("C:\\*.*", 0x00), (std::vector<Entry>{{"LONGFI~1.CH", 0x00, 4},
                                                        {"RADIO1.CH", 0x00, 3},
                                                        {"RO.CH", 0x01, 1}}));
    // Only the three files with the extension CH match; the directories and the hidden entry have
    // none.
    EXPECT_EQ(list("C:\\*.CH", 0x10).size(), 3u);
    EXPECT_EQ(list("C:\\RADIO1.CH"), (std::vector<Entry>{{"RADIO1.CH", 0x00, 3}}));
    EXPECT_TRUE(list("C:\\*.XYZ").empty());

    // Below the root "." and ".." come first, as DOS lists them.
    dir.write("sub/a.ch", "");
    EXPECT_EQ(list("C:\\SUB\\*.*"), (std::vector<Entry>{{".", 0x10, 0}, {"..", 0x10, 0}, {"A.CH", 0x00, 0}}));
}

// A missing directory and an empty result are different errors, so a caller can tell a wrong path
// from a drive without matching files. After the last match the search keeps answering
// no_more_files, even when asked again.
TEST_F(HostFsTest, FindFailuresTellAMissingDirectoryFromNoMatch) {
    DosFindData f;
    EXPECT_EQ(fs->find_first("C:\\NOWHERE\\*.*", 0x13, f), DosError::path_not_found);
    EXPECT_EQ(fs->find_first("C:\\*.ZZZ", 0x13, f), DosError::no_more_files);
    dir.write("one.ch", "");
    ASSERT_EQ(fs->find_first("C:\\*.CH", 0x13, f), DosError::none);
    EXPECT_EQ(fs->find_next(f), DosError::no_more_files);
    EXPECT_EQ(fs->find_next(f), DosError::no_more_files);
}

// In byte order "LongFileName.ch" precedes "LongFileOther.ch", so they are ~1 and ~2. An alias
// must lead to the same real file in every operation, and writing through it must not create a
// file named like the alias.
TEST_F(HostFsTest, AnAliasOpensDeletesAndEntersTheRealEntry) {
    dir.write("LongFileName.ch", "first");
    dir.write("LongFileOther.ch", "second");
    dir.write("Long Directory/inner.ch", "inner");

    EXPECT_EQ(read("C:\\LONGFI~1.CH"), "first");
    EXPECT_EQ(read("C:\\longfi~2.ch"), "second");
    EXPECT_EQ(read("C:\\LONGDI~1\\INNER.CH"), "inner");

    EXPECT_EQ(fs->change_directory("C:\\LONGDI~1"), DosError::none);
    // The current directory is reported by its alias, since the host name would not be a valid DOS
    // path.
    EXPECT_EQ(cwd(), "C:\\LONGDI~1");
    EXPECT_EQ(read("INNER.CH"), "inner");

    EXPECT_EQ(write("C:\\LONGFI~2.CH", "rewritten"), DosError::none);
    EXPECT_EQ(read_file(dir / "LongFileOther.ch"), "rewritten");

    EXPECT_EQ(fs->remove_file("C:\\LONGFI~1.CH"), DosError::none);
    EXPECT_FALSE(std::filesystem::exists(dir / "LongFileName.ch"));
    EXPECT_TRUE(std::filesystem::exists(dir / "LongFileOther.ch"));
}

// Each drive remembers its own current directory, and the current drive is separate state. The
// steps build on each other: C: is moved, then D: from a distance, then the current drive switches
// back and forth to show that neither directory was lost.
TEST_F(HostFsTest, CurrentDirectoriesArePerDriveAcrossTwoMappedDrives) {
    TempDir other;
    other.mkdir("Work/Jobs");
    dir.mkdir("home/alice/radio");
    make({{3, other.str()}});

    EXPECT_EQ(fs->current_drive(), 2);
    EXPECT_EQ(cwd(), "C:\\");
    EXPECT_EQ(fs->change_directory("\\HOME\\ALICE\\RADIO"), DosError::none);
    EXPECT_EQ(cwd(), "C:\\HOME\\ALICE\\RADIO");

    // A drive letter in chdir moves that drive's directory, not the current drive.
    EXPECT_EQ(fs->change_directory("D:\\WORK\\JOBS"), DosError::none);
    EXPECT_EQ(fs->current_drive(), 2);
    EXPECT_EQ(cwd(), "C:\\HOME\\ALICE\\RADIO");

    fs->set_current_drive(3);
    EXPECT_EQ(cwd(), "D:\\WORK\\JOBS");
    EXPECT_EQ(fs->change_directory(".."), DosError::none);
    EXPECT_EQ(cwd(), "D:\\WORK");
    // No separator follows the colon, so the path starts at the current directory of D:, which is
    // \WORK by now.
    EXPECT_EQ(write("D:JOBS\\x.ch", "on d"), DosError::none);
    EXPECT_EQ(read_file(other / "Work/Jobs/x.ch"), "on d");

    fs->set_current_drive(2);
    EXPECT_EQ(cwd(), "C:\\HOME\\ALICE\\RADIO");
    // The parent steps are resolved before the result is stored: two levels up from RADIO is HOME.
    EXPECT_EQ(fs->change_directory("C:\\HOME\\ALICE\\RADIO\\..\\.."), DosError::none);
    EXPECT_EQ(cwd(), "C:\\HOME");
}

// The start is given as a host path and has to be expressed through one of the mapped drives.
TEST_F(HostFsTest, StartDirectoryIsTheDosFormOfTheHostOne) {
    dir.mkdir("home/alice/radio");
    make({}, (dir / "home/alice/radio").string());
    EXPECT_EQ(cwd(), "C:\\HOME\\ALICE\\RADIO");

    // A drive mapped deeper wins for the start.
    make({{3, (dir / "home").string()}}, (dir / "home/alice/radio").string());
    EXPECT_EQ(fs->current_drive(), 3);
    EXPECT_EQ(cwd(), "D:\\ALICE\\RADIO");
    // C: still covers the same host directory, so it starts there as well, by its own longer path.
    fs->set_current_drive(2);
    EXPECT_EQ(cwd(), "C:\\HOME\\ALICE\\RADIO");
}

// Selecting a drive always takes effect, even with nothing behind it. The failure comes with the
// first use, as not_ready, which is error 21 in the read below.
TEST_F(HostFsTest, AnUnmappedDriveIsNotReady) {
    fs->set_current_drive(0);
    EXPECT_EQ(fs->current_drive(), 0);
    std::string s;
    EXPECT_EQ(fs->current_directory(s), DosError::not_ready);
    DosFindData f;
    EXPECT_EQ(fs->find_first("A:\\*.*", 0x13, f), DosError::not_ready);
    EXPECT_EQ(read("A:\\X.CH"), "error 21");
    EXPECT_EQ(write("B:\\X.CH", "x"), DosError::not_ready);
    EXPECT_EQ(fs->change_directory("B:\\"), DosError::not_ready);

    // A drive mapped to a directory that is not there reads the same.
    make({{0, (dir / "no-such-medium").string()}});
    fs->set_current_drive(0);
    EXPECT_EQ(fs->current_directory(s), DosError::not_ready);
    fs->set_current_drive(2);
    EXPECT_EQ(cwd(), "C:\\");
}

// Refusals for lack of permission, for a missing file and for a missing directory need different
// answers. A missing last component is file_not_found, a missing directory before it is
// path_not_found, and so is a name that cannot be created.
TEST_F(HostFsTest, AccessDeniedIsToldApartFromOtherFailures) {
    dir.write("ro.ch", "keep");
    std::filesystem::permissions(dir / "ro.ch", std::filesystem::perms(0444));
    dir.write("locked/inside.ch", "keep");
    std::filesystem::permissions(dir / "locked", std::filesystem::perms(0555));
    dir.mkdir("adir");

    // Each case holds its action as a function, so nothing runs until the loop below, where the
    // label names the one that failed.
    struct Case {
        const char* what;
        DosError expected;
        std::function<DosError()> run;
    };
    const std::vector<Case> cases = {
        {"overwrite a read-only file", DosError::access_denied, [&] { return write("C:\\RO.CH", "x"); }},
        {"create in a read-only directory", DosError::access_denied, [&] { return write("C:\\LOCKED\\NEW.CH", "x"); }},
        {"overwrite in a read-only directory", DosError::access_denied,
         [&] { return write("C:\\LOCKED\\INSIDE.CH", "x"); }},
        {"write over a directory", DosError::access_denied, [&] { return write("C:\\ADIR", "x"); }},
        {"delete a read-only file", DosError::access_denied, [&] { return fs->remove_file("C:\\RO.CH"); }},
        {"delete in a read-only directory", DosError::access_denied,
         [&] { return fs->remove_file("C:\\LOCKED\\INSIDE.CH"); }},
        {"delete a directory as a file", DosError::access_denied, [&] { return fs->remove_file("C:\\ADIR"); }},
        {"make a directory in a read-only one", DosError::access_denied,
         [&] { return fs->make_directory("C:\\LOCKED\\SUB"); }},
        {"make an existing directory", DosError::access_denied, [&] { return fs->make_directory("C:\\ADIR"); }},
        {"create in a missing directory", DosError::path_not_found, [&] { return write("C:\\NONE\\X.CH", "x"); }},
        {"create a wildcard name", DosError::path_not_found, [&] { return write("C:\\*.CH", "x"); }},
        {"create a name DOS forbids", DosError::path_not_found, [&] { return write("C:\\A|B.CH", "x"); }},
        {"delete a missing file", DosError::file_not_found, [&] { return fs->remove_file("C:\\NONE.CH"); }},
        {"delete in a missing directory", DosError::path_not_found, [&] { return fs->remove_file("C:\\NONE\\X.CH"); }},
    };
    // The cases run in order on the same files. None may change anything, and the checks after the
    // loop confirm that the protected content survived.
    for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;

    EXPECT_EQ(read_file(dir / "ro.ch"), "keep");
    EXPECT_EQ(read_file(dir / "locked/inside.ch"), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir / "locked/NEW.CH"));
    EXPECT_EQ(read("C:\\NONE.CH"), "error 2");
    EXPECT_EQ(read("C:\\NONE\\X.CH"), "error 3");
    // A directory exists but cannot be opened as a file, which counts as access denied and not as
    // missing.
    EXPECT_EQ(read("C:\\ADIR"), "error 5");
    // Reading a read-only file is fine.
    EXPECT_EQ(read("C:\\RO.CH"), "keep");
}

TEST_F(HostFsTest, AttributesOfSingleEntries) {
    dir.write("ro.ch", "");
    std::filesystem::permissions(dir / "ro.ch", std::filesystem::perms(0444));
    dir.write("rw.ch", "");
    dir.write(".dot", "");
    dir.mkdir("d");
    struct Case {
        const char* path;
        DosError error;
        std::uint8_t attributes;
    } cases[] = {{"C:\\RO.CH", DosError::none, 0x01},     {"C:\\RW.CH", DosError::none, 0x00},
                 {"C:\\D", DosError::none, 0x10},         {"C:\\", DosError::none, 0x10},
                 {"C:\\DOT~1", DosError::none, 0x02},     {"C:\\NONE", DosError::file_not_found, 0},
                 {"C:\\NONE\\X", DosError::path_not_found, 0}};
    for (const auto& c : cases) {
        // The value 0xEE is none of the expected results, so a call that reports success without
        // filling in the attributes is caught.
        std::uint8_t a = 0xEE;
        EXPECT_EQ(fs->get_attributes(c.path, a), c.error) << c.path;
        // After an error the output is not compared, so its value in that case is left open.
        if (c.error == DosError::none) {
            EXPECT_EQ(a, c.attributes) << c.path;
        }
    }
}

// The order matters: the directory is entered so that its removal is refused, then left, filled,
// emptied and removed. Each refusal has its own cause, and the last attempt finds nothing to
// remove.
TEST_F(HostFsTest, DirectoriesAreMadeEnteredAndRemovedLikeDos) {
    EXPECT_EQ(fs->make_directory("RADIO"), DosError::none);
    EXPECT_EQ(fs->change_directory("radio"), DosError::none);
    EXPECT_EQ(cwd(), "C:\\RADIO");
    EXPECT_EQ(fs->remove_directory("C:\\RADIO"), DosError::current_directory);
    EXPECT_EQ(fs->change_directory("\\"), DosError::none);
    dir.write("RADIO/x.ch", "");
    EXPECT_EQ(fs->remove_directory("RADIO"), DosError::access_denied);  // not empty
    std::filesystem::remove(dir / "RADIO/x.ch");
    EXPECT_EQ(fs->remove_directory("RADIO"), DosError::none);
    EXPECT_FALSE(std::filesystem::exists(dir / "RADIO"));
    EXPECT_EQ(fs->remove_directory("RADIO"), DosError::path_not_found);

    dir.write("file.ch", "");
    // A file is no place to change to, and the answer is the same as for a name that does not
    // exist.
    EXPECT_EQ(fs->change_directory("FILE.CH"), DosError::path_not_found);
    EXPECT_EQ(fs->change_directory("NOWHERE"), DosError::path_not_found);
    EXPECT_EQ(fs->change_directory(".."), DosError::path_not_found);  // nothing above the root
    EXPECT_EQ(cwd(), "C:\\");
}

// Both A\B and its parent A disappear, so the nearest directory still there is the root.
TEST_F(HostFsTest, ACurrentDirectoryRemovedFromOutsideFallsBackToWhatExists) {
    dir.mkdir("a/b");
    EXPECT_EQ(fs->change_directory("A\\B"), DosError::none);
    std::filesystem::remove_all(dir / "a");
    EXPECT_EQ(cwd(), "C:\\");
}

// DOS limits the length of a current directory. Here the full path has 2 plus 72, that is 74
// characters, which must be over the limit, and the failed change leaves the old directory in
// force.
TEST_F(HostFsTest, DirectoriesDeeperThanDosAllowsCannotBeEntered) {
    // 12 levels of "DIRNN" are 6 characters each: 72 after "C:".
    std::string rel, dos = "C:";
    for (int i = 0; i < 12; ++i) {
        // Numbering from 10 keeps every name at five characters, DIR10 to DIR21, so the length can
        // be worked out.
        const std::string name = "DIR" + std::to_string(10 + i);
        rel += (rel.empty() ? "" : "/") + name;
        dos += "\\" + name;
    }
    dir.mkdir(rel);
    EXPECT_EQ(fs->change_directory(dos), DosError::path_not_found);
    EXPECT_EQ(cwd(), "C:\\");

    // Started that deep, the view starts at the deepest ancestor that fits.
    make({}, (dir / rel).string());
    const std::string start = cwd();
    EXPECT_LE(start.size(), max_dos_directory_length);
    EXPECT_EQ(dos.compare(0, start.size(), start), 0) << start;
    // The lower bound rules out a view that gives up and starts at the root, which would pass the
    // two checks above.
    EXPECT_GT(start.size(), 50u);
}

// Renaming onto an existing file replaces it, so a finished file can take the place of an older
// one. Read-only protection of the target still holds, and after the refusal both files are as
// before, which lets C.CH be renamed at the end.
TEST_F(HostFsTest, RenameReplacesTheTargetButNotAReadOnlyOne) {
    dir.write("a.ch", "A");
    dir.write("b.ch", "B");
    EXPECT_EQ(fs->rename("C:\\A.CH", "C:\\B.CH"), DosError::none);
    EXPECT_EQ(read_file(dir / "b.ch"), "A");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.ch"));

    dir.write("c.ch", "C");
    std::filesystem::permissions(dir / "b.ch", std::filesystem::perms(0444));
    EXPECT_EQ(fs->rename("C:\\C.CH", "C:\\B.CH"), DosError::access_denied);
    EXPECT_EQ(read_file(dir / "b.ch"), "A");
    EXPECT_EQ(fs->rename("C:\\NONE.CH", "C:\\D.CH"), DosError::file_not_found);
    EXPECT_EQ(fs->rename("C:\\C.CH", "C:\\New.ch"), DosError::none);
    EXPECT_EQ(read_file(dir / "New.ch"), "C");
}

TEST_F(HostFsTest, BinaryAndTextFilesKeepTheirBytes) {
    std::string image;
    // Steps of 7 reach all 256 byte values, since 7 and 256 have no common factor and 664 is more
    // than one round. NUL, CR, LF and 0x1A are therefore among the bytes that must survive.
    for (int i = 0; i < 664; ++i) image += static_cast<char>(i * 7);
    EXPECT_EQ(write("C:\\IMAGE.CH", image), DosError::none);
    EXPECT_EQ(read_file(dir / "IMAGE.CH"), image);

    auto f = fs->open("C:\\IMAGE.CH", OpenMode::read_binary);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->length(), 664);
    std::string back(664, '\0');
    for (std::size_t i = 0; i < back.size(); ++i) ASSERT_EQ(f->read(&back[i], 1), 1);
    char extra;
    // Reading at the end gives 0, which callers can tell from the -1 of an error.
    EXPECT_EQ(f->read(&extra, 1), 0);
    EXPECT_EQ(back, image);
    EXPECT_TRUE(f->close());
    EXPECT_TRUE(f->close());  // idempotent

    // Text mode on this host: "\n" is LF, nothing added or taken away.
    EXPECT_EQ(write("C:\\T.TXT", "line\nnext\r\n\x1a", OpenMode::write_text), DosError::none);
    EXPECT_EQ(read_file(dir / "T.TXT"), "line\nnext\r\n\x1a");
    EXPECT_EQ(read("C:\\T.TXT", OpenMode::read_text), "line\nnext\r\n\x1a");

    // Opening for writing truncates.
    EXPECT_EQ(write("C:\\IMAGE.CH", "short"), DosError::none);
    EXPECT_EQ(read("C:\\IMAGE.CH"), "short");
}

// Opening a FIFO could block the program until another process joins in. It is refused in both
// directions with access denied and left out of listings, so it is not offered for loading either.
TEST_F(HostFsTest, DevicesAndOtherNonFilesAreNotOpenedAsFiles) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    EXPECT_EQ(read("C:\\FIFO"), "error 5");
    EXPECT_EQ(write("C:\\FIFO", "x"), DosError::access_denied);
    EXPECT_TRUE(list("C:\\*.*").empty());
}

TEST_F(HostFsTest, PrnGoesToThePrinter) {
    HostFsConfig c;
    c.drive_roots[2] = dir.str();
    // The file system hands out each printer file as a unique_ptr that is gone after the write.
    // The text is shared so that it outlives them and collects across all four opens.
    auto printed = std::make_shared<std::string>();
    int opens = 0;
    // A printer that only takes output: reading and asking for the length both answer -1.
    struct Sink final : DosFile {
        std::shared_ptr<std::string> out;
        long read(void*, std::size_t) override { return -1; }
        long write(const void* d, std::size_t n) override {
            out->append(static_cast<const char*>(d), n);
            return static_cast<long>(n);
        }
        long length() override { return -1; }
        bool flush() override { return true; }
        bool close() override { return true; }
    };
    c.open_printer = [&]() -> std::unique_ptr<DosFile> {
        ++opens;
        auto s = std::make_unique<Sink>();
        s->out = printed;
        return s;
    };
    fs = make_host_dos_fs(std::move(c));
    // Device names are recognised in either case, with or without the colon, and LPT1 means the
    // same device. Each write opens the printer once, hence four opens.
    for (const char* name : {"PRN", "prn", "PRN:", "LPT1"}) EXPECT_EQ(write(name, "page\f"), DosError::none) << name;
    EXPECT_EQ(opens, 4);
    EXPECT_EQ(*printed, "page\fpage\fpage\fpage\f");
    EXPECT_FALSE(std::filesystem::exists(dir / "PRN"));
    // The printer cannot be read, and this must not turn into a search for a file called PRN.
    EXPECT_EQ(read("PRN"), "error 5");

    make({});  // no printer at all
    EXPECT_EQ(write("PRN", "x"), DosError::not_ready);
}

// The host's search path is turned into DOS form, and the help file is then found through it by
// name alone.
TEST_F(HostFsTest, PathVariableInDosFormFindsTheHelpFile) {
    dir.write("Bin Dir/KT4.HLP", ":topic\nhelp\n");
    dir.mkdir("usr/bin");
    HostFsConfig c;
    c.drive_roots[2] = dir.str();
    // Of the five elements only two survive: the missing directory, the empty element and the
    // relative one are dropped. The trailing slash on the last makes no difference, and "Bin Dir"
    // becomes BINDIR~1 once its space is gone.
    const std::string host_path = "/no/such/dir:" + (dir / "usr/bin").string() + "::relative/bin:" +
                                  (dir / "Bin Dir").string() + "/";
    const std::string dos_path = dos_path_variable(c, host_path);
    EXPECT_EQ(dos_path, "C:\\USR\\BIN;C:\\BINDIR~1");

    // What the help lookup does: each element, a backslash, the name.
    std::string found;
    std::size_t i = 0;
    // The condition includes the end position so that an empty last element would still be tried.
    // After the final element i is one past the size, which ends the loop.
    while (i <= dos_path.size() && found.empty()) {
        std::size_t j = dos_path.find(';', i);
        if (j == std::string::npos) j = dos_path.size();
        const std::string candidate = dos_path.substr(i, j - i) + "\\KT4.HLP";
        if (fs->open(candidate, OpenMode::read_text)) found = candidate;
        i = j + 1;
    }
    EXPECT_EQ(found, "C:\\BINDIR~1\\KT4.HLP");
    EXPECT_EQ(read(found, OpenMode::read_text), ":topic\nhelp\n");

    // Outside every drive: left out.
    HostFsConfig d;
    // With D: mapped to usr, its bin directory shortens to D:\BIN and "Bin Dir" cannot be
    // expressed at all. The root of a drive keeps its backslash, because "D:" alone would mean the
    // current directory there.
    d.drive_roots[3] = (dir / "usr").string();
    EXPECT_EQ(dos_path_variable(d, host_path), "D:\\BIN");
    EXPECT_EQ(dos_path_for_host(d, (dir / "usr").string()), "D:\\");
    EXPECT_FALSE(dos_path_for_host(d, dir.str()));
}

// The letter at the end of the variable selects the drive: A is 0, R is 17 and Z is 25. An empty
// value maps nothing, a relative one is taken from the given directory, and C: is the host root
// when nothing else is set.
TEST(HostFsEnvironment, DriveMappingsComeFromTheEnvironment) {
    std::map<std::string, std::string> env = {{"KT4_DRIVE_A", "/media/usb"}, {"KT4_DRIVE_Z", "/srv/radio"},
                                              {"KT4_DRIVE_Q", ""}, {"KT4_DRIVE_R", "radios"}};
    const HostFsConfig c =
        host_fs_config_from([&](const std::string& n) { return env.count(n) ? env[n] : std::string(); }, "/home/x");
    EXPECT_EQ(c.drive_roots,
              (std::map<int, std::string>{{0, "/media/usb"}, {2, "/"}, {17, "/home/x/radios"}, {25, "/srv/radio"}}));
    EXPECT_EQ(c.initial_host_directory, "/home/x");
    EXPECT_FALSE(c.open_printer);
}

// This test runs on the real root of the host and only reads from it. Joining names below "/" must
// not produce a doubled separator or an empty component.
TEST(HostFsEnvironment, TheHostRootIsDriveC) {
    HostFsConfig c;
    c.drive_roots[2] = "/";
    c.initial_host_directory = "/";
    auto fs = make_host_dos_fs(c);
    std::string s;
    ASSERT_EQ(fs->current_directory(s), DosError::none);
    EXPECT_EQ(s, "C:\\");
    EXPECT_EQ(fs->change_directory("C:\\ETC"), DosError::none);
    EXPECT_EQ(dos_path_variable(c, "/usr/bin:/bin"), "C:\\USR\\BIN;C:\\BIN");  // /bin may link to /usr/bin
}

// Tests built on the headless platform are only meaningful if it follows the same rules, so case
// on disk, aliases and extra drives are sampled through it.
TEST(HeadlessFs, TheHeadlessPlatformUsesTheSameView) {
    HeadlessPlatform p;
    std::string s;
    ASSERT_EQ(p.fs().current_directory(s), DosError::none);
    EXPECT_EQ(s, "C:\\");
    auto f = p.fs().open("C:\\Saved.CH", OpenMode::write_binary);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->write("abc", 3), 3);
    EXPECT_TRUE(f->close());
    EXPECT_EQ(read_file(p.root() / "Saved.CH"), "abc");

    TempDir other;
    other.write("LongNameHere.ch", "z");
    // The drive is added after the platform was built and must be visible at once.
    p.map_drive('A', other.path());
    DosFindData fd;
    ASSERT_EQ(p.fs().find_first("A:\\*.*", 0x13, fd), DosError::none);
    // Drive A: is listed at its root, where no "." or ".." comes first, so the first match is
    // already the file.
    EXPECT_EQ(fd.name, "LONGNA~1.CH");
}

}  // namespace
}  // namespace kt4::test
