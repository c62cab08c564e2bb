// Loading and saving names that are no data file: wrong lengths, a directory, a pipe, a
// device, symbolic-link loops, a file without permissions. Each gives the program's message
// and leaves the working data and the host entries as they were.
#include "files/data_files.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "program_runner.h"
#include "robust_fixture.h"

namespace kt4::test {
namespace {

constexpr std::string_view corrupt = "Sorry. file data appears corrupt. Please try again, or load another file.";
constexpr std::string_view not_found = "File not found. Please check filename.";
constexpr std::string_view unsaved = "Current data not yet saved. Load new data anyway?";
constexpr std::string_view overwrite = "File already exists. Overwrite?";
constexpr std::string_view write_protected = "File or disk is write-protected!";
constexpr std::string_view bad_name = "Can't write to that filename. Please enter another.";

// The first line of a message box is enough to know it.
std::string_view first_part(std::string_view message) { return message.substr(0, 38); }

struct Hostile {
    std::string what;
    std::function<void(RobustTest&)> arrange;
    std::string name;  // as typed in the path editor
    std::string_view message;
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.what; }
std::string case_name(const ::testing::TestParamInfo<Hostile>& info) { return info.param.what; }

Hostile wrong_length(std::size_t size) {
    return {"length_" + std::to_string(size), [size](RobustTest& t) { t.write_file("wrong.ch", size); }, "wrong.ch",
            corrupt};
}

void directory(RobustTest& t) {
    t.make_dir("x.ch");
    t.write_file("x.ch/inner.ch", t.data_file("IN"));
}
void fifo(RobustTest& t) { t.make_fifo("pipe.ch"); }
// A file that never ends.
void device(RobustTest& t) { t.link("zero.ch", "/dev/zero"); }
void loop(RobustTest& t) {
    t.link("a.ch", "b.ch");
    t.link("b.ch", "a.ch");
}
void link_to_itself(RobustTest& t) { t.link("self.ch", "self.ch"); }
void dangling(RobustTest& t) { t.link("gone.ch", "nowhere.ch"); }

std::vector<Hostile> hostile_loads() {
    std::vector<Hostile> v;
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{468}, std::size_t{469}, std::size_t{663},
                             std::size_t{665}, std::size_t{1} << 20})
        v.push_back(wrong_length(size));
    v.push_back({"directory", directory, "x.ch", not_found});
    v.push_back({"fifo", fifo, "pipe.ch", not_found});
    v.push_back({"device", device, "zero.ch", not_found});
    v.push_back({"link_loop", loop, "a.ch", not_found});
    v.push_back({"link_to_itself", link_to_itself, "self.ch", not_found});
    v.push_back({"dangling_link", dangling, "gone.ch", not_found});
    return v;
}

class HostileLoad : public RobustTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileLoad, GivesItsMessageAndLeavesEverythingAsItWas) {
    change_data();  // so that a load that went too far would ask about it
    GetParam().arrange(*this);
    const std::vector<std::string> host_before = entries();
    const Working before = working();
    type(GetParam().name + "\r");
    press(key::enter);  // the message
    at_next_key([&] { screens.push_back(p.screen_dump()); });
    press(key::esc);  // the selector again
    EXPECT_EQ(load_file(ctx), 1);
    EXPECT_TRUE(seen(first_part(GetParam().message)));
    EXPECT_FALSE(seen(first_part(unsaved)));
    EXPECT_EQ(screens.back().find(first_part(GetParam().message)), std::string::npos) << "back at the selector";
    EXPECT_NE(screens.back().find("File to Load"), std::string::npos);
    EXPECT_TRUE(working() == before);
    EXPECT_EQ(entries(), host_before);
}

INSTANTIATE_TEST_SUITE_P(Names, HostileLoad, ::testing::ValuesIn(hostile_loads()), case_name);

class HostileSave : public RobustTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileSave, GivesItsMessageAndLeavesEverythingAsItWas) {
    change_data();
    GetParam().arrange(*this);
    const std::vector<std::string> host_before = entries();
    const Working before = working();
    // The editor opens on C:\noname.ch: nine characters back to "C:\".
    for (int i = 0; i < 9; ++i) press(key::backspace);
    type(GetParam().name + "\r");
    press(key::enter);  // the message
    press(key::esc);    // the editor again
    save_file(ctx);
    EXPECT_TRUE(seen(first_part(GetParam().message)));
    EXPECT_FALSE(seen(overwrite));
    EXPECT_TRUE(working() == before);
    EXPECT_TRUE(has_unsaved_changes(ctx));
    EXPECT_EQ(entries(), host_before);
}

INSTANTIATE_TEST_SUITE_P(Names, HostileSave,
                         ::testing::Values(Hostile{"directory", directory, "x.ch", write_protected},
                                           Hostile{"fifo", fifo, "pipe.ch", write_protected},
                                           Hostile{"device", device, "zero.ch", write_protected},
                                           Hostile{"link_loop", loop, "a.ch", bad_name},
                                           Hostile{"link_to_itself", link_to_itself, "self.ch", bad_name}),
                         case_name);

// ---- a file without any permission bits

TEST_F(RobustTest, AFileNobodyMayReadIsNotFound) {
    change_data();
    write_file("locked.ch", data_file("LOCK"));
    lock("locked.ch");
    const Working before = working();
    type("locked.ch\r");
    press(key::enter);
    press(key::esc);
    {
        // As root, only without the permission overrides is it unreadable.
        WithoutPermissionOverride plain_user;
        ASSERT_FALSE(std::ifstream(host("locked.ch")).good()) << "the file can still be read";
        EXPECT_EQ(load_file(ctx), 1);
    }
    EXPECT_TRUE(seen(first_part(not_found)));
    EXPECT_TRUE(working() == before);
}

// The super-user reads a file whatever its permission bits say, and so does the program
// run as root; the DOS view shows the file read-only, so it is not written over.
TEST_F(RobustTest, TheSuperUserLoadsAFileWithoutPermissionsButDoesNotOverwriteIt) {
    if (!WithoutPermissionOverride::overrides_permissions()) GTEST_SKIP() << "not run with the super-user's rights";
    const std::vector<std::uint8_t> file = data_file("LOCK");
    write_file("locked.ch", file);
    lock("locked.ch");
    type("locked.ch\r");
    EXPECT_EQ(load_file(ctx), 0);
    EXPECT_EQ(channel_name(0), "LOCK");
    EXPECT_EQ(ctx.settings.working_file_name, "locked.ch");

    change_data();
    press(key::enter);                // the editor opens on C:\locked.ch
    press(bios_key_for_char('y'));    // overwrite
    press(key::enter);                // the message
    press(key::esc);
    save_file(ctx);
    EXPECT_TRUE(seen(write_protected));
    EXPECT_EQ(read_file("locked.ch"), file);
    EXPECT_TRUE(has_unsaved_changes(ctx));
}

// ---- the same through the whole program

// Saves from the main screen under `name`, starting from the path editor's text, which
// ends in the working file name of `current_length` characters.
void save_as(HeadlessPlatform& p, std::size_t current_length, std::string_view name) {
    p.key(key::f4);
    for (std::size_t i = 0; i < current_length; ++i) p.key(key::backspace);
    p.type(std::string(name) + "\r");
}

RadioData decoded(const std::vector<std::uint8_t>& bytes) {
    RadioData data;
    reset_channels(data);
    std::string name;
    ImageBuffer image{};
    EXPECT_EQ(bytes.size(), image.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    EXPECT_EQ(decode_image(data, name, image, ImageForm::file), DecodeVerdict::ok);
    return data;
}

TEST_F(RobustTest, ThroughTheProgramHostileNamesChangeNothing) {
    write_file("wrong.ch", std::size_t{1} << 20);
    directory(*this);
    loop(*this);
    fifo(*this);
    std::vector<std::string> messages, questions;
    auto note = [&](std::vector<std::string>& into) { return [&, this] { into.push_back(p.screen_dump()); }; };

    skip_title(p);
    save_as(p, 9, "before.ch");
    p.key(key::f3);
    for (const char* name : {"wrong.ch\r", "x.ch\r", "a.ch\r", "pipe.ch\r"}) {
        p.type(name);
        p.then(note(messages)).key(key::enter);
    }
    p.key(key::esc);
    save_as(p, 9, "after.ch");
    p.key(key::f8);
    p.then(note(questions)).key(bios_key_for_char('y'));
    const ProgramRun run = run_program_with(p);
    ASSERT_TRUE(run.exited_with(0)) << "script exhausted: " << run.script_exhausted;

    ASSERT_EQ(messages.size(), 4u);
    EXPECT_NE(messages[0].find(first_part(corrupt)), std::string::npos) << messages[0];
    for (std::size_t i = 1; i < messages.size(); ++i)
        EXPECT_NE(messages[i].find(not_found), std::string::npos) << messages[i];
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Are you sure you want to quit the Editor?"), std::string::npos)
        << "nothing counts as changed: " << questions[0];
    EXPECT_TRUE(decoded(read_file("before.ch")) == decoded(read_file("after.ch")));
}

}  // namespace
}  // namespace kt4::test
