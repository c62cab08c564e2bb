// The folders under src/ are layers: a file may include headers of its own folder and of
// the layers below it, never of a layer beside or above it. The order is written here and
// nowhere else; docs/architecture.md explains it. kt4-tool works on files, never on the
// screen, so it uses only the folders below the screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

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
    {"ui", 1},        // the context with the screen state, the toolkit, message boxes, help
    {"chedit", 2},    // the channel grid, its column edits, entry fields and list pickers
    {"reports", 2},   // the printed report and the hex dump lines
    {"settings", 3},  // common data, hardware environment, tone editor, hex dump screen
    {"files", 3},     // data file load and save, file selector
    {"link", 3},      // radio read and write
    {"app", 4},       // start-up, the main command loop, shutdown
}};

// The folders of src/ that hold screens; kt4-tool reaches none of them, not even through
// a header of another folder.
constexpr std::array<std::string_view, 5> screen_folders{"ui", "chedit", "settings", "files", "app"};

bool is_screen_folder(std::string_view folder) {
    return std::find(screen_folders.begin(), screen_folders.end(), folder) != screen_folders.end();
}

std::optional<int> rank_of(std::string_view folder) {
    for (const Layer& l : layer_order)
        if (l.folder == folder) return l.rank;
    return std::nullopt;
}

struct SourceFile {
    std::string path;  // relative to src/, such as "ui/screen.cpp"
    std::string text;
};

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

// The includes of kt4-tool's sources that reach a screen of src/, directly or through the
// headers they include (looked up in `src`; a header not there is taken as it stands).
std::vector<Violation> tool_screen_includes(const std::vector<SourceFile>& tool,
                                            const std::vector<SourceFile>& src = {}) {
    const auto text_of = [&](const std::string& path) -> const std::string* {
        for (const SourceFile& f : src)
            if (f.path == path) return &f.text;
        return nullptr;
    };
    // The screen header a src/ header leads to, or empty; `seen` stops include cycles.
    std::function<std::string(const std::string&, std::set<std::string>&)> screen_behind =
        [&](const std::string& path, std::set<std::string>& seen) -> std::string {
        if (is_screen_folder(first_component(path))) return path;
        if (!seen.insert(path).second) return {};
        const std::string* text = text_of(path);
        if (!text) return {};
        for (const Include& include : folder_includes(*text))
            if (std::string screen = screen_behind(include.path, seen); !screen.empty()) return screen;
        return {};
    };
    std::vector<Violation> found;
    for (const SourceFile& file : tool) {
        for (const Include& include : folder_includes(file.text)) {
            std::set<std::string> seen;
            const std::string screen = screen_behind(include.path, seen);
            if (screen.empty()) continue;
            const std::string folder = first_component(screen);
            found.push_back({file.path, include.line, include.path,
                             screen == include.path ? "kt4-tool uses no " + folder + "/"
                                                    : "it leads to " + screen + ", and kt4-tool uses no " + folder + "/"});
        }
    }
    return found;
}

std::vector<SourceFile> read_tree(const std::filesystem::path& root) {
    std::vector<SourceFile> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        files.push_back({std::filesystem::relative(entry.path(), root).generic_string(), text.str()});
    }
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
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
        {"chedit/grid.cpp", "#include \"reports/print_report.h\"\n#include \"ui/screen.h\"\n"},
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
    EXPECT_EQ(found[1].file, "chedit/grid.cpp");
    EXPECT_EQ(found[1].why, "a layer beside chedit");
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

TEST(LayerChecker, FindsAToolIncludeOfAScreen) {
    const std::vector<Violation> found = tool_screen_includes({
        {"csv_plan.cpp", "#include \"csv_plan.h\"\n#include \"model/tables.h\"\n#include \"settings/hardware_editor.h\"\n"},
        {"report_cmd.cpp", "#include \"reports/print_report.h\"\n#include \"ui/screen.h\"\n"},
    });
    ASSERT_EQ(found.size(), 2u) << describe(found);
    EXPECT_EQ(found[0].file, "csv_plan.cpp");
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[1].included, "ui/screen.h");
}

TEST(LayerChecker, FindsAToolIncludeThatLeadsToAScreen) {
    const std::vector<SourceFile> src = {
        {"link/transfer.h", "#include \"platform/serial_posix.h\"\n"},
        {"link/radio_link.h", "#include \"link/transfer.h\"\n#include \"ui/context.h\"\n"},
    };
    const std::vector<Violation> found = tool_screen_includes(
        {{"write_cmd.cpp", "#include \"link/transfer.h\"\n#include \"link/radio_link.h\"\n"}}, src);
    ASSERT_EQ(found.size(), 1u) << describe(found);
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].why, "it leads to ui/context.h, and kt4-tool uses no ui/");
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

TEST(Layers, TheToolIncludesNoScreen) {
    const std::vector<SourceFile> files = read_tree(std::filesystem::path(KT4_SOURCE_DIR) / "tools" / "kt4-tool");
    const std::vector<SourceFile> src = read_tree(std::filesystem::path(KT4_SOURCE_DIR) / "src");
    ASSERT_FALSE(files.empty());
    ASSERT_FALSE(src.empty());
    const std::vector<Violation> found = tool_screen_includes(files, src);
    EXPECT_TRUE(found.empty()) << describe(found);
}

}  // namespace
