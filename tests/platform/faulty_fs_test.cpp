// The fault-injecting file system that the data-file tests install over the headless one.
#include <gtest/gtest.h>

#include "faulty_fs.h"
#include "headless_platform.h"
#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {
namespace {

// Each test installs the faults into its own platform and sets limits through the returned
// reference. The limits can be changed between two opens.
class FaultyFsTest : public ::testing::Test {
protected:
    HeadlessPlatform p;
    // The tests compare byte counts, so one repeated value is enough for the content.
    const std::string image = std::string(664, '\x5A');

    // Writes `data` one byte at a time, as a save does; bytes written before the first failure.
    std::size_t write_bytewise(const std::string& path, const std::string& data, bool* close_ok = nullptr) {
        auto f = p.fs().open(path, OpenMode::write_binary);
        EXPECT_TRUE(f);
        if (!f) return 0;
        std::size_t n = 0;
        while (n < data.size() && f->write(&data[n], 1) == 1) ++n;
        // The file is closed even after a failed write, so a test can count closes and see what
        // the close answered.
        const bool ok = f->close();
        if (close_ok) *close_ok = ok;
        return n;
    }
};

// With a limit of 100 the first 100 bytes succeed and the next one fails. Those 100 stay in the
// file, as a save that broke off would leave them.
TEST_F(FaultyFsTest, AWriteFailsPartWay) {
    FaultyFs& faults = install_faulty_fs(p);
    faults.write_fails_after = 100;
    EXPECT_EQ(write_bytewise("C:\\SAVE.CH", image), 100u);
    EXPECT_EQ(read_file(p.root() / "SAVE.CH"), image.substr(0, 100));
    EXPECT_EQ(faults.opens_for_writing, 1);
    EXPECT_EQ(faults.closes, 1);
}

TEST_F(FaultyFsTest, AFullDiskGivesShortWrites) {
    FaultyFs& faults = install_faulty_fs(p);
    faults.disk_full_after = 500;
    auto f = p.fs().open("C:\\SAVE.CH", OpenMode::write_binary);
    ASSERT_TRUE(f);
    // A full disk is a short count and not an error: of 664 bytes asked for, 500 are taken, then
    // none. The close still succeeds.
    EXPECT_EQ(f->write(image.data(), image.size()), 500);
    EXPECT_EQ(f->write(image.data(), 1), 0);
    EXPECT_TRUE(f->close());
}

// Every write reports success here, so the result of close is the only sign that the save failed.
TEST_F(FaultyFsTest, AFailingCloseAfterEveryByteWasWritten) {
    FaultyFs& faults = install_faulty_fs(p);
    faults.close_fails = true;
    bool close_ok = true;
    EXPECT_EQ(write_bytewise("C:\\SAVE.CH", image, &close_ok), 664u);
    EXPECT_FALSE(close_ok);
    // Reading is not affected.
    auto f = p.fs().open("C:\\SAVE.CH", OpenMode::read_binary);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->close());
}

TEST_F(FaultyFsTest, ForcedOpenErrorsAndTheNameFilter) {
    FaultyFs& faults = install_faulty_fs(p);
    // The filter ignores case and looks at the last component only, so it hits SAVE.CH inside DATA
    // and lets OTHER.CH and PRN through.
    faults.only_name = "save.ch";
    faults.open_write_error = DosError::access_denied;
    DosError e = DosError::none;
    EXPECT_FALSE(p.fs().open("C:\\DATA\\SAVE.CH", OpenMode::write_binary, &e));
    EXPECT_EQ(e, DosError::access_denied);
    // This open also creates OTHER.CH, which the last remove of the test needs to find.
    EXPECT_TRUE(p.fs().open("C:\\OTHER.CH", OpenMode::write_binary, &e));
    EXPECT_TRUE(p.fs().open("PRN", OpenMode::write_text, &e));

    // The open error has to be cleared first, or the file for the failing remove could not be
    // written.
    faults.open_write_error.reset();
    faults.remove_error = DosError::access_denied;
    EXPECT_EQ(write_bytewise("C:\\SAVE.CH", image), 664u);
    EXPECT_EQ(p.fs().remove_file("C:\\SAVE.CH"), DosError::access_denied);
    EXPECT_EQ(p.fs().remove_file("C:\\OTHER.CH"), DosError::none);
}

TEST_F(FaultyFsTest, ShortAndFailingReads) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is opened below.
    std::ofstream(p.root() / "LOAD.CH", std::ios::binary) << image;
    FaultyFs& faults = install_faulty_fs(p);
    // An early end looks like a normal end of file: 663 bytes, then 0. Only a comparison with the
    // length reveals the missing byte.
    faults.read_ends_after = 663;
    auto f = p.fs().open("C:\\LOAD.CH", OpenMode::read_binary);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->length(), 664);  // the length still says 664
    std::string buf(700, '\0');
    EXPECT_EQ(f->read(buf.data(), buf.size()), 663);
    EXPECT_EQ(f->read(buf.data(), 1), 0);

    faults.read_ends_after.reset();
    faults.read_fails_after = 10;
    f = p.fs().open("C:\\LOAD.CH", OpenMode::read_binary);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->read(buf.data(), 8), 8);
    // Eight of the ten good bytes are gone, so two are delivered first, and the error, -1, comes
    // with the next read.
    EXPECT_EQ(f->read(buf.data(), 8), 2);
    EXPECT_EQ(f->read(buf.data(), 1), -1);
}

TEST_F(FaultyFsTest, InstallingKeepsTheCurrentDirectories) {
    ASSERT_EQ(p.fs().make_directory("C:\\WORK"), DosError::none);
    ASSERT_EQ(p.fs().change_directory("C:\\WORK"), DosError::none);
    FaultyFs& faults = install_faulty_fs(p);
    std::string cwd;
    ASSERT_EQ(p.fs().current_directory(cwd), DosError::none);
    EXPECT_EQ(cwd, "C:\\WORK");
    // The returned reference is the installed file system itself, so faults set on it act on
    // whatever goes through p.
    EXPECT_EQ(&faults, &p.fs());
}

}  // namespace
}  // namespace kt4::test
