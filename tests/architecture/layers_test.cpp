// The folders under src/ are layers: a file may include headers of its own folder and of
// the layers below it, never of a layer beside or above it. The order is written here and
// nowhere else; docs/architecture.md explains it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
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
constexpr std::array<Layer, 9> layer_order{{
    {"platform", 0},  // the machine behind one interface
    {"model", 0},     // records, tables, rules, codec, checks: no screen, no machine
    {"ui", 1},        // the context with the screen state, the toolkit, message boxes, help
    {"chedit", 2},    // the channel grid, its column edits, entry fields and list pickers
    {"reports", 2},   // the printed report and the hex dump lines
    {"settings", 3},  // common data, hardware environment, tone editor, hex dump screen
    {"files", 3},     // data file load and save, file selector
    {"link", 3},      // radio read and write
    {"app", 4},       // start-up, the main command loop, shutdown
}};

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

std::string first_component(std::string_view path) {
    return std::string(path.substr(0, path.find('/')));
}

// Every quoted #include that names a header in another folder than its own must name a
// lower layer; a file outside the table, or a header of a folder outside it, is reported
// too, so that a new folder is placed in the order before it is used.
std::vector<Violation> upward_includes(const std::vector<SourceFile>& files) {
    static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Violation> found;
    for (const SourceFile& file : files) {
        const std::string folder = first_component(file.path);
        const std::optional<int> own = rank_of(folder);
        std::istringstream lines(file.text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include_line)) continue;
            const std::string included = m[1];
            if (included.find('/') == std::string::npos) continue;  // beside the file itself
            const std::string target = first_component(included);
            if (target == folder) continue;
            const std::optional<int> theirs = rank_of(target);
            if (!own)
                found.push_back({file.path, number, included, "the folder " + folder + " is not in the layer order"});
            else if (!theirs)
                found.push_back({file.path, number, included, "the folder " + target + " is not in the layer order"});
            else if (*theirs >= *own)
                found.push_back({file.path, number, included,
                                 *theirs == *own ? "a layer beside " + folder : "a layer above " + folder});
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

}  // namespace
