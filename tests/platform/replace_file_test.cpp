// The one routine that writes files: what it leaves when a step fails, the permissions it
// gives, links, and what it will not write to. The destinations every writer is tried
// against are in tests/writes.
#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acl_files.h"
#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

// While it lives, the calling thread does without the given capabilities of the super
// user; active() tells whether it had any of them to drop.
class WithoutCapabilities {
public:
    // Clears the given bits in the thread's effective set only and keeps the original in saved_
    // for the destructor. If either system call fails, or none of the bits were in effect, active_
    // stays false and nothing is changed.
    explicit WithoutCapabilities(std::uint32_t caps) {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        // Version 3 of the interface splits the capability numbers over two 32-bit words. caps is
        // compared with the first word alone, so it can only name capabilities 0 to 31.
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        if ((reduced[0].effective & caps) == 0) return;
        // The permitted set keeps the bits, and that is what allows the destructor to make them
        // effective again.
        reduced[0].effective &= ~caps;
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    // Restores only what was really dropped; saved_ still holds the sets as they were before the
    // constructor reduced them.
    ~WithoutCapabilities() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    // A copy would restore the capabilities when it died, while the first object was still meant
    // to hold them down.
    WithoutCapabilities(const WithoutCapabilities&) = delete;
    WithoutCapabilities& operator=(const WithoutCapabilities&) = delete;
    bool active() const { return active_; }

private:
    // Process id 0 stands for the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// The super user passes file permission checks through these two, so the tests that expect EACCES
// must drop both.
constexpr std::uint32_t permission_overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Keeps the nine permission bits plus set-user-id, set-group-id and sticky, and cuts off the file
// type. stat() follows links, so a link gives its target's mode.
mode_t mode_of(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

class ReplaceFile : public ::testing::Test {
protected:
    // Makes missing parent directories too. The stream is a temporary, closed at the end of its
    // statement, so the bytes are on file before the mode is set; setting the mode explicitly
    // makes it independent of the umask.
    fs::path file(const std::string& name, const std::string& bytes, fs::perms perms = fs::perms(0644)) const {
        const fs::path p = dir.path() / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        fs::permissions(p, perms);
        return p;
    }
    // A directory is listed in no fixed order, so the names are sorted to compare with a literal
    // list. Names that begin with a dot are listed too, so a hidden temporary file would show up.
    std::vector<std::string> names(const fs::path& d) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    TempDir dir;
    // The sizes lie on either side of the 8192-byte limit used below: 5000 bytes fit, 20000 do
    // not. The two letters make a mixture of old and new data visible.
    const std::string old_bytes = std::string(5000, 'o');
    const std::string new_bytes = std::string(20000, 'n');
};

// ---- a failure at any step: the old file whole, nothing beside it

TEST_F(ReplaceFile, AWriteThatFailsPartWayKeepsTheOldFile) {
    const fs::path p = file("plan.ch", old_bytes);
    // Files may grow to 8 KiB only; the signal for passing that is ignored.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. With the hard limit left alone, even an ordinary user may
    // raise it again afterwards.
    const rlimit small{8192, saved.rlim_max};
    // The default action of SIGXFSZ ends the process; when it is ignored, the write fails with
    // EFBIG instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so it surrounds this one call and is lifted before
    // any check reads files or reports.
    const ReplaceStatus s = replace_file(p.string(), new_bytes);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(s.step, ReplaceStep::write);
    EXPECT_EQ(s.error, EFBIG);
    EXPECT_EQ(read_file(p), old_bytes);
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"plan.ch"});
}

TEST_F(ReplaceFile, AReplacementLeftUncommittedLeavesNothing) {
    const fs::path p = file("plan.ch", old_bytes);
    {
        // The inner scope ends without commit(), so the destructor alone has to remove the
        // temporary file.
        FileReplacement r(p.string());
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r.write(new_bytes.data(), new_bytes.size()));
        // Two names, plan.ch and one more, show that the temporary file lies in the same directory
        // as its target.
        EXPECT_EQ(names(dir.path()).size(), 2u) << "the temporary file, while it is written";
    }
    EXPECT_EQ(read_file(p), old_bytes);
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"plan.ch"});
}

TEST_F(ReplaceFile, ARenameThatFailsLeavesWhatIsThereAndNoTemporaryFile) {
    const fs::path p = file("plan.ch", old_bytes);
    FileReplacement r(p.string());
    ASSERT_TRUE(r.write(new_bytes.data(), new_bytes.size()));
    // The name is taken by a directory that is not empty before the swap.
    fs::remove(p);
    // plan.ch is now the parent directory of inner, and a plain file cannot be renamed over a
    // directory.
    file("plan.ch/inner", "x");
    // r is still alive when the names are checked, so commit() itself must have removed the
    // temporary file, not the destructor.
    const ReplaceStatus& s = r.commit();
    EXPECT_EQ(s.step, ReplaceStep::rename);
    EXPECT_EQ(read_file(p / "inner"), "x");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"plan.ch"});
}

TEST_F(ReplaceFile, NoRightToCreateBesideTheFileKeepsIt) {
    const fs::path p = file("ro/plan.ch", old_bytes);
    fs::permissions(dir.path() / "ro", fs::perms(0555));
    // active() is not asked here: an ordinary user has nothing to drop and meets the same
    // permission checks.
    WithoutCapabilities plain_user(permission_overrides);
    const ReplaceStatus s = replace_file(p.string(), new_bytes);
    EXPECT_EQ(s.step, ReplaceStep::create);
    EXPECT_EQ(s.error, EACCES);
    EXPECT_EQ(read_file(p), old_bytes);
    EXPECT_EQ(names(dir.path() / "ro"), std::vector<std::string>{"plan.ch"});
}

// Its directory would allow a rename over it, but the file itself may not be written.
TEST_F(ReplaceFile, AFileThatMayNotBeWrittenIsNotReplaced) {
    const fs::path p = file("plan.ch", old_bytes, fs::perms(0444));
    WithoutCapabilities plain_user(permission_overrides);
    const ReplaceStatus s = replace_file(p.string(), new_bytes);
    // The directory is writable here, so the refusal can only come from the file's own mode.
    EXPECT_EQ(s.step, ReplaceStep::target);
    EXPECT_EQ(s.error, EACCES);
    EXPECT_EQ(read_file(p), old_bytes);
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"plan.ch"});
}

// ---- permissions

TEST_F(ReplaceFile, ANewFileGetsTheUsualModeLessTheUmask) {
    // The umask belongs to the whole process and is put back straight after the call.
    const mode_t saved = ::umask(027);
    const ReplaceStatus s = replace_file((dir.path() / "new.ch").string(), new_bytes);
    ::umask(saved);
    ASSERT_TRUE(s.ok()) << s.error;
    // 0666 less the bits of 027 leaves 0640.
    EXPECT_EQ(mode_of(dir.path() / "new.ch"), 0640u);
    EXPECT_EQ(read_file(dir.path() / "new.ch"), new_bytes);
}

TEST_F(ReplaceFile, TheOldFilesModeIsKeptWhateverTheUmask) {
    // With no umask a mode of 0666 would come through unchanged, so 0604 at the end can only have
    // been taken from the old file.
    const mode_t saved = ::umask(0);
    const fs::path p = file("plan.ch", old_bytes, fs::perms(0604));
    const ReplaceStatus s = replace_file(p.string(), new_bytes);
    ::umask(saved);
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(mode_of(p), 0604u);
    EXPECT_EQ(read_file(p), new_bytes);
}

// Without the right to give the file its old owner and group, the old group's members
// count as others: others keep only what the group had, and the group bits go.
TEST_F(ReplaceFile, AnOwnerAndGroupThatCannotBeKeptWidenNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the super-user to give the old file another owner";
    const fs::path p = file("plan.ch", old_bytes, fs::perms(0646));
    ASSERT_EQ(::chown(p.c_str(), 4321, 4322), 0);
    // Dropped only after the chown above, which needs it.
    WithoutCapabilities no_chown(1u << CAP_CHOWN);
    // Were the capability still in effect, the owner could be kept and the case under test would
    // not arise.
    ASSERT_TRUE(no_chown.active());
    const ReplaceStatus s = replace_file(p.string(), new_bytes);
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(read_file(p), new_bytes);
    // From 0646: others had 6 and the group 4, so others keep 6 & 4 = 4; the group goes to 0 and
    // the owner stays at 6.
    EXPECT_EQ(mode_of(p), 0604u);
}

// ---- links

TEST_F(ReplaceFile, AChainOfLinksIsFollowedToTheFileWhichGetsTheData) {
    const fs::path target = file("data/plan.ch", old_bytes, fs::perms(0640));
    fs::create_directories(dir.path() / "links");
    // A relative link is resolved from the directory that holds it, here links, and not from the
    // working directory.
    fs::create_symlink("../data/plan.ch", dir.path() / "links" / "second");
    fs::create_symlink("second", dir.path() / "links" / "first");
    const ReplaceStatus s = replace_file((dir.path() / "links" / "first").string(), new_bytes);
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(read_file(target), new_bytes);
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(fs::read_symlink(dir.path() / "links" / "first"), "second");
    EXPECT_EQ(fs::read_symlink(dir.path() / "links" / "second"), "../data/plan.ch");
    EXPECT_EQ(names(dir.path() / "data"), std::vector<std::string>{"plan.ch"});
    EXPECT_EQ(names(dir.path() / "links"), (std::vector<std::string>{"first", "second"}));
}

TEST_F(ReplaceFile, ADanglingLinkIsRefusedAndNamed) {
    fs::create_symlink("nowhere.ch", dir.path() / "gone.ch");
    const ReplaceStatus s = replace_file((dir.path() / "gone.ch").string(), new_bytes);
    EXPECT_EQ(s.step, ReplaceStep::target);
    EXPECT_TRUE(s.dangling_link);
    EXPECT_EQ(s.path, (dir.path() / "gone.ch").string());
    // link_target is the text stored in the link, not joined to the link's directory.
    EXPECT_EQ(s.link_target, "nowhere.ch");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"gone.ch"});
}

TEST_F(ReplaceFile, ALinkLoopIsRefused) {
    fs::create_symlink("b", dir.path() / "a");
    fs::create_symlink("a", dir.path() / "b");
    const ReplaceStatus s = replace_file((dir.path() / "a").string(), new_bytes);
    EXPECT_EQ(s.step, ReplaceStep::target);
    EXPECT_EQ(s.error, ELOOP);
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"a", "b"}));
}

// ---- what is never replaced

TEST_F(ReplaceFile, ASocketIsNeitherOpenedNorReplaced) {
    const fs::path p = dir.path() / "sock";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string name = p.string();
    // The path must fit the fixed array with room for a final zero, which the zeroed addr
    // supplies.
    ASSERT_LT(name.size(), sizeof addr.sun_path);
    std::copy(name.begin(), name.end(), addr.sun_path);
    // bind() creates the socket's name in the file system, and closing the descriptor does not
    // remove it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const ReplaceStatus s = replace_file(p.string(), new_bytes);
    ::close(fd);
    EXPECT_EQ(s.step, ReplaceStep::create);
    EXPECT_EQ(s.kind, static_cast<mode_t>(S_IFSOCK));
    EXPECT_TRUE(fs::is_socket(p));
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"sock"});
}

TEST_F(ReplaceFile, APipeNobodyReadsFailsAtOnceWhenWaitingIsNotWanted) {
    const fs::path p = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    const ReplaceStatus s = replace_file(p.string(), new_bytes, ReplaceOptions{.wait_for_reader = false});
    EXPECT_EQ(s.step, ReplaceStep::create);
    // Opening a pipe for writing without waiting gives ENXIO when no reader has it open; an
    // ordinary open would block until one came.
    EXPECT_EQ(s.error, ENXIO);
    EXPECT_TRUE(fs::is_fifo(p));
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"pipe"});
}


// ---- ACLs and extended attributes

// A file whose ACL lets one more user write it and keeps its group to reading: the new
// file has the same ACL and the same user attributes, and so the same readers and writers.
TEST_F(ReplaceFile, TheOldFilesAclAndUserAttributesAreKept) {
    const fs::path p = file("plan.ch", old_bytes, fs::perms(0640));
    const std::string acl = "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---";
    if (!set_acl(p, acl)) GTEST_SKIP() << "the file system of " << p << " takes no ACL";
    ASSERT_TRUE(set_attribute(p, "user.origin", "depot 7"));
    ASSERT_TRUE(set_attribute(p, "user.empty", ""));
    const ReplaceStatus s = replace_file(p.string(), new_bytes);
    ASSERT_TRUE(s.ok()) << static_cast<int>(s.step) << " " << std::strerror(s.error);
    EXPECT_EQ(read_file(p), new_bytes);
    EXPECT_EQ(acl_text(p), acl);
    EXPECT_EQ(mode_of(p), 0660u) << "the group bits show the mask";
    EXPECT_EQ(attribute(p, "user.origin"), "depot 7");
    EXPECT_EQ(attribute(p, "user.empty"), "");
}

// A directory's default ACL goes to every new file in it; the new file takes the old
// one's place, so it may give no one more than the old file did.
TEST_F(ReplaceFile, ADirectorysDefaultAclGivesTheNewFileNothingTheOldOneDidNot) {
    const fs::path shared = dir.path() / "shared";
    fs::create_directories(shared);
    if (!set_acl(shared, "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::---", ACL_TYPE_DEFAULT))
        GTEST_SKIP() << "the file system of " << shared << " takes no ACL";
    const fs::path p = file("shared/plan.ch", old_bytes, fs::perms(0640));
    ASSERT_TRUE(set_acl(p, "u::rw-,g::r--,o::---"));  // made before the default, or stripped since
    const ReplaceStatus s = replace_file(p.string(), new_bytes);
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(acl_text(p), "u::rw-,g::r--,o::---");
    EXPECT_EQ(mode_of(p), 0640u);
}

// An ACL on a file whose group cannot be kept: as for the bits, the old group's members
// count as others, so others keep only what the group had, and the group gets nothing.
TEST_F(ReplaceFile, AnAclWhoseGroupCannotBeKeptWidensNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the super-user to give the old file another owner";
    const fs::path p = file("plan.ch", old_bytes, fs::perms(0646));
    if (!set_acl(p, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::rw-")) GTEST_SKIP() << "no ACL on " << p;
    ASSERT_EQ(::chown(p.c_str(), 4321, 4322), 0);
    WithoutCapabilities no_chown(1u << CAP_CHOWN);
    ASSERT_TRUE(no_chown.active());
    const ReplaceStatus s = replace_file(p.string(), new_bytes);
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(acl_text(p), "u::rw-,u:65534:rw-,g::---,m::rw-,o::r--");
}

// ---- names

// A path as long as the system allows: the temporary file's name is short and taken
// within the directory, so it can be replaced too.
TEST_F(ReplaceFile, APathOfTheLongestLengthIsReplaced) {
    fs::path deep = dir.path();
    while (deep.string().size() < 4095 - 250) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    for (const std::size_t length : {4084u, 4095u}) {
        const std::size_t name_length = length - deep.string().size() - 1;
        ASSERT_LE(name_length, 255u);
        const fs::path p = deep / std::string(name_length, 'n');
        ASSERT_EQ(p.string().size(), length);
        std::ofstream(p, std::ios::binary) << old_bytes;
        const ReplaceStatus s = replace_file(p.string(), new_bytes);
        ASSERT_TRUE(s.ok()) << length << ": " << s.error;
        EXPECT_EQ(read_file(p), new_bytes);
        fs::remove(p);
        EXPECT_TRUE(names(deep).empty());
    }
}

// ---- several files together

TEST_F(ReplaceFile, SeveralFilesAreAllWrittenBeforeAnyIsReplaced) {
    const fs::path first = file("c.csv", old_bytes), second = file("s.csv", old_bytes);
    // Files may grow to 8 KiB only: the second new file cannot be written whole.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit small{8192, saved.rlim_max};
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string short_bytes(100, 's');
    const TogetherStatus s = replace_together({{first.string(), short_bytes}, {second.string(), new_bytes}});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(s.failed, 1u);
    EXPECT_EQ(s.status.step, ReplaceStep::write);
    EXPECT_FALSE(s.while_placing);
    EXPECT_EQ(s.replaced, (std::vector<bool>{false, false}));
    EXPECT_EQ(read_file(first), old_bytes);
    EXPECT_EQ(read_file(second), old_bytes);
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"c.csv", "s.csv"}));

    const TogetherStatus done = replace_together({{first.string(), short_bytes}, {second.string(), new_bytes}});
    ASSERT_TRUE(done.ok()) << done.status.error;
    EXPECT_EQ(read_file(first), short_bytes);
    EXPECT_EQ(read_file(second), new_bytes);
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"c.csv", "s.csv"}));
}

// The second file cannot take the new one's place (a mount sits on it): the first, already
// replaced, gets its old contents back, and a new name that was made goes again.
TEST_F(ReplaceFile, WhenOneCannotBePutInPlaceTheOthersGetTheirOldFilesBack) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the super-user to mount over a file";
    const fs::path first = file("c.csv", old_bytes, fs::perms(0640)), second = file("s.csv", old_bytes);
    const fs::path fresh = dir.path() / "new.csv";
    const fs::path cover = file("cover", "mounted");
    ASSERT_EQ(::mount(cover.c_str(), second.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    const TogetherStatus s =
        replace_together({{first.string(), new_bytes}, {fresh.string(), new_bytes}, {second.string(), new_bytes}});
    ::umount2(second.c_str(), MNT_DETACH);
    EXPECT_EQ(s.failed, 2u);
    EXPECT_EQ(s.status.step, ReplaceStep::rename);
    EXPECT_EQ(s.status.error, EBUSY);
    EXPECT_TRUE(s.while_placing);
    EXPECT_EQ(s.replaced, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(read_file(first), old_bytes);
    EXPECT_EQ(mode_of(first), 0640u);
    EXPECT_EQ(read_file(second), old_bytes);
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"c.csv", "cover", "s.csv"}));
}

}  // namespace
}  // namespace kt4::test
