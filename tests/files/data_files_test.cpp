/*
 * Drives load_file() and save_file() with scripted keys and judges them by the texts shown, the
 * bytes on disk and the working data in ctx. The keys have to be queued before the call, since
 * load_file() and save_file() return only when their dialog is over; at_next_key() hooks look at
 * the screen or the directory halfway through. Ordinary cases come first, then faults injected
 * through FaultyFs, then files changed behind the editor's back. The fault and change cases are
 * tables: a row arranges one condition, and a shared test body checks that neither data nor files
 * are lost.
 */
#include "files/data_files.h"

#include "chedit/column_edit.h"
#include "files/file_selector.h"
#include "faulty_fs.h"
#include "files_fixture.h"
#include "model/image.h"
#include "platform/keymap.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace kt4::test {
namespace {

// These texts are searched for on the screen exactly as written, so a change of wording in the
// program has to be made here too.
constexpr std::string_view corrupt = "Sorry. file data appears corrupt.";
constexpr std::string_view unsaved = "Current data not yet saved. Load new data anyway?";
constexpr std::string_view overwrite = "File already exists. Overwrite?";
constexpr std::string_view write_protected = "File or disk is write-protected!";

// Common base of the plain tests and of the parameterised classes below, which add only their
// parameter type or a helper.
class DataFiles : public FilesTest {
protected:
    // Joins the screen rows first to last, both included, into one string with a line break after
    // each row, so a whole block can be compared before and after a dialog.
    std::string rows(int first, int last) const {
        std::string s;
        for (int r = first; r <= last; ++r) s += p.text(r) + "\n";
        return s;
    }
};

// ---- load

class RefusedLength : public DataFiles, public ::testing::WithParamInterface<std::size_t> {};

// The data is changed first so that the unsaved question would be due; its absence shows that the
// length is checked before it. Only Enter for the message and Escape for the selector follow the
// name, and no answer to a question is queued.
TEST_P(RefusedLength, BeforeAnyQuestionAboutUnsavedData) {
    change_data();
    write_file("short.ch", GetParam());
    type("short.ch\r");
    press(key::enter);  // the corrupt message
    // The hook takes its place in the key queue: it runs when the program asks for the key after
    // Enter, so the dump shows what stands on the screen once the message is dismissed.
    at_next_key([&] { screens.push_back(p.screen_dump()); });
    press(key::esc);    // the selector again
    const ImageBuffer before = encoding();
    EXPECT_EQ(load_file(ctx), 1);
    EXPECT_TRUE(seen(corrupt));
    EXPECT_FALSE(seen(unsaved));
    EXPECT_EQ(screens.back().find(corrupt), std::string::npos) << "back at the selector";
    EXPECT_NE(screens.back().find("File to Load"), std::string::npos);
    EXPECT_EQ(encoding(), before);
}

// One byte short of the 664 of a data file, one byte over, and an empty file: the length must
// match exactly, not merely be enough.
INSTANTIATE_TEST_SUITE_P(Lengths, RefusedLength, ::testing::Values(663u, 665u, 0u));

// Counterpart of the wrong length: here the file has the right size, so the unsaved question comes
// first and the content is refused only after the user has agreed to load.
TEST_F(DataFiles, ABadChecksumIsRefusedAfterTheQuestionAndTheDataStays) {
    change_data();
    std::vector<std::uint8_t> bytes = data_file("NEW1");
    // Flipping one bit makes the stored checksum differ from the right one whatever its value is,
    // while the length of the file stays valid.
    bytes[image_offset::radio_checksum] ^= 0x01;
    write_file("bad.ch", bytes);
    type("bad.ch\r");
    press(bios_key_for_char('y'));  // load anyway
    press(key::enter);              // the corrupt message
    press(key::esc);
    const ImageBuffer before = encoding();
    EXPECT_EQ(load_file(ctx), 1);
    EXPECT_GE(first_seen(corrupt), 0);
    EXPECT_GE(first_seen(unsaved), 0);
    // The order means something only together with the two checks above, which establish that both
    // texts did appear.
    EXPECT_LT(first_seen(unsaved), first_seen(corrupt));
    EXPECT_EQ(encoding(), before);
    EXPECT_EQ(ctx.settings.working_file_name, "noname.ch");
    EXPECT_EQ(channel_name(5), "EDIT");
}

// A declined question ends the load instead of reopening the selector. That is why no second
// Escape is queued, and script_done() confirms that the one key was read.
TEST_F(DataFiles, DecliningTheUnsavedQuestionEndsTheLoadWithNothingChanged) {
    change_data();
    write_file("good.ch", data_file("NEW1"));
    type("good.ch\r");
    press(key::esc);  // not Y
    const ImageBuffer before = encoding();
    EXPECT_EQ(load_file(ctx), 1);
    EXPECT_TRUE(seen(" Push [Y], or other key to Cancel "));
    EXPECT_EQ(encoding(), before);
    EXPECT_TRUE(p.script_done());
}

// Three names compete here: the one stored in the file (inside.ch), the one typed in capitals and
// the one on disk. The working name comes from the typed path, in lower case and without its
// directory.
TEST_F(DataFiles, AFileFromAnotherDirectorySetsTheWorkingNameFromTheChosenPath) {
    make_dir("other");
    write_file("other/radio1.ch", data_file("NEW1", "inside.ch"));
    type("C:\\OTHER\\RADIO1.CH\r");
    EXPECT_EQ(load_file(ctx), 0);
    EXPECT_EQ(ctx.settings.working_file_name, "radio1.ch");
    EXPECT_EQ(channel_name(0), "NEW1");
    EXPECT_FALSE(has_unsaved_changes(ctx)) << "a load counts as saved";
    EXPECT_FALSE(seen(unsaved)) << "nothing was unsaved";
    std::string d;
    p.fs().current_directory(d);
    EXPECT_EQ(d, "C:\\") << "a typed path does not change the directory";
}

// Unlike a typed path, walking into a directory through the list changes the current directory,
// which is therefore C:\PLANS after the load.
TEST_F(DataFiles, AFilePickedFromTheListLoads) {
    make_dir("plans");
    write_file("plans/site.ch", data_file("SITE"));
    press(key::enter);  // <PLANS>
    press(key::right);
    press(key::enter);
    EXPECT_EQ(load_file(ctx), 0);
    EXPECT_EQ(ctx.settings.working_file_name, "site.ch");
    EXPECT_EQ(channel_name(0), "SITE");
    std::string d;
    p.fs().current_directory(d);
    EXPECT_EQ(d, "C:\\PLANS");
}

// The path field is read twice, before the name is typed and after the message is dismissed. The
// pattern follows the extension that was typed: "C:\*.ch" (7 characters) becomes "C:\*.bak" (8
// characters).
TEST_F(DataFiles, AFileThatCannotBeOpenedIsNotFoundAndTheSelectorOpensOnItsExtension) {
    std::string first_path, second_path;
    at_next_key([&] { first_path = p.text(20, 26, 70); });
    type("gone.bak\r");
    press(key::enter);  // the message
    at_next_key([&] { second_path = p.text(20, 26, 70); });
    press(key::esc);
    EXPECT_EQ(load_file(ctx), 1);
    EXPECT_TRUE(seen("File not found. Please check filename."));
    EXPECT_EQ(first_path.substr(0, 7), "C:\\*.ch");
    EXPECT_EQ(second_path.substr(0, 8), "C:\\*.bak");
}

// Rows 9 to 22 are captured before the selector opens, so the comparison fails if closing it
// leaves any part of a box behind there.
TEST_F(DataFiles, CancellingTheLoadSelectorChangesNothingAndPutsTheScreenBack) {
    change_data();
    const std::string before = rows(9, 22);
    const ImageBuffer data_before = encoding();
    press(key::esc);
    EXPECT_EQ(load_file(ctx), 1);
    EXPECT_EQ(rows(9, 22), before);
    EXPECT_EQ(encoding(), data_before);
    EXPECT_EQ(ctx.settings.working_file_name, "noname.ch");
}

TEST_F(DataFiles, WithoutMemoryForTheSelectorTheLoadEnds) {
    // No keys are queued in this test: the load has to give up by itself, without waiting for one.
    p.allocations_before_failure = 1;  // the saved screen, then nothing
    EXPECT_EQ(load_file(ctx), 1);
    EXPECT_EQ(ctx.settings.working_file_name, "noname.ch");
}

// ---- save

// 146.522 MHz lies between the 5 and the 6.25 kHz grids. The editor stores both
// frequencies of a simplex channel on the step, so what is saved is what a load gives back.
TEST_F(DataFiles, AFrequencyTypedOnASimplexChannelIsSavedAsItReadsBack) {
    // The test holds only for a channel without a split, where the transmit frequency follows the
    // receive frequency; with another default split the second expectation below would be wrong.
    ASSERT_EQ(ctx.data.hardware.default_split, 0);
    type("46.522\r");
    // The key that opens the cell counts as the first digit, so '1' and the queued "46.522" give
    // 146.522 MHz. The nearest 5 kHz step is 146.520, 2 kHz away, and the nearest 6.25 kHz step is
    // 146.525, 3 kHz away, hence the 146'520'000 expected below.
    edit_rx_freq_cell(ctx, bios_key_for_char('1'));
    const ChannelRecord& typed = ctx.data.channels[0];
    EXPECT_EQ(typed.rx_freq_hz, 146'520'000);
    EXPECT_EQ(typed.tx_freq_hz, 146'520'000) << "a simplex channel stays simplex";
    // A copy, because ctx.data is altered and loaded anew before the comparison.
    const RadioData edited = ctx.data;

    press(key::enter);  // save as noname.ch
    save_file(ctx);
    const std::vector<std::uint8_t> saved = read_file("noname.ch");
    ASSERT_EQ(saved.size(), image_size);
    change_data();
    // The trailing y answers the unsaved question, which change_data() has just made due; without
    // it the load would wait for an answer.
    type("noname.ch\ry");  // and yes, drop the change
    ASSERT_EQ(load_file(ctx), 0);
    EXPECT_EQ(ctx.data.channels, edited.channels);
    // This form of std::equal takes the length from saved alone, so it depends on the size
    // assertion above.
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), encoding().begin())) << "saved again, the same bytes";
}

// The file is encoded while the working name is still the old one, and the name changes only after
// the write. The saved file therefore carries noname.ch inside although it is called radio1.ch.
TEST_F(DataFiles, SaveAsWritesThePreviousNameIntoTheFileAndThenTakesTheNewOne) {
    change_data();
    // The editor opens on C:\noname.ch: nine characters back to "C:\".
    for (int i = 0; i < 9; ++i) press(key::backspace);
    type("radio1.ch\r");
    save_file(ctx);
    const std::vector<std::uint8_t> written = read_file("radio1.ch");
    ASSERT_EQ(written.size(), image_size);
    const std::string base(written.begin() + image_offset::file_base, written.begin() + image_offset::file_base + 8);
    const std::string ext(written.begin() + image_offset::file_extension,
                          written.begin() + image_offset::file_extension + 3);
    // The lengths 8 and 3 are given because a std::string made from the literal alone would stop
    // at the first zero byte and lose the padding that fills the fixed fields.
    EXPECT_EQ(base, std::string("noname\0\0", 8));
    EXPECT_EQ(ext, std::string("ch\0", 3));
    EXPECT_EQ(ctx.settings.working_file_name, "radio1.ch");
    EXPECT_FALSE(has_unsaved_changes(ctx));
    // The next encode carries the new name.
    const ImageBuffer next = encoding();
    EXPECT_EQ(std::string(next.begin() + image_offset::file_base, next.begin() + image_offset::file_base + 6), "radio1");
    // Everything else is the working data.
    ImageBuffer expected{};
    // Encoding the same data under the old name must give the written file byte for byte, which
    // covers the checksums and all the fields not looked at singly above.
    encode_image(ctx.data, "noname.ch", false, expected, ImageForm::file);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
    // A list with the new file alone also shows that no noname.ch was created on the way.
    EXPECT_EQ(names_in(), (std::vector<std::string>{"radio1.ch"}));
}

TEST_F(DataFiles, CancellingTheSaveSelectorWritesNothing) {
    change_data();
    press(key::esc);
    save_file(ctx);
    EXPECT_TRUE(names_in().empty());
    EXPECT_TRUE(has_unsaved_changes(ctx));
    EXPECT_EQ(ctx.settings.working_file_name, "noname.ch");
}

// Declining the overwrite leads back to the path editor, not out of the save, so one more Escape
// is needed to end it.
TEST_F(DataFiles, DecliningTheOverwriteGoesBackToTheSelectorAndKeepsTheFile) {
    change_data();
    write_file("noname.ch", 664, 0x4F);
    std::string editor;
    press(key::enter);
    press(bios_key_for_char('n'));
    at_next_key([&] { editor = p.text(20, 26, 70); });
    press(key::esc);
    save_file(ctx);
    EXPECT_TRUE(seen(overwrite));
    EXPECT_TRUE(seen(" Push [Y], or other key to Continue "));
    // "C:\noname.ch" is 12 characters long; the rest of the field is not compared.
    EXPECT_EQ(editor.substr(0, 12), "C:\\noname.ch") << "the path editor opens again";
    EXPECT_EQ(read_file("noname.ch"), std::vector<std::uint8_t>(664, 0x4F));
    EXPECT_TRUE(has_unsaved_changes(ctx));
}

TEST_F(DataFiles, AcceptingTheOverwriteReplacesTheFileAndLeavesNothingElse) {
    change_data();
    write_file("noname.ch", 664, 0x4F);
    press(key::enter);
    // A capital Y here and a small y in other tests: both count as yes.
    press(bios_key_for_char('Y'));
    save_file(ctx);
    const std::vector<std::uint8_t> written = read_file("noname.ch");
    const ImageBuffer expected = encoding();
    ASSERT_EQ(written.size(), image_size);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
    EXPECT_EQ(names_in(), (std::vector<std::string>{"noname.ch"}));
    EXPECT_FALSE(has_unsaved_changes(ctx));
}

// The new data is written beside the old file under a name of its own: whatever else the
// directory holds, names an older program used for its temporary files and hidden files
// included, stays as it was.
TEST_F(DataFiles, AnOverwriteLeavesEveryOtherFileOfItsDirectoryAlone) {
    change_data();
    write_file("noname.ch", 664, 0x4F);
    std::vector<std::string> others;
    char name[16];
    for (int n = 0; n < 1000; ++n) {
        std::snprintf(name, sizeof name, "KT4S%04d.TMP", n);
        others.push_back(name);
    }
    // Names close to the target, hidden ones included, which a carelessly chosen temporary name
    // could hit. Their three bytes are compared afterwards, so overwriting one of them is noticed
    // as well as removing it.
    others.insert(others.end(), {".noname.ch", ".noname.ch.kt4-", ".noname.ch.kt4-aaaaaa", "noname.ch.tmp"});
    for (const auto& other : others) write_file(other, 3, 0x21);
    press(key::enter);
    press(bios_key_for_char('Y'));
    save_file(ctx);
    const std::vector<std::uint8_t> written = read_file("noname.ch");
    const ImageBuffer expected = encoding();
    ASSERT_EQ(written.size(), image_size);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
    for (const auto& other : others) EXPECT_EQ(read_file(other), std::vector<std::uint8_t>(3, 0x21)) << other;
    others.push_back("noname.ch");
    // names_in() is compared as a whole list, so the expected names have to be in sorted order,
    // with the saved file among them.
    std::sort(others.begin(), others.end());
    EXPECT_EQ(names_in(), others);
    EXPECT_FALSE(has_unsaved_changes(ctx));
}

// Renaming a new file over an old one needs write permission on the directory only, so on POSIX
// the rename alone would replace a read-only file. The refusal therefore has to come from the mode
// of the target itself.
TEST_F(DataFiles, AReadOnlyTargetIsWriteProtectedAndStaysWhole) {
    change_data();
    write_file("noname.ch", 664, 0x4F);
    chmod("noname.ch", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    press(key::enter);
    press(bios_key_for_char('y'));
    press(key::enter);  // the message
    press(key::esc);    // the editor again
    save_file(ctx);
    EXPECT_TRUE(seen(write_protected));
    EXPECT_EQ(read_file("noname.ch"), std::vector<std::uint8_t>(664, 0x4F));
    EXPECT_EQ(names_in(), (std::vector<std::string>{"noname.ch"}));
    EXPECT_TRUE(has_unsaved_changes(ctx));
}

TEST_F(DataFiles, AReadOnlyDirectoryIsWriteProtectedAndTheOldFileStaysWhole) {
    change_data();
    make_dir("locked");
    write_file("locked/noname.ch", 664, 0x4F);
    // Read and execute let the program list and enter the directory but not create, rename or
    // remove entries in it. The old file's own mode is left alone, so it is the directory that
    // stops the save.
    chmod("locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ASSERT_EQ(p.fs().change_directory("C:\\LOCKED"), DosError::none);
    press(key::enter);
    press(bios_key_for_char('y'));
    press(key::enter);
    press(key::esc);
    save_file(ctx);
    EXPECT_TRUE(seen(write_protected));
    EXPECT_EQ(read_file("locked/noname.ch"), std::vector<std::uint8_t>(664, 0x4F));
    EXPECT_EQ(names_in("locked"), (std::vector<std::string>{"noname.ch"}));
}

// With no file of that name there is no overwrite question: the first Enter accepts the name and
// the second dismisses the message.
TEST_F(DataFiles, ANewFileInAReadOnlyDirectoryIsWriteProtected) {
    make_dir("locked");
    chmod("locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ASSERT_EQ(p.fs().change_directory("C:\\LOCKED"), DosError::none);
    press(key::enter);
    press(key::enter);
    press(key::esc);
    save_file(ctx);
    EXPECT_TRUE(seen(write_protected));
    EXPECT_FALSE(seen(overwrite));
    EXPECT_TRUE(names_in("locked").empty());
}

// A missing directory gets the request for another name, not the write-protect message, because
// choosing a different path is what helps here.
TEST_F(DataFiles, ANameTheDiskCannotHoldCannotBeWritten) {
    // A directory part that does not exist: nothing can be created there.
    type("C:\\NOWHERE\\X.CH\r");
    press(key::enter);
    press(key::esc);
    save_file(ctx);
    EXPECT_TRUE(seen("Can't write to that filename. Please enter another."));
    EXPECT_TRUE(names_in().empty());
}

// ---- faults on the way to the disk

struct SaveFault {
    // Also used as the suffix of the test's name, where GoogleTest accepts only letters, digits
    // and underscores.
    const char* what;
    // Sets the fault on the FaultyFs that the test has already installed, so that preparing the
    // files beforehand is not affected.
    std::function<void(FaultyFs&)> arrange;
    std::string_view message;
};

// Faults at the successive steps of a save: create, write, close and rename. The limits of 100 and
// 300 bytes lie below the 664 of a file, so the write breaks off in the middle. Refused access
// gives the write-protect message at create and at rename, other errors there ask for another
// name, and errors in between count as write errors.
std::vector<SaveFault> save_faults() {
    return {
        {"write_fails_part_way", [](FaultyFs& f) { f.write_fails_after = 100; }, "Sorry. Error writing file."},
        {"disk_fills_up", [](FaultyFs& f) { f.disk_full_after = 300; }, "Sorry. Error writing file."},
        {"close_fails", [](FaultyFs& f) { f.close_fails = true; }, "Sorry. Error writing file."},
        {"create_denied", [](FaultyFs& f) { f.open_write_error = DosError::access_denied; }, write_protected},
        {"create_on_a_full_disk", [](FaultyFs& f) { f.open_write_error = DosError::disk_full; },
         "Can't write to that filename. Please enter another."},
        {"replace_denied", [](FaultyFs& f) { f.rename_error = DosError::access_denied; }, write_protected},
        {"replace_fails", [](FaultyFs& f) { f.rename_error = DosError::general_failure; },
         "Can't write to that filename. Please enter another."},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SaveFault& f, std::ostream* os) { *os << f.what; }

class FailedOverwrite : public DataFiles, public ::testing::WithParamInterface<SaveFault> {};

// The new content must not touch the old file until it is complete, so whichever step fails, the
// old 664 bytes are still there and the data still counts as unsaved.
TEST_P(FailedOverwrite, KeepsTheOldFileWholeAndLeavesNoTemporaryFile) {
    change_data();
    write_file("noname.ch", 664, 0x4F);
    FaultyFs& faults = install_faulty_fs(p);
    GetParam().arrange(faults);
    std::vector<std::string> during;
    std::vector<std::uint8_t> old_during;
    press(key::enter);
    press(bios_key_for_char('y'));
    // Looks at the directory while the message is waiting for its key: the temporary file must be
    // gone by then, not just by the time the save returns.
    at_next_key([&] {
        during = names_in();
        old_during = read_file("noname.ch");
    });
    press(key::enter);  // the message
    press(key::esc);    // the selector again
    save_file(ctx);
    EXPECT_TRUE(seen(GetParam().message));
    EXPECT_EQ(during, (std::vector<std::string>{"noname.ch"})) << "while the message shows";
    EXPECT_EQ(old_during, std::vector<std::uint8_t>(664, 0x4F));
    EXPECT_EQ(names_in(), (std::vector<std::string>{"noname.ch"}));
    EXPECT_EQ(read_file("noname.ch"), std::vector<std::uint8_t>(664, 0x4F));
    EXPECT_TRUE(has_unsaved_changes(ctx));
    EXPECT_EQ(ctx.settings.working_file_name, "noname.ch");
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedOverwrite, ::testing::ValuesIn(save_faults()),
                         [](const auto& info) { return std::string(info.param.what); });

// A file that may be written but not read is still an existing file: the question comes,
// and a failed write leaves it as it was.
TEST_F(DataFiles, AnUnreadableFileIsAskedAboutAndKeptWhenTheWriteFails) {
    change_data();
    write_file("noname.ch", 664, 0x4F);
    FaultyFs& faults = install_faulty_fs(p);
    // Reading is refused here, so whether the file exists cannot be decided by whether it can be
    // opened for reading; a save that did so would skip the overwrite question.
    faults.open_read_error = DosError::access_denied;
    faults.write_fails_after = 100;
    press(key::enter);
    press(bios_key_for_char('y'));
    press(key::enter);  // the message
    press(key::esc);    // the selector again
    save_file(ctx);
    EXPECT_TRUE(seen(overwrite));
    EXPECT_TRUE(seen("Sorry. Error writing file."));
    EXPECT_EQ(names_in(), (std::vector<std::string>{"noname.ch"}));
    EXPECT_EQ(read_file("noname.ch"), std::vector<std::uint8_t>(664, 0x4F));
}

class FailedNewFile : public DataFiles, public ::testing::WithParamInterface<SaveFault> {};

// Same faults with no old file: no answer to an overwrite question is queued, and the directory
// must end up empty, without a partial file under either the temporary or the final name.
TEST_P(FailedNewFile, LeavesNothingBehind) {
    change_data();
    FaultyFs& faults = install_faulty_fs(p);
    GetParam().arrange(faults);
    press(key::enter);
    press(key::enter);  // the message
    press(key::esc);
    save_file(ctx);
    EXPECT_TRUE(seen(GetParam().message));
    EXPECT_FALSE(seen(overwrite));
    EXPECT_TRUE(names_in().empty());
    EXPECT_TRUE(has_unsaved_changes(ctx));
}

// A new file too is written under a name of its own and only then given its name.
INSTANTIATE_TEST_SUITE_P(Faults, FailedNewFile, ::testing::ValuesIn(save_faults()),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DataFiles, AfterAFailedSaveTheNextTryCanSucceed) {
    change_data();
    write_file("noname.ch", 664, 0x4F);
    FaultyFs& faults = install_faulty_fs(p);
    faults.write_fails_after = 100;
    press(key::enter);
    press(bios_key_for_char('y'));
    // Lifts the fault while the message is waiting for its key, after the first try has failed and
    // before the second begins.
    at_next_key([&] { faults.write_fails_after.reset(); });
    press(key::enter);  // the message; the fault is gone
    press(key::enter);  // the editor again
    press(bios_key_for_char('y'));
    save_file(ctx);
    const std::vector<std::uint8_t> written = read_file("noname.ch");
    const ImageBuffer expected = encoding();
    ASSERT_EQ(written.size(), image_size);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
    EXPECT_EQ(names_in(), (std::vector<std::string>{"noname.ch"}));
    // One open for writing per try: the failed attempt is not repeated silently, and nothing else
    // is opened for writing along the way.
    EXPECT_EQ(faults.opens_for_writing, 2);
    EXPECT_FALSE(has_unsaved_changes(ctx));
}

struct LoadFault {
    const char* what;
    std::function<void(FaultyFs&)> arrange;
    std::string_view message;
    // Compared with the count in FaultyFs, so a handle left open on an error path fails the test;
    // it is 0 where the open itself is refused.
    int closes;  // files opened, and so closed again
};

void PrintTo(const LoadFault& f, std::ostream* os) { *os << f.what; }

class FailedLoad : public DataFiles, public ::testing::WithParamInterface<LoadFault> {};

// The data is unsaved, so the question would be due; its absence shows that the file is read in
// full before the user is asked to give anything up.
TEST_P(FailedLoad, IsReportedBeforeAnyQuestionAndChangesNothing) {
    change_data();
    write_file("good.ch", data_file("NEW1"));
    FaultyFs& faults = install_faulty_fs(p);
    GetParam().arrange(faults);
    type("good.ch\r");
    press(key::enter);
    press(key::esc);
    const ImageBuffer before = encoding();
    EXPECT_EQ(load_file(ctx), 1);
    EXPECT_TRUE(seen(GetParam().message));
    EXPECT_FALSE(seen(unsaved));
    EXPECT_EQ(encoding(), before);
    EXPECT_EQ(faults.closes, GetParam().closes) << "every file opened is closed";
}

// Both read faults strike after 300 of 664 bytes. A file that ends early and a read that fails
// give the same message about corrupt data, while a refused open is reported like a missing file.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailedLoad,
    ::testing::Values(LoadFault{"ends_early", [](FaultyFs& f) { f.read_ends_after = 300; }, corrupt, 1},
                      LoadFault{"read_fails", [](FaultyFs& f) { f.read_fails_after = 300; }, corrupt, 1},
                      LoadFault{"cannot_open", [](FaultyFs& f) { f.open_read_error = DosError::access_denied; },
                                "File not found. Please check filename.", 0}),
    [](const auto& info) { return std::string(info.param.what); });


// ---- a save over a file another program changed since it was loaded or saved

constexpr std::string_view changed_elsewhere = "File was changed by another program since loaded. Overwrite?";

// How another program changed plan.ch after the editor loaded it, and the folder whose
// link named plan.ch the save then goes through (plan.ch itself when none).
struct OtherChange {
    const char* what;
    // Works on the host's path with the standard library, past the editor's own file layer, as a
    // separate program would.
    void (*apply)(const std::filesystem::path& file);
    const char* through = nullptr;
};

void PrintTo(const OtherChange& c, std::ostream* os) { *os << c.what; }

// Another editor's save: a new file put in the old one's place.
void replaced_by_a_new_file(const std::filesystem::path& file) {
    // Beside the old file, so that the rename stays within one file system and replaces the name
    // in a single step.
    const std::filesystem::path fresh = file.string() + ".new";
    // The stream is a temporary and is closed at the end of this statement, so the content is
    // complete before the rename.
    std::ofstream(fresh, std::ios::binary) << std::string(664, 'O');
    std::filesystem::rename(fresh, file);
}
// Rewritten in place, to the same length, its time moved on.
void rewritten_in_place(const std::filesystem::path& file) {
    // Opening for both reading and writing does not truncate: the file keeps its identity and its
    // length of 664 bytes, and only content and time tell the change.
    std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << std::string(664, 'O');
    // The first entry, the access time, is left alone. The second puts the modification time 60
    // seconds ahead, so that it differs from the loaded one even if load and change fall within
    // the same second.
    const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), later, 0);
}
// Cut short, within the same second.
void shortened(const std::filesystem::path& file) { std::filesystem::resize_file(file, 100); }
// Replaced, and a link to it in the folder via (the save goes through the link).
void replaced_and_linked(const std::filesystem::path& file) {
    replaced_by_a_new_file(file);
    std::filesystem::create_directory(file.parent_path() / "via");
    // A relative link target is resolved from the link's own folder, so via/plan.ch pointing to
    // ../plan.ch reaches the changed file.
    std::filesystem::create_symlink(std::filesystem::path("..") / file.filename(),
                                    file.parent_path() / "via" / file.filename());
}

class ChangedElsewhere : public DataFiles, public ::testing::WithParamInterface<OtherChange> {
protected:
    // Loads plan.ch, lets the other program change it, changes the data, and saves over it.
    void save_after_the_other_change(char answer) {
        write_file("plan.ch", data_file("MINE"));
        type("plan.ch\r");
        ASSERT_EQ(load_file(ctx), 0);
        // Has to come after the load, which is the state the editor compares with, and before the
        // save. The result is read back at once, as the content that a refused save must preserve.
        GetParam().apply(host("plan.ch"));
        other_ = read_file("plan.ch");
        change_data();
        if (const char* folder = GetParam().through) {
            // The seven characters of "plan.ch" are deleted and the path through the link folder
            // is typed instead. No Enter is typed here, because the next press serves both ways.
            for (int k = 0; k < 7; ++k) press(key::backspace);  // "C:\plan.ch" back to "C:\"
            type(std::string(folder) + "\\plan.ch");
        }
        press(key::enter);                     // the selector's name
        press(bios_key_for_char('y'));         // "File already exists. Overwrite?"
        press(bios_key_for_char(answer));      // the question about the other change
        // Only a refusal reopens the selector; after a yes the save is finished and no key is left
        // to read.
        if (answer != 'y') press(key::esc);    // the selector, open again
        save_file(ctx);
    }
    std::vector<std::uint8_t> other_;
};

// The user has already agreed to the ordinary overwrite, so this second question is all that
// protects the other program's change.
TEST_P(ChangedElsewhere, IsAskedAboutAndKeptUnlessTheUserSaysYes) {
    save_after_the_other_change('n');
    EXPECT_TRUE(seen(changed_elsewhere));
    EXPECT_TRUE(seen(" Push [Y], or other key to Cancel "));
    EXPECT_EQ(read_file("plan.ch"), other_) << "the other program's change stays";
    EXPECT_TRUE(has_unsaved_changes(ctx));
    std::vector<std::string> names{"plan.ch"};
    if (const char* folder = GetParam().through) names.push_back(folder);
    // The list is already in sorted order, "plan.ch" before "via", and shows that the refused save
    // left no temporary file.
    EXPECT_EQ(names_in(), names);
}

TEST_P(ChangedElsewhere, YesOverwritesIt) {
    save_after_the_other_change('y');
    EXPECT_TRUE(seen(changed_elsewhere));
    // Read under its own name even when the save went through the link: the data has to arrive in
    // the file behind the link, not in a new file that takes the link's place.
    const std::vector<std::uint8_t> written = read_file("plan.ch");
    const ImageBuffer expected = encoding();
    ASSERT_EQ(written.size(), image_size);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
    EXPECT_FALSE(has_unsaved_changes(ctx));
}

INSTANTIATE_TEST_SUITE_P(Ways, ChangedElsewhere,
                         ::testing::Values(OtherChange{"replaced_by_a_new_file", replaced_by_a_new_file},
                                           OtherChange{"rewritten_in_place", rewritten_in_place},
                                           OtherChange{"shortened", shortened},
                                           OtherChange{"replaced_then_saved_through_a_link",
                                                       replaced_and_linked, "via"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The editor's own saves, and a file that is gone or never was the loaded one, ask nothing more.
TEST_F(DataFiles, OnlyAnotherProgramsChangeIsAskedAbout) {
    write_file("plan.ch", data_file("MINE"));
    type("plan.ch\r");
    ASSERT_EQ(load_file(ctx), 0);
    // The second round is the telling one: the first save has itself changed the file, so the
    // editor must take its own result as the new state to compare with, or it would ask about its
    // own work.
    for (int save = 0; save < 2; ++save) {  // over the loaded file, then over its own save
        change_data();
        // 'A' in the first round and 'B' in the second, so that there is something new to save
        // each time even if change_data() only repeats its edit.
        ctx.data.channels[6].name[0] = static_cast<char>('A' + save);
        press(key::enter);
        press(bios_key_for_char('y'));
        save_file(ctx);
        EXPECT_FALSE(has_unsaved_changes(ctx));
    }
    // Removed by the other program: nothing of it to lose.
    std::filesystem::remove(host("plan.ch"));
    change_data();
    ctx.data.channels[6].name[0] = 'Z';
    // Enter alone: the file is gone, so neither the overwrite question nor the one about another
    // program is due.
    press(key::enter);
    save_file(ctx);
    // Another file, changed at will, is not the one loaded.
    write_file("other.ch", 664, 0x4F);
    for (int k = 0; k < 7; ++k) press(key::backspace);  // "C:\plan.ch" back to "C:\"
    type("other.ch\r");
    // Answers the ordinary overwrite question only; a further question would find no key queued
    // for it.
    press(bios_key_for_char('y'));
    save_file(ctx);
    // Covers all four saves of this test together, since seen() is asked only once, at the end.
    EXPECT_FALSE(seen(changed_elsewhere));
    EXPECT_EQ(read_file("other.ch").size(), image_size);
    EXPECT_FALSE(has_unsaved_changes(ctx));
}

}  // namespace
}  // namespace kt4::test
