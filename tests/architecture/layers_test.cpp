// The folders under src/ are layers: a file may include headers of its own folder and of
// the layers below it, never of a layer beside or above it. The order is written here and
// nowhere else; docs/architecture.md explains it. kt4-tool works on files, never on the
// screen: it links only the folders without screens, which none of their files, sources or
// headers, may leave, and its binary holds no function of the screens.
#include <cxxabi.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "source_tree.h"

namespace {

using kt4::test::read_tree;
using kt4::test::SourceFile;  // its path relative to src/ or the tool's folder

struct Layer {
    std::string_view folder;
    int rank;
};

// Lowest first. Folders of one rank are peers and do not include each other.
constexpr std::array<Layer, 11> layer_order{{
    {"platform", 0},  // the machine behind one interface
    {"model", 0},     // records, tables, rules, codec, checks: no screen, no machine
    {"transfer", 1},  // the byte loops of a radio transfer, a line on a device, the log's lines
    {"formats", 1},   // JSON, CSV, CHIRP, differences: the documents kt4-tool reads and writes
    {"reports", 1},   // the printed report's pages and the hex dump lines, as text
    {"ui", 1},        // the context with the screen state, the toolkit, message boxes, help
    {"chedit", 2},    // the channel grid, its column edits, entry fields and list pickers
    {"settings", 3},  // common data, hardware environment, tone editor, hex dump screen
    {"files", 3},     // data file load and save, file selector
    {"link", 3},      // radio read and write
    {"app", 4},       // start-up, the main command loop, shutdown, the print job
}};

// What kt4-tool links (the libraries kt4core and kt4formats): the folders without screens.
// The terminal backend in platform/terminal is the editor's (kt4term); the browser backend in
// platform/web is built by Emscripten alone, for the page.
constexpr std::array<std::string_view, 5> core_folders{"platform", "model", "reports", "transfer", "formats"};
constexpr std::string_view terminal_backend = "platform/terminal/";
constexpr std::string_view browser_backend = "platform/web/";

std::optional<int> rank_of(std::string_view folder) {
    for (const Layer& l : layer_order)
        if (l.folder == folder) return l.rank;
    return std::nullopt;
}

struct Violation {
    std::string file;
    int line = 0;
    std::string included;
    std::string why;
};

struct Include {
    int line;
    std::string path;  // as written between the quotes
};

// The quoted #include lines of a file that name a header in some folder; a header named
// without a folder stands beside the file.
std::vector<Include> folder_includes(const std::string& text) {
    static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> found;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch m;
        if (std::regex_search(line, m, include_line) && m[1].str().find('/') != std::string::npos)
            found.push_back({number, m[1]});
    }
    return found;
}

std::string first_component(std::string_view path) {
    return std::string(path.substr(0, path.find('/')));
}

// Every quoted #include that names a header in another folder than its own must name a
// lower layer; a file outside the table, or a header of a folder outside it, is reported
// too, so that a new folder is placed in the order before it is used.
std::vector<Violation> upward_includes(const std::vector<SourceFile>& files) {
    std::vector<Violation> found;
    for (const SourceFile& file : files) {
        const std::string folder = first_component(file.path);
        const std::optional<int> own = rank_of(folder);
        for (const Include& include : folder_includes(file.text)) {
            const std::string target = first_component(include.path);
            if (target == folder) continue;
            const std::optional<int> theirs = rank_of(target);
            std::string why;
            if (!own)
                why = "the folder " + folder + " is not in the layer order";
            else if (!theirs)
                why = "the folder " + target + " is not in the layer order";
            else if (*theirs >= *own)
                why = *theirs == *own ? "a layer beside " + folder : "a layer above " + folder;
            if (!why.empty()) found.push_back({file.path, include.line, include.path, why});
        }
    }
    return found;
}

bool in_core(std::string_view path) {
    const std::string folder = first_component(path);
    return std::find(core_folders.begin(), core_folders.end(), folder) != core_folders.end() &&
           !path.starts_with(terminal_backend) && !path.starts_with(browser_backend);
}

// The includes that take kt4-tool beyond what it links: a tool file's include of a header
// that is neither the tool's own nor of the core, and an include of a header outside the
// core by any file of it, source or header (a source that reaches a screen puts the
// screen into the tool as surely as a header does).
std::vector<Violation> beyond_the_core(const std::vector<SourceFile>& tool, const std::vector<SourceFile>& src) {
    const auto tool_header = [&](const std::string& path) {
        return std::any_of(tool.begin(), tool.end(), [&](const SourceFile& f) { return f.path == path; });
    };
    const auto where = [](const std::string& path) {
        return path.starts_with(terminal_backend) ? std::string(terminal_backend) : first_component(path) + "/";
    };
    std::vector<Violation> found;
    for (const SourceFile& file : tool)
        for (const Include& include : folder_includes(file.text))
            if (!tool_header(include.path) && !in_core(include.path))
                found.push_back({"kt4-tool/" + file.path, include.line, include.path,
                                 "kt4-tool links no " + where(include.path)});
    for (const SourceFile& file : src) {
        if (!in_core(file.path)) continue;
        for (const Include& include : folder_includes(file.text))
            if (!in_core(include.path))
                found.push_back({file.path, include.line, include.path,
                                 "kt4-tool links this file, and no " + where(include.path)});
    }
    return found;
}

// The names an ELF file's symbol table defines, demangled; empty when it has no table.
std::vector<std::string> defined_symbols(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto fits = [&](std::uint64_t offset, std::uint64_t size) {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    };
    Elf64_Ehdr header{};
    if (!fits(0, sizeof header)) return {};
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return {};
    const auto section = [&](std::size_t index) {
        Elf64_Shdr sh{};
        const std::uint64_t at = header.e_shoff + index * std::uint64_t{header.e_shentsize};
        if (index < header.e_shnum && header.e_shentsize >= sizeof sh && fits(at, sizeof sh))
            std::memcpy(&sh, bytes.data() + at, sizeof sh);
        return sh;
    };
    std::vector<std::string> names;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_SYMTAB || symbols.sh_entsize < sizeof(Elf64_Sym) ||
            !fits(symbols.sh_offset, symbols.sh_size))
            continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        if (!fits(strings.sh_offset, strings.sh_size)) continue;
        const std::string_view table(bytes.data() + strings.sh_offset, strings.sh_size);
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += symbols.sh_entsize) {
            Elf64_Sym symbol{};
            std::memcpy(&symbol, bytes.data() + symbols.sh_offset + at, sizeof symbol);
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= table.size()) continue;
            const std::string name(table.substr(symbol.st_name, table.find('\0', symbol.st_name) - symbol.st_name));
            int status = 0;
            char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
            names.push_back(status == 0 && plain ? plain : name);
            std::free(plain);
        }
    }
    return names;
}

// Every screen takes the context: a function of the screens is one whose name mentions it.
std::vector<std::string> screen_symbols(const std::vector<std::string>& symbols) {
    std::vector<std::string> found;
    std::copy_if(symbols.begin(), symbols.end(), std::back_inserter(found),
                 [](const std::string& name) { return name.find("kt4::AppContext") != std::string::npos; });
    return found;
}

std::string describe(const std::vector<Violation>& violations) {
    std::string text;
    for (const Violation& v : violations)
        text += v.file + ":" + std::to_string(v.line) + ": includes " + v.included + ", " + v.why + "\n";
    return text;
}

TEST(LayerChecker, FindsIncludesThatRunUpOrSideways) {
    const std::vector<SourceFile> files{
        {"model/records.h", "#pragma once\n#include <array>\n#include \"model/tables.h\"\n"},
        {"model/bad.cpp", "#include \"model/records.h\"\n#include \"ui/screen.h\"\n"},
        {"settings/tone_editor.cpp", "#include \"files/data_files.h\"\n#include \"ui/screen.h\"\n"},
        {"app/main.cpp", "  #  include \"settings/common_editor.h\"\n#include \"platform/platform.h\"\n"},
        {"ui/screen.cpp", "// #include \"app/main_loop.h\" in a comment is no include\n#include <cstdio>\n"},
        {"ui/help.cpp", "#include \"local.h\"\n#include \"app/program.h\"\n"},
    };
    const std::vector<Violation> found = upward_includes(files);
    ASSERT_EQ(found.size(), 3u) << describe(found);
    EXPECT_EQ(found[0].file, "model/bad.cpp");
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].included, "ui/screen.h");
    EXPECT_EQ(found[0].why, "a layer above model");
    EXPECT_EQ(found[1].file, "settings/tone_editor.cpp");
    EXPECT_EQ(found[1].why, "a layer beside settings");
    EXPECT_EQ(found[2].file, "ui/help.cpp");
    EXPECT_EQ(found[2].line, 2);
}

TEST(LayerChecker, AFolderOutsideTheOrderIsReported) {
    const std::vector<Violation> found = upward_includes({
        {"gadgets/thing.cpp", "#include \"model/records.h\"\n"},
        {"ui/screen.h", "#include \"gadgets/thing.h\"\n"},
    });
    ASSERT_EQ(found.size(), 2u) << describe(found);
    EXPECT_EQ(found[0].why, "the folder gadgets is not in the layer order");
    EXPECT_EQ(found[1].why, "the folder gadgets is not in the layer order");
}

TEST(LayerChecker, FindsWhatTakesTheToolBeyondTheCore) {
    const std::vector<SourceFile> tool = {
        {"commands/csv_cmd.cpp", "#include \"radio/operator_io.h\"\n#include \"formats/csv_plan.h\"\n"
                                 "#include \"settings/hardware_editor.h\"\n#include \"link/radio_link.h\"\n"},
        {"radio/operator_io.h", "#include \"transfer/transfer.h\"\n#include \"platform/terminal/terminfo.h\"\n"},
    };
    const std::vector<SourceFile> src = {
        {"reports/print_report.h", "#include \"model/records.h\"\n"},
        {"reports/print_report.cpp", "#include \"reports/print_report.h\"\n#include \"ui/screen.h\"\n"},
        {"link/radio_link.cpp", "#include \"ui/screen.h\"\n"},  // the editor's own: allowed
    };
    const std::vector<Violation> found = beyond_the_core(tool, src);
    ASSERT_EQ(found.size(), 4u) << describe(found);
    EXPECT_EQ(found[0].file, "kt4-tool/commands/csv_cmd.cpp");
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[0].why, "kt4-tool links no settings/");
    // A header that would lead on to a screen is refused where the tool names it.
    EXPECT_EQ(found[1].line, 4);
    EXPECT_EQ(found[1].why, "kt4-tool links no link/");
    EXPECT_EQ(found[2].why, "kt4-tool links no platform/terminal/");
    EXPECT_EQ(found[3].file, "reports/print_report.cpp");
    EXPECT_EQ(found[3].line, 2);
    EXPECT_EQ(found[3].why, "kt4-tool links this file, and no ui/");
}

TEST(Layers, NoFileUnderSrcIncludesOneFromAHigherLayer) {
    const std::vector<SourceFile> files = read_tree(std::filesystem::path(KT4_SOURCE_DIR) / "src");
    // The scan must have seen the tree, or passing would mean nothing.
    const auto seen = [&](std::string_view path) {
        return std::any_of(files.begin(), files.end(), [&](const SourceFile& f) { return f.path == path; });
    };
    ASSERT_TRUE(seen("ui/context.h"));
    ASSERT_TRUE(seen("app/main_loop.cpp"));
    ASSERT_TRUE(seen("platform/terminal/terminal_platform.cpp"));
    const std::vector<Violation> found = upward_includes(files);
    EXPECT_TRUE(found.empty()) << describe(found);
}

TEST(Layers, TheToolAndWhatItLinksIncludeNothingBeyondTheCore) {
    const std::vector<SourceFile> tool = read_tree(std::filesystem::path(KT4_SOURCE_DIR) / "tools" / "kt4-tool");
    const std::vector<SourceFile> src = read_tree(std::filesystem::path(KT4_SOURCE_DIR) / "src");
    ASSERT_FALSE(tool.empty());
    ASSERT_FALSE(src.empty());
    const std::vector<Violation> found = beyond_the_core(tool, src);
    EXPECT_TRUE(found.empty()) << describe(found);
}

TEST(Layers, TheToolsBinaryHoldsNoFunctionOfTheScreens) {
    // The editor's binary shows that the symbols are read and the screens are found.
    const std::vector<std::string> editor = defined_symbols(KT4_PROGRAM);
    ASSERT_FALSE(screen_symbols(editor).empty()) << editor.size() << " symbols in " << KT4_PROGRAM;
    const std::vector<std::string> tool = defined_symbols(KT4_TOOL);
    ASSERT_GT(tool.size(), 1000u) << KT4_TOOL << " has no symbol table";
    const std::vector<std::string> screens = screen_symbols(tool);
    EXPECT_TRUE(screens.empty()) << screens.size() << " functions of the screens, the first " << screens.front();
}

}  // namespace
