// Appending to the transfer log on the host: directories made private, lines whole when
// several writers append at once, links followed, a FIFO nobody reads refused at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_append.h"
#include "programs.h"
#include "temp_dir.h"
#include "test_user.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

TEST(HostAppend, MakesPrivateDirectoriesAndAddsToWhatIsThere) {
    KT4_ALSO_AS_TEST_USER();
    TempDir t;
    const fs::path log = t / "state/kt4/transfers.log";
    // Neither state nor state/kt4 exists yet, so the first call has to create both levels, while
    // the second finds them there and must add to the file, not truncate it.
    ASSERT_TRUE(append_to_host_file(log.string(), "one\n"));
    ASSERT_TRUE(append_to_host_file(log.string(), "two\n"));
    EXPECT_EQ(read_file(log), "one\ntwo\n");
    for (const fs::path& dir : {t / "state", t / "state/kt4"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        // Both created levels are checked, since a parent left open to others would not show in
        // the mode of the last directory.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    // Through a link, to the file it names.
    fs::create_symlink(log, t / "link.log");
    ASSERT_TRUE(append_to_host_file((t / "link.log").string(), "three\n"));
    EXPECT_EQ(read_file(log), "one\ntwo\nthree\n");
    // The link must survive as a link: an append that replaced the name with a new file would
    // break it.
    EXPECT_TRUE(fs::is_symlink(t / "link.log"));
}

TEST(HostAppend, LinesFromWritersAtOnceStayWhole) {
    KT4_ALSO_AS_TEST_USER();
    TempDir t;
    const std::string log = (t / "transfers.log").string();
    // Each line is one writer digit, 0 to 7, then 300 x's and a newline, 302 bytes; dropping the
    // first character leaves exactly this body.
    const std::string body(300, 'x');
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            // Results are not checked here; a lost append shows in the count below, 8 writers
            // times 100 lines being 800.
            for (int i = 0; i < 100; ++i) append_to_host_file(log, std::to_string(w) + body + "\n");
        });
    for (auto& w : writers) w.join();
    std::istringstream in(read_file(log));
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) ASSERT_EQ(line.substr(1), body) << "line " << count;
    EXPECT_EQ(count, 800);
}

TEST(HostAppend, FailsWithAReasonAndNeverBlocks) {
    KT4_ALSO_AS_TEST_USER();
    TempDir t;
    t.write("a-file", "");
    // With mode 0600 the owner may open the FIFO, so the refusal comes from the absent reader; a
    // plain blocking open for writing would wait for one.
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {(t / "a-file/sub/transfers.log").string(), "Not a directory"},
        {(t / "fifo").string(), "No such device or address"},  // nobody reads it
        {"", "no file name"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(append_to_host_file(c.path, "line\n", &error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The first case uses a-file as a directory; the failure must leave its content untouched.
    EXPECT_EQ(read_file(t / "a-file"), "");
}

}  // namespace
}  // namespace kt4::test
