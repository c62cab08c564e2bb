// The file selector over hostile directories: one that holds what cannot be opened, names
// the DOS view must alias, 5,000 entries, one nobody may read, and a link that loops back
// into itself. Each gives a correct listing, and choosing what it lists works.
#include "files/data_files.h"
#include "files/file_selector.h"
#include "platform/host_fs.h"
#include "robust_fixture.h"

namespace kt4::test {
namespace {

std::vector<std::string> expected_cells(std::vector<std::string> shown) {
    shown.resize(32, std::string(12, ' '));
    return shown;
}

// Beside a data file: what is no file at all, and host names that are not 8.3.
class MixedDirectory : public RobustTest {
protected:
    MixedDirectory() {
        write_file("good.ch", data_file("GOOD"));
        make_dir("x.ch");
        make_fifo("pipe.ch");
        link("zero.ch", "/dev/zero");
        link("a.ch", "b.ch");
        link("b.ch", "a.ch");
        link("self.ch", "self.ch");
        link("gone.ch", "nowhere.ch");
        write_file("my radio.ch", data_file("SPCE"));
        write_file("averylongname.ch", data_file("LONG"));
        write_file("funk\xC3\xA4.ch", data_file("UTF8"));
        write_file("\xFF\xFE.ch", data_file("BYTE"));
        write_file("notes.txt", 10);
    }
};

TEST_F(MixedDirectory, ListsTheDataFilesUnderTheirAliasesAndLeavesOutWhatCannotBeOpened) {
    std::vector<std::string> shown;
    at_next_key([&] { shown = cells(); });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select_file(ctx, "File to Load", path, false), FileChoice::left);
    EXPECT_EQ(shown, expected_cells({directory_cell("X.CH"), cell_text("__~1.ch"), cell_text("averyl~1.ch"),
                                     cell_text("funk__~1.ch"), cell_text("good.ch"), cell_text("myradi~1.ch")}));
}

struct Aliased {
    const char* what;
    int cell;  // in the listing above
    std::string alias;
    std::string channel_name;
};

void PrintTo(const Aliased& a, std::ostream* os) { *os << a.what; }

class AliasedName : public MixedDirectory, public ::testing::WithParamInterface<Aliased> {};

TEST_P(AliasedName, LoadsWhenPickedFromTheList) {
    for (int i = 0; i < GetParam().cell; ++i) press(key::right);
    press(key::enter);
    EXPECT_EQ(load_file(ctx), 0);
    EXPECT_EQ(channel_name(0), GetParam().channel_name);
    EXPECT_EQ(ctx.settings.working_file_name, GetParam().alias);
    EXPECT_FALSE(has_unsaved_changes(ctx));
}

TEST_P(AliasedName, LoadsWhenItsAliasIsTyped) {
    type(GetParam().alias + "\r");
    EXPECT_EQ(load_file(ctx), 0);
    EXPECT_EQ(channel_name(0), GetParam().channel_name);
    EXPECT_EQ(ctx.settings.working_file_name, GetParam().alias);
}

// The host file keeps its own name and takes the new data; nothing else appears.
TEST_P(AliasedName, IsOverwrittenUnderItsHostName) {
    change_data();
    const std::vector<std::string> before = entries();
    press(key::tab);  // from the path editor to the list
    for (int i = 0; i < GetParam().cell; ++i) press(key::right);
    press(key::enter);
    press(bios_key_for_char('y'));  // overwrite
    save_file(ctx);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(ctx.settings.working_file_name, GetParam().alias);
    EXPECT_FALSE(has_unsaved_changes(ctx));
    // Loading it again gives the working data.
    const RadioData saved = ctx.data;
    ctx.data.channels[5].name = {'O', 'T', 'H', 'R'};
    type(GetParam().alias + "\r");
    press(bios_key_for_char('y'));  // load over the change
    EXPECT_EQ(load_file(ctx), 0);
    EXPECT_TRUE(ctx.data == saved);
}

INSTANTIATE_TEST_SUITE_P(Names, AliasedName,
                         ::testing::Values(Aliased{"bytes_above_ascii", 1, "__~1.ch", "BYTE"},
                                           Aliased{"long_name", 2, "averyl~1.ch", "LONG"},
                                           Aliased{"utf8_name", 3, "funk__~1.ch", "UTF8"},
                                           Aliased{"blank_in_name", 5, "myradi~1.ch", "SPCE"}),
                         [](const auto& info) { return std::string(info.param.what); });

// A long name typed as it is on the host is cut to 8.3, as every typed name is: that
// name is not there.
TEST_F(MixedDirectory, ALongHostNameTypedInFullIsNotFound) {
    const Working before = working();
    type("averylongname.ch\r");
    press(key::enter);
    press(key::esc);
    EXPECT_EQ(load_file(ctx), 1);
    EXPECT_TRUE(seen("File not found. Please check filename."));
    EXPECT_TRUE(working() == before);
}

TEST_F(MixedDirectory, ADirectoryNamedLikeADataFileIsEnteredFromTheList) {
    write_file("x.ch/inner.ch", data_file("IN"));
    std::vector<std::string> inside;
    std::string path_shown;
    press(key::enter);  // <X.CH>
    at_next_key([&] {
        inside = cells();
        path_shown = path_line();
    });
    press(key::esc);
    std::string path = "*.ch";
    EXPECT_EQ(select_file(ctx, "File to Load", path, false), FileChoice::left);
    EXPECT_EQ(inside, expected_cells({directory_cell(".."), cell_text("inner.ch")}));
    EXPECT_EQ(path_shown.substr(0, 12), "C:\\X.CH\\*.ch");
}

// ---- 5,000 entries

class Crowded : public RobustTest {
protected:
    // 5,000 data files in C:\BIG, f1000.ch to f5999.ch.
    Crowded() {
        make_dir("big");
        for (int i = 0; i < 5000; ++i) write_file("big/f" + std::to_string(1000 + i) + ".ch", 1);
    }
};

TEST_F(Crowded, TheListingStopsAtTheTableWithoutOverrunningIt) {
    std::vector<DirEntry> table(entry_table_size + 8);
    std::vector<char> store(name_store_size + 64, '\x7E');
    int count = -1;
    scan_directory(ctx, "C:\\BIG\\*.ch", std::span<DirEntry>(table.data(), entry_table_size),
                   std::span<char>(store.data(), name_store_size), count);
    ASSERT_EQ(count, static_cast<int>(entry_table_size));
    EXPECT_EQ(table[0].name, "..");
    EXPECT_EQ(table[1].name, "f1000.ch");
    EXPECT_EQ(table[320].name, "f1319.ch");
    for (int i = 0; i < count; ++i) {
        const DirEntry& e = table[static_cast<std::size_t>(i)];
        ASSERT_GE(e.name.data(), store.data());
        ASSERT_LE(e.name.data() + e.name.size(), store.data() + name_store_size);
    }
    EXPECT_TRUE(std::all_of(store.begin() + name_store_size, store.end(), [](char c) { return c == '\x7E'; }));
    EXPECT_TRUE(std::all_of(table.begin() + entry_table_size, table.end(),
                            [](const DirEntry& e) { return e.name.empty(); }));
}

TEST_F(Crowded, TheFirstPageScrollingAndTheLastEntryAreRight) {
    std::vector<std::string> first, after_pages, at_end;
    type("C:\\BIG\\\r");
    at_next_key([&] { first = cells(); });
    for (int i = 0; i < 20; ++i) press(key::pgdn);
    at_next_key([&] { after_pages = cells(); });
    press(key::home);
    press(key::end);
    at_next_key([&] { at_end = cells(); });
    press(key::enter);
    std::string path = "*.ch";
    EXPECT_EQ(select_file(ctx, "File to Load", path, false), FileChoice::chosen);

    std::vector<std::string> expected{directory_cell("..")};
    for (int i = 0; i < 31; ++i) expected.push_back(cell_text("f" + std::to_string(1000 + i) + ".ch"));
    EXPECT_EQ(first, expected);
    // The last page ends with the last entry listed, on the last row of cells.
    EXPECT_EQ(after_pages[0], cell_text("f1291.ch"));
    EXPECT_EQ(after_pages[28], cell_text("f1319.ch"));
    EXPECT_EQ(after_pages[29], std::string(12, ' '));
    EXPECT_EQ(at_end, after_pages);
    EXPECT_EQ(path, "C:\\BIG\\f1319.ch");
}

// 5,000 names that are all too long for 8.3: the listing holds the aliases of the first
// 320 of them in host order, sorted as the selector sorts, and the last one loads.
TEST_F(RobustTest, FiveThousandLongNamesAreListedUnderTheirAliasesAndLoad) {
    make_dir("big");
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) names.push_back("longname_number_" + std::to_string(i) + ".ch");
    std::sort(names.begin(), names.end());
    for (std::size_t i = 0; i < names.size(); ++i)
        write_file("big/" + names[i], i == 319 ? data_file("L320") : std::vector<std::uint8_t>(1, 0));
    std::vector<std::string> first;
    type("C:\\BIG\\\r");
    at_next_key([&] { first = cells(); });
    press(key::end);
    press(key::enter);
    EXPECT_EQ(load_file(ctx), 0);

    std::vector<std::string> expected{directory_cell("..")};
    for (int n = 1; n <= 9; ++n) expected.push_back(cell_text("longna~" + std::to_string(n) + ".ch"));
    for (int n = 10; n <= 31; ++n) expected.push_back(cell_text("longn~" + std::to_string(n) + ".ch"));
    EXPECT_EQ(first, expected);
    EXPECT_EQ(ctx.settings.working_file_name, "long~320.ch");
    EXPECT_EQ(channel_name(0), "L320");
}

// ---- directories nobody may read

TEST_F(RobustTest, ADirectoryNobodyMayReadListsOnlyTheWayBack) {
    make_dir("locked");
    write_file("locked/inside.ch", data_file("LOCK"));
    write_file("top.ch", data_file("TOP"));
    lock("locked");
    std::vector<std::string> inside, back;
    press(key::enter);  // <LOCKED>
    at_next_key([&] { inside = cells(); });
    press(key::enter);  // <..>
    at_next_key([&] { back = cells(); });
    type("C:\\LOCKED\\INSIDE.CH\r");
    press(key::enter);  // the message
    press(key::esc);
    const Working before = working();
    {
        WithoutPermissionOverride plain_user;
        ASSERT_FALSE(std::ifstream(host("locked/inside.ch")).good()) << "the directory can still be read";
        EXPECT_EQ(load_file(ctx), 1);
    }
    EXPECT_EQ(inside, expected_cells({directory_cell("..")}));
    EXPECT_EQ(back, expected_cells({directory_cell("LOCKED"), cell_text("top.ch")}));
    EXPECT_TRUE(seen("File not found. Please check filename."));
    EXPECT_TRUE(working() == before);
}

// Run as root, the program reads such a directory as it reads any other.
TEST_F(RobustTest, TheSuperUserListsADirectoryWithoutPermissions) {
    if (!WithoutPermissionOverride::overrides_permissions()) GTEST_SKIP() << "not run with the super-user's rights";
    make_dir("locked");
    write_file("locked/inside.ch", data_file("LOCK"));
    lock("locked");
    std::vector<std::string> inside;
    press(key::enter);  // <LOCKED>
    at_next_key([&] { inside = cells(); });
    press(key::right);
    press(key::enter);
    EXPECT_EQ(load_file(ctx), 0);
    EXPECT_EQ(inside, expected_cells({directory_cell(".."), cell_text("inside.ch")}));
    EXPECT_EQ(channel_name(0), "LOCK");
}

// ---- a directory that links back to itself

TEST_F(RobustTest, ALinkLoopOfDirectoriesGoesNoDeeperThanAPathCanBe) {
    make_dir("sub");
    link("sub/loop", ".");
    write_file("sub/plan.ch", data_file("LOOP"));
    std::vector<std::string> last;
    std::string directory_shown;
    press(key::enter);  // <SUB>
    for (int i = 0; i < 40; ++i) {
        press(key::right);  // <LOOP>
        press(key::enter);
    }
    at_next_key([&] {
        last = cells();
        p.fs().current_directory(directory_shown);
    });
    press(key::right);
    press(key::right);
    press(key::enter);  // plan.ch
    EXPECT_EQ(load_file(ctx), 0);
    EXPECT_EQ(last, expected_cells({directory_cell(".."), directory_cell("LOOP"), cell_text("plan.ch")}));
    EXPECT_LE(directory_shown.size(), max_dos_directory_length);
    EXPECT_EQ(directory_shown.substr(0, 12), "C:\\SUB\\LOOP\\");
    EXPECT_EQ(channel_name(0), "LOOP");
}

}  // namespace
}  // namespace kt4::test
