// The Debian package that `make deb` builds (its folder in KT4_DEB_DIR, as make test gives
// it): its name and fields, Depends against the libraries the programs really load, the
// files it holds, the programs run from the package unpacked into a root of their own, and
// lintian's verdict.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installed_kt4.h"
#include "programs.h"
#include "temp_dir.h"

namespace kt4::test {
namespace {

namespace fs = std::filesystem;

std::string one_line(const std::vector<std::string>& argv) {
    const CommandResult result = run_command(argv);
    EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.err;
    const std::vector<std::string> lines = output_lines(result.out);
    return lines.size() == 1 ? lines[0] : std::string();
}

// The package a library file came in: dpkg knows it by the name the loader found or, with
// /usr merged into /, by the file that name leads to, under /usr or not.
std::string owning_package(const std::string& library) {
    const std::string real = fs::canonical(library).string();
    for (const std::string& name : {library, real, real.rfind("/usr/", 0) == 0 ? real.substr(4) : "/usr" + real}) {
        const CommandResult owner = run_command({"dpkg", "-S", name});
        if (owner.status == 0) return owner.out.substr(0, owner.out.find(':'));
    }
    return {};
}

class Package : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("KT4_DEB_DIR");
        if (!dir || !*dir) GTEST_SKIP() << "no package to check: make test builds one (make deb) and sets KT4_DEB_DIR";
        arch_ = one_line({"dpkg", "--print-architecture"});
        deb_ = fs::path(dir) / ("kt4_" KT4_VERSION "_" + arch_ + ".deb");
        ASSERT_TRUE(fs::is_regular_file(deb_)) << deb_ << " is not there";
    }

    std::string field(const std::string& name) { return one_line({"dpkg-deb", "--field", deb_.string(), name}); }

    // The package unpacked into `root`, as dpkg would install it under /.
    void unpack(const fs::path& root) {
        const CommandResult x = run_command({"dpkg-deb", "-x", deb_.string(), root.string()});
        ASSERT_EQ(x.status, 0) << x.err;
    }

    std::string arch_;
    fs::path deb_;
};

TEST_F(Package, FieldsNameTheProjectVersionAndTheLibrariesTheProgramsLoad) {
    EXPECT_EQ(field("Package"), "kt4");
    EXPECT_EQ(field("Version"), KT4_VERSION);
    EXPECT_EQ(field("Architecture"), arch_);
    EXPECT_EQ(field("Section"), "hamradio");
    EXPECT_EQ(field("Priority"), "optional");
    EXPECT_TRUE(std::regex_match(field("Maintainer"), std::regex("[^<>]+ <[^<>@ ]+@[^<> ]+>"))) << field("Maintainer");

    // Every library the unpacked programs load belongs to a package that Depends names.
    std::set<std::string> depends;
    std::istringstream items(field("Depends"));
    for (std::string item; std::getline(items, item, ',');) {
        const std::size_t start = item.find_first_not_of(' ');
        depends.insert(item.substr(start, item.find_first_of(" (", start) - start));
    }
    TempDir root(TempDir::dos_safe_stem);
    unpack(root.path());
    std::set<std::string> loaded;
    for (const char* program : {"kt4", "kt4-tool"}) {
        const CommandResult ldd = run_command({"ldd", (root / "usr/bin" / program).string()});
        ASSERT_EQ(ldd.status, 0) << ldd.err;
        for (const std::string& line : output_lines(ldd.out)) {
            const std::size_t arrow = line.find(" => /");
            if (arrow == std::string::npos) continue;  // the vDSO and the loader itself
            const std::string library = line.substr(arrow + 4, line.find(" (", arrow) - arrow - 4);
            const std::string package = owning_package(library);
            ASSERT_NE(package, "") << "no package holds " << library;
            loaded.insert(package);
        }
    }
    ASSERT_FALSE(loaded.empty());
    for (const std::string& package : loaded) EXPECT_TRUE(depends.count(package)) << package << " is not in Depends";
}

TEST_F(Package, HoldsTheProgramsHelpManualPagesCompletionAndDocumentation) {
    // Path -> mode and owner, as dpkg-deb lists them.
    std::map<std::string, std::string> listed;
    const CommandResult contents = run_command({"dpkg-deb", "--contents", deb_.string()});
    ASSERT_EQ(contents.status, 0) << contents.err;
    for (const std::string& line : output_lines(contents.out)) {
        std::istringstream words(line);
        std::string mode, owner, size, date, time, path;
        words >> mode >> owner >> size >> date >> time >> path;
        listed[path] = mode + " " + owner;
    }
    const std::map<std::string, std::string> expected = {
        {"./usr/bin/kt4", "-rwxr-xr-x root/root"},
        {"./usr/bin/kt4-tool", "-rwxr-xr-x root/root"},
        {"./usr/share/kt4/KT4.HLP", "-rw-r--r-- root/root"},
        {"./usr/share/man/man1/kt4.1.gz", "-rw-r--r-- root/root"},
        {"./usr/share/man/man1/kt4-tool.1.gz", "-rw-r--r-- root/root"},
        {"./usr/share/bash-completion/completions/kt4-tool", "-rw-r--r-- root/root"},
        {"./usr/share/doc/kt4/copyright", "-rw-r--r-- root/root"},
        {"./usr/share/doc/kt4/changelog.gz", "-rw-r--r-- root/root"},
    };
    for (const auto& [path, mode] : expected) EXPECT_EQ(listed[path], mode) << path;
    for (const auto& [path, mode] : listed) {
        if (mode[0] == 'd') EXPECT_EQ(mode, "drwxr-xr-x root/root") << path;
        else EXPECT_TRUE(expected.count(path)) << path << " is in the package but not expected";
    }

    // The texts are this tree's, the pages and the changelog compressed; the pages and the
    // changelog's latest entry name the version the programs report.
    TempDir root(TempDir::dos_safe_stem);
    unpack(root.path());
    const fs::path source = KT4_SOURCE_DIR;
    const auto same = [&](const std::string& packaged, const std::string& path) {
        EXPECT_TRUE(packaged == read_file(source / path)) << path << " is not the package's (make deb again?)";
    };
    same(read_file(root / "usr/share/kt4/KT4.HLP"), "help/KT4.HLP");
    same(read_file(root / "usr/share/bash-completion/completions/kt4-tool"), "completion/kt4-tool.bash");
    same(read_file(root / "usr/share/doc/kt4/copyright"), "packaging/copyright");
    const auto gunzip = [](const fs::path& file) { return run_command({"gzip", "-dc", file.string()}).out; };
    const std::string changelog = gunzip(root / "usr/share/doc/kt4/changelog.gz");
    same(changelog, "packaging/changelog");
    EXPECT_EQ(changelog.substr(0, changelog.find('\n')), "kt4 (" KT4_VERSION ") unstable; urgency=medium");
    for (const char* page : {"kt4.1", "kt4-tool.1"}) {
        const std::string text = gunzip(root / "usr/share/man/man1" / (std::string(page) + ".gz"));
        same(text, std::string("docs/man/") + page);
        EXPECT_NE(text.substr(0, text.find('\n')).find("\"kt4 " KT4_VERSION "\""), std::string::npos) << page;
    }
}

TEST_F(Package, ProgramsRunFromTheUnpackedPackage) {
    TempDir root(TempDir::dos_safe_stem);
    unpack(root.path());
    const fs::path bin = root / "usr/bin";
    const CommandResult kt4_version = run_command({(bin / "kt4").string(), "--version"});
    EXPECT_EQ(kt4_version.status, 0);
    EXPECT_EQ(kt4_version.out, "kt4 " KT4_VERSION "\n");
    EXPECT_EQ(kt4_version.err, "");
    const CommandResult tool_version = run_command({(bin / "kt4-tool").string(), "--version"});
    EXPECT_EQ(tool_version.status, 0);
    EXPECT_EQ(tool_version.out, "kt4-tool " KT4_VERSION "\n");
    EXPECT_EQ(tool_version.err, "");

    const std::string plan = (root / "plan.ch").string();
    const CommandResult defaults = run_command({(bin / "kt4-tool").string(), "defaults", "U", plan});
    EXPECT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_EQ(defaults.out + defaults.err, "");
    const CommandResult check = run_command({(bin / "kt4-tool").string(), "check", plan});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out.rfind("ok: ", 0), 0u) << check.out;
    EXPECT_EQ(output_lines(check.out).size(), 1u) << check.out;
    EXPECT_EQ(check.err, "");

    // kt4 started elsewhere, its bin/ not on PATH, finds the help file of its own prefix.
    expect_kt4_finds_its_help(bin / "kt4");
}

// lintian's tags at every level, info and pedantic included, must be the ones
// docs/packaging.md lists as accepted ("- `tag`: why"); an error is never accepted.
TEST_F(Package, LintianReportsOnlyTheTagsTheDocumentationAccepts) {
    if (run_command({"lintian", "--version"}).status != 0) GTEST_SKIP() << "lintian is not installed";
    const CommandResult lintian =
        run_command({"lintian", "--info", "--pedantic", "--display-experimental", "--fail-on", "error", deb_.string()});
    EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
    std::set<std::string> accepted;
    const std::regex listed("^- `([a-z0-9-]+)`: .*");
    for (const std::string& line : output_lines(read_file(fs::path(KT4_SOURCE_DIR) / "docs/packaging.md"))) {
        std::smatch match;
        if (std::regex_match(line, match, listed)) accepted.insert(match[1]);
    }
    const std::regex tag("^([EWIPXO]): kt4[^:]*: ([a-z0-9-]+)( .*)?$");
    for (const std::string& line : output_lines(lintian.out)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, tag)) << "not a lintian tag: " << line;
        EXPECT_NE(match[1], "E") << line;
        EXPECT_TRUE(accepted.count(match[2])) << line << "\n(not among the tags docs/packaging.md accepts)";
    }
}

}  // namespace
}  // namespace kt4::test
