// Every writer against every kind of destination: the editor's save and each kt4-tool
// output, into a new name, over a private and a group-readable file, through a link, at a
// dangling link, at a directory, into a FIFO that is read, into a terminal, and to
// standard output. Files are replaced whole with their permissions, ACLs and user
// attributes (and, for root, their owner) kept; a link stays a link; a pipe and a terminal
// get the bytes and stay what they are; a directory, a dangling link and what kt4 counts as
// read-only (a file, or the directory of a new file, without any write permission bit:
// root included) are refused with one line, and nothing is left. Permissions are at stake:
// it runs as the test user too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acl_files.h"
#include "files/data_files.h"
#include "files_helpers.h"
#include "programs.h"
#include "special_files.h"
#include "test_user.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

enum class Kind {
    new_file,
    private_file,  // 0600
    group_file,    // 0640
    acl_file,      // 0640, an ACL letting one more user write it, a user attribute
    link_to_file,
    dangling_link,
    directory,
    fifo_with_reader,
    terminal,
    read_only_file,       // 0444
    write_protected_dir,  // a new file in a directory of mode 0555
    standard_output,
};

const char* kind_name(Kind k) {
    switch (k) {
    case Kind::new_file: return "new_file";
    case Kind::private_file: return "private_file";
    case Kind::group_file: return "group_file";
    case Kind::acl_file: return "acl_file";
    case Kind::link_to_file: return "link_to_file";
    case Kind::dangling_link: return "dangling_link";
    case Kind::directory: return "directory";
    case Kind::fifo_with_reader: return "fifo_with_reader";
    case Kind::terminal: return "terminal";
    case Kind::read_only_file: return "read_only_file";
    case Kind::write_protected_dir: return "write_protected_dir";
    case Kind::standard_output: return "standard_output";
    }
    return "?";
}

bool refused(Kind k) {
    return k == Kind::dangling_link || k == Kind::directory || k == Kind::read_only_file ||
           k == Kind::write_protected_dir;
}
bool replaces_a_file(Kind k) {
    return k == Kind::private_file || k == Kind::group_file || k == Kind::acl_file || k == Kind::link_to_file;
}

constexpr const char* kept_acl = "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---";

// A writer: a kt4-tool command line with {in} (the inputs' directory) and {out} (the
// destination) in it, or the editor's save when empty.
struct Writer {
    const char* name;
    const char* command;  // the subcommand, as its errors name it
    std::string args;
};

const Writer writers[] = {
    {"editor_save", "", ""},
    {"encode", "encode", "encode {in}/v.json {out}"},
    {"defaults", "defaults", "defaults U {out}"},
    {"report", "report", "report {in}/v.ch -o {out}"},
    {"csv_export_channels", "csv-export", "csv-export {in}/v.ch -o {out}"},
    {"csv_export_settings", "csv-export", "csv-export {in}/v.ch -o {in}/channels.csv -s {out}"},
    {"csv_import", "csv-import", "csv-import {in}/c.csv -s {in}/s.csv -o {out}"},
};

struct Case {
    const Writer* writer;
    Kind kind;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.writer->name << " into " << kind_name(c.kind); }

std::vector<Case> all_cases() {
    std::vector<Case> out;
    for (const Writer& w : writers)
        for (int k = 0; k <= static_cast<int>(Kind::standard_output); ++k)
            if (!(w.command[0] == '\0' && static_cast<Kind>(k) == Kind::standard_output))  // no "-" in DOS
                out.push_back({&w, static_cast<Kind>(k)});
    return out;
}

std::string replaced(std::string text, const std::string& word, const std::string& by) {
    for (std::size_t at = 0; (at = text.find(word, at)) != std::string::npos; at += by.size())
        text.replace(at, word.size(), by);
    return text;
}

mode_t mode_of(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

constexpr uid_t other_uid = 4321;
constexpr gid_t other_gid = 4322;
const std::string old_bytes(1000, 'x');

class Destinations : public ::testing::TestWithParam<Case>, public FileScenario {
protected:
    Destinations() {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        new_file_mode_ = 0666 & ~mask;
        fs::create_directories(in_);
        fs::create_directories(out_);
        // The inputs, made by the tool itself.
        tool("defaults V " + word(in_ / "v.ch"));
        tool("csv-export " + word(in_ / "v.ch") + " -o " + word(in_ / "c.csv") + " -s " + word(in_ / "s.csv"));
        write_text(in_ / "v.json", tool("decode " + word(in_ / "v.ch")).out);
    }

    static std::string word(const fs::path& p) { return shell_quote(p.string()); }
    static void write_text(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    CommandResult tool(const std::string& args) const {
        CommandResult r = run_command({"/bin/sh", "-c", shell_quote(kt4_tool_path()) + " " + args});
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        return r;
    }
    // Run in the destination's directory, so that a file named "-" would show there.
    std::string command_for(const Writer& w, const std::string& out) const {
        return "cd " + word(out_) + " && " + shell_quote(kt4_tool_path()) + " " +
               replaced(replaced(w.args, "{in}", word(in_)), "{out}", out == "-" ? "-" : shell_quote(out));
    }

    // What the writer puts into a new file.
    std::string reference(const Writer& w) {
        if (w.command[0] == '\0') {
            const ImageBuffer image = encoding();  // the name field holds the name before the save
            return std::string(image.begin(), image.end());
        }
        const fs::path ref = p.root() / "reference";
        const CommandResult r = run_command({"/bin/sh", "-c", command_for(w, ref.string())});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string bytes = kt4::test::read_file(ref);
        fs::remove(ref);
        return bytes;
    }

    // Saves under C:\OUT\DEST.CH through the selector; the keys the case's screens want.
    void editor_save(Kind kind) {
        for (int i = 0; i < 9; ++i) press(key::backspace);  // "C:\noname.ch" back to "C:\"
        type("out\\dest.ch\r");
        // "File already exists. Overwrite?"
        if (replaces_a_file(kind) || kind == Kind::read_only_file) press(bios_key_for_char('y'));
        if (refused(kind)) {
            press(key::enter);  // the message
            press(key::esc);    // the selector, open again
        }
        save_file(ctx);
    }

    const fs::path in_ = p.root() / "in";
    const fs::path out_ = p.root() / "out";
    const fs::path dest_ = out_ / "dest.ch";
    mode_t new_file_mode_ = 0;
};

TEST_P(Destinations, GetTheBytesOrAOneLineRefusalAndKeepWhatTheyAre) {
    KT4_ALSO_AS_TEST_USER();
    const Writer& writer = *GetParam().writer;
    const Kind kind = GetParam().kind;
    const bool editor = writer.command[0] == '\0';
    const bool as_root = ::geteuid() == 0;
    if (editor) change_data();  // so that a save that did not happen shows
    const std::string expected = reference(writer);
    ASSERT_FALSE(expected.empty());

    // The destination, and what the writer is told.
    std::string out = dest_.string();
    std::unique_ptr<FifoReader> reader;
    std::unique_ptr<PseudoTerminal> terminal;
    const fs::path target = out_ / "real" / "target.ch";
    switch (kind) {
    case Kind::new_file:
        break;
    case Kind::private_file:
    case Kind::group_file:
        write_text(dest_, old_bytes);
        fs::permissions(dest_, kind == Kind::private_file ? fs::perms(0600) : fs::perms(0640));
        if (as_root) {
            ASSERT_EQ(::chown(dest_.c_str(), other_uid, other_gid), 0);
        }
        break;
    case Kind::acl_file:
        write_text(dest_, old_bytes);
        fs::permissions(dest_, fs::perms(0640));
        if (!set_acl(dest_, kept_acl)) GTEST_SKIP() << "the file system of " << dest_ << " takes no ACL";
        ASSERT_TRUE(set_attribute(dest_, "user.fleet", "north"));
        break;
    case Kind::link_to_file:
        fs::create_directories(target.parent_path());
        write_text(target, old_bytes);
        fs::permissions(target, fs::perms(0640));
        fs::create_symlink("real/target.ch", dest_);
        break;
    case Kind::dangling_link:
        fs::create_symlink("missing.ch", dest_);
        break;
    case Kind::directory:
        fs::create_directory(dest_);
        break;
    case Kind::fifo_with_reader:
        reader = std::make_unique<FifoReader>(dest_);
        break;
    case Kind::terminal:
        terminal = std::make_unique<PseudoTerminal>();
        // The editor sees only its drives: there the terminal is reached through a link.
        if (editor) fs::create_symlink(terminal->slave_path(), dest_);
        else out = terminal->slave_path();
        break;
    case Kind::read_only_file:
        write_text(dest_, old_bytes);
        fs::permissions(dest_, fs::perms(0444));
        break;
    case Kind::write_protected_dir:
        break;
    case Kind::standard_output:
        out = "-";
        break;
    }
    const std::vector<std::string> listing_before = test::names_in(out_);
    if (kind == Kind::write_protected_dir) fs::permissions(out_, fs::perms(0555));

    CommandResult r;
    if (editor) {
        editor_save(kind);
        r.status = has_unsaved_changes(ctx) ? 1 : 0;
    } else {
        r = run_command({"/bin/sh", "-c", command_for(writer, out)});
    }

    // ---- refused: one line naming the destination, and everything as it was
    if (refused(kind)) {
        EXPECT_EQ(r.status, 1) << r.err;
        if (editor) {
            EXPECT_TRUE(seen(kind == Kind::dangling_link ? "Can't write to that filename. Please enter another."
                                                         : "File or disk is write-protected!"));
        } else {
            std::string why;
            switch (kind) {
            case Kind::directory: why = out + ": is a directory"; break;
            case Kind::dangling_link: why = out + ": a symbolic link to missing.ch, which does not exist"; break;
            case Kind::read_only_file: why = out + ": read-only (no write permission bit is set)"; break;
            default: why = out_.string() + ": write-protected directory (no write permission bit is set)"; break;
            }
            // Written with the channels, the settings name the file that keeps its contents.
            const std::string also = std::string(writer.name) == "csv_export_settings"
                                         ? "; " + (in_ / "channels.csv").string() + " unchanged"
                                         : "";
            EXPECT_EQ(r.err, "kt4-tool " + std::string(writer.command) + ": " + why + also + "\n");
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(test::names_in(out_), listing_before);
        if (kind == Kind::directory) {
            EXPECT_TRUE(fs::is_empty(dest_));
        } else if (kind == Kind::dangling_link) {
            EXPECT_EQ(fs::read_symlink(dest_), "missing.ch");
        } else if (kind == Kind::read_only_file) {
            EXPECT_EQ(kt4::test::read_file(dest_), old_bytes);
            EXPECT_EQ(mode_of(dest_), 0444u);
        }
        return;
    }

    // ---- written
    EXPECT_EQ(r.status, 0) << r.err;
    if (!editor) {
        EXPECT_EQ(r.err, "");
        if (kind != Kind::standard_output) {
            EXPECT_EQ(r.out, "");
        }
    }
    switch (kind) {
    case Kind::new_file:
        EXPECT_EQ(kt4::test::read_file(dest_), expected);
        EXPECT_EQ(mode_of(dest_), new_file_mode_);
        break;
    case Kind::private_file:
    case Kind::group_file: {
        EXPECT_EQ(kt4::test::read_file(dest_), expected);
        EXPECT_EQ(mode_of(dest_), kind == Kind::private_file ? 0600u : 0640u);
        struct stat st{};
        ASSERT_EQ(::stat(dest_.c_str(), &st), 0);
        if (as_root) {
            EXPECT_EQ(st.st_uid, other_uid);
            EXPECT_EQ(st.st_gid, other_gid);
        }
        break;
    }
    case Kind::acl_file:
        EXPECT_EQ(kt4::test::read_file(dest_), expected);
        EXPECT_EQ(acl_text(dest_), kept_acl);
        EXPECT_EQ(attribute(dest_, "user.fleet"), "north");
        break;
    case Kind::link_to_file:
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dest_)));
        EXPECT_EQ(fs::read_symlink(dest_), "real/target.ch");
        EXPECT_EQ(kt4::test::read_file(target), expected);
        EXPECT_EQ(mode_of(target), 0640u);
        EXPECT_EQ(test::names_in(target.parent_path()), std::vector<std::string>{"target.ch"});
        break;
    case Kind::fifo_with_reader:
        EXPECT_EQ(reader->wait(), expected);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dest_)));
        break;
    case Kind::terminal:
        EXPECT_EQ(terminal->received(expected.size()), expected);
        EXPECT_TRUE(fs::is_character_file(terminal->slave_path()));
        break;
    case Kind::standard_output:
        EXPECT_EQ(r.out, expected);
        break;
    default:
        break;
    }
    // Nothing beside it: no temporary file, no file named "-".
    std::vector<std::string> listing_after = listing_before;
    if (kind == Kind::new_file) listing_after = {"dest.ch"};
    EXPECT_EQ(test::names_in(out_), listing_after);
}

INSTANTIATE_TEST_SUITE_P(WritersAndKinds, Destinations, ::testing::ValuesIn(all_cases()), [](const auto& info) {
    return std::string(info.param.writer->name) + "_" + kind_name(info.param.kind);
});

}  // namespace
}  // namespace kt4::test
