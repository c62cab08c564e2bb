// Saving and loading through the file selector on a real directory (drive D: of the
// program): the 664-byte files checked with kt4-tool, overwriting, a sub-directory, the
// unsaved-data question and a corrupt file.
#include <chrono>
#include <fstream>
#include <thread>

#include "journey.h"

namespace kt4::e2e {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> list_keys = {"Help", "    ", "MDir", "Delete", "    ",
                                            "    ", "    ", "Ch Edit", "    "};
const std::vector<std::string> path_keys = {"Help", "     ", "    ", "    ", "    ",
                                            "    ", "     ", "Ch Edit", "    "};

std::string padded(const std::string& text, std::size_t width) {
    std::string out = text;
    out.resize(width, ' ');
    return out;
}

class E2eFiles : public E2e {
protected:
    // Types a new name for channel 1 (the cursor on its name cell).
    void rename_channel_1(const std::string& name) {
        s.type(name.substr(0, 1));
        ASSERT_TRUE(s.wait_for_at(10, 9, name.substr(0, 1) + "   ")) << s.text();
        s.type(name.substr(1));
        ASSERT_TRUE(s.wait_for_at(10, 9, name)) << s.text();
        s.key("Enter");
        ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    }
    void expect_selector_frame(const std::string& title) {
        const Screen f = s.screen();
        EXPECT_AT(f, 10, 10, "┌──");
        EXPECT_AT(f, 71, 21, "┘");
        EXPECT_AT(f, 10, 19, "├──");
        EXPECT_AT(f, 71, 19, "┤");
        EXPECT_AT(f, 11, 20, padded(title, 14));
        EXPECT_EQ(f.attribute(11, 20), colour::dialog);
    }
    fs::path saved() const { return s.work() / "noname.ch"; }
};

TEST_F(E2eFiles, SaveThenOverwriteThenLoadFromASubDirectoryAndBack) {
    // A band U data file in a sub-directory, a corrupt one beside the data.
    fs::create_directory(s.work() / "sub");
    ASSERT_EQ(kt4_tool({"defaults", "U", (s.work() / "sub" / "radio1.ch").string()}).status, 0);
    {
        std::ofstream bad(s.work() / "bad.ch", std::ios::binary);
        bad << std::string(100, 'x');
    }
    const fs::path defaults = s.home() / "defaults.ch";
    ASSERT_EQ(kt4_tool({"defaults", "V", defaults.string()}).status, 0);
    ASSERT_NO_FATAL_FAILURE(open_main());

    // F4: the path editor opens at once on the working file name in the current directory.
    s.key("F4");
    ASSERT_TRUE(s.wait_for_at(42, 2, key_help("~[Esc]~ Return Ch Editor"))) << s.text();
    ASSERT_TRUE(s.wait_for_at(26, 20, padded("D:\\noname.ch", 45))) << s.text();
    ASSERT_NO_FATAL_FAILURE(expect_selector_frame("File to Save"));
    Screen f = s.screen();
    EXPECT_AT(f, 42, 3, key_help("~[Tab]~ Select Files  ~[Ins]~ ins/over"));
    EXPECT_AT(f, 42, 4, key_help("~[Enter]~ Accept Entry"));
    EXPECT_AT(f, 1, 25, function_bar(path_keys));
    EXPECT_AT(f, 11, 11, "<SUB       >");  // the listing behind it: *.ch in D:\ .
    EXPECT_AT(f, 26, 11, "bad.ch      ");
    EXPECT_AT(f, 41, 11, padded("", 12));
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    ASSERT_TRUE(RadioSim::wait_file_size(saved(), 664)) << "no 664-byte noname.ch";
    EXPECT_EQ(read_bytes(saved()), read_bytes(defaults)) << "the start-up data as kt4-tool writes it";
    CommandResult check = kt4_tool({"check", saved().string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "ok: " + saved().string() + ": 664 bytes, checksums correct, band V\n");
    EXPECT_AT(s.screen(), 2, 2, "Edit: noname.ch   ");

    // A changed name saved over the file after the question.
    ASSERT_TRUE(s.press_to_attribute("Right", 11, 9, colour::highlight)) << s.text();
    ASSERT_NO_FATAL_FAILURE(rename_channel_1("ABCD"));
    s.key("F4");
    ASSERT_TRUE(s.wait_for_at(26, 20, padded("D:\\noname.ch", 45))) << s.text();
    s.key("Enter");
    ASSERT_SHOWS(s, "File already exists. Overwrite?");
    EXPECT_TRUE(s.screen().contains(" Push [Y], or other key to Continue "));
    s.key("y");
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    ASSERT_TRUE(s.wait_until([&](const Screen&) { return read_bytes(saved()) != read_bytes(defaults); }))
        << "the file was not written again";
    EXPECT_EQ(read_bytes(saved()).size(), 664u);
    check = kt4_tool({"check", saved().string()});
    EXPECT_EQ(check.status, 0) << check.out;
    const CommandResult decoded = kt4_tool({"decode", saved().string()});
    EXPECT_NE(decoded.out.find("\"ABCD\""), std::string::npos) << decoded.out;

    // An unsaved change, then F3: the list of *.ch in D:\ with the cursor on its first entry.
    ASSERT_NO_FATAL_FAILURE(rename_channel_1("WXYZ"));
    s.key("F3");
    ASSERT_TRUE(s.wait_for_at(26, 20, padded("D:\\*.ch", 45))) << s.text();
    ASSERT_TRUE(s.wait_attribute(11, 11, colour::normal)) << s.text();
    ASSERT_NO_FATAL_FAILURE(expect_selector_frame("File to Load"));
    f = s.screen();
    EXPECT_AT(f, 11, 11, "<SUB       >");
    EXPECT_AT(f, 26, 11, "bad.ch      ");
    EXPECT_AT(f, 41, 11, "noname.ch   ");
    EXPECT_AT(f, 56, 11, padded("", 12));
    EXPECT_EQ(f.attribute(26, 11), colour::dialog);
    EXPECT_AT(f, 42, 2, key_help("~[Esc]~ Return to Ch Editor"));
    EXPECT_AT(f, 42, 3, key_help("~Arrows~ Select File  ~[Tab]~ Edit Path"));
    EXPECT_AT(f, 42, 4, key_help("~[Enter]~ Accept  ~Ltrs~ Drive/Path"));
    EXPECT_AT(f, 1, 25, function_bar(list_keys));

    // The corrupt file is refused, and the list comes back.
    ASSERT_TRUE(s.press_to_attribute("Right", 26, 11, colour::normal)) << s.text();
    s.key("Enter");
    ASSERT_SHOWS(s, "Sorry. file data appears corrupt. Please");
    f = s.screen();
    EXPECT_AT(f, 21, 12, "Sorry. file data appears corrupt. Please");
    EXPECT_AT(f, 21, 13, padded(" try again, or load another file.", 40));
    EXPECT_AT(f, 48, 14, " Push a key ");
    s.key("x");
    ASSERT_TRUE(s.wait_gone("appears corrupt")) << s.text();
    ASSERT_TRUE(s.wait_attribute(11, 11, colour::normal)) << s.text();

    // Into the sub-directory, the same pattern; its file loads after the unsaved question.
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(26, 20, padded("D:\\SUB\\*.ch", 45))) << s.text();
    f = s.screen();
    EXPECT_AT(f, 11, 11, "<..        >");
    EXPECT_AT(f, 26, 11, "radio1.ch   ");
    ASSERT_TRUE(s.press_to_attribute("Right", 26, 11, colour::normal)) << s.text();
    s.key("Enter");
    ASSERT_SHOWS(s, "Current data not yet saved. Load new data anyway?");
    EXPECT_TRUE(s.screen().contains(" Push [Y], or other key to Cancel "));
    s.key("y");
    ASSERT_TRUE(s.wait_for_at(2, 2, "Edit: radio1.ch   ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(1, 25, function_bar(main_keys))) << s.text();
    f = s.screen();
    EXPECT_AT(f, 1, 6, "┌─KM214-U──");
    EXPECT_AT(f, 2, 3, "Step: 10.0,12.5kHz");
    EXPECT_AT(f, 10, 9, "CH01 450.00000");
    EXPECT_AT(f, 45, 9, "450.00000");

    // The selector stays in the directory last listed; ".." goes back up.
    s.key("F3");
    ASSERT_TRUE(s.wait_for_at(26, 20, padded("D:\\SUB\\*.ch", 45))) << s.text();
    ASSERT_TRUE(s.wait_attribute(11, 11, colour::normal)) << s.text();
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(26, 20, padded("D:\\*.ch", 45))) << s.text();
    ASSERT_TRUE(s.wait_attribute(11, 11, colour::normal)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Right", 26, 11, colour::normal)) << s.text();
    ASSERT_TRUE(s.press_to_attribute("Right", 41, 11, colour::normal)) << s.text();
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_at(2, 2, "Edit: noname.ch   ")) << s.text();
    ASSERT_TRUE(s.wait_for_at(10, 9, "ABCD")) << s.text();
    EXPECT_AT(s.screen(), 1, 6, "┌─KM214-V──");
    EXPECT_AT(s.screen(), 15, 9, "150.00000");

    // What was loaded counts as saved.
    s.key("F8");
    ASSERT_SHOWS(s, "Are you sure you want to quit the Editor?");
    s.key("y");
    expect_clean_end(0);
}

}  // namespace
}  // namespace kt4::e2e
