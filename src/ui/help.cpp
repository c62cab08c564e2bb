/*
 * Finds the help file, indexes where its topics and pages start, and shows one topic in a paged
 * window. show_help opens the window, loads the index if it is still empty, reads the file into
 * memory and hands it to HelpViewer, which draws a page and waits for a key by turns. The index
 * and the viewer both work on text from open_help_file, so a recorded start is a position in that
 * converted text, not in the file on disk. load_help_index and read_page also have to agree on
 * what ends a page, since going back relies on the recorded starts.
 */
#include "ui/help.h"

#include <cstdio>
#include <optional>

#include "ui/screen.h"

namespace kt4 {

namespace {

constexpr std::string_view not_found_text =
    "<KT4.HLP> Not Found!\r\n\r\nPlease copy the file <KT4.HLP>\r\nto the current directory or path.\r\n";
constexpr std::string_view no_topic_text = "Sorry. no Help Info available for this function.\r\n";

// The index reads the file in pieces of at most 127 characters, so a longer line
// counts as more than one line there.
constexpr std::size_t index_piece = 127;

bool is_page_line(std::string_view line) { return line == ":page"; }
bool is_topic_line(std::string_view line) { return !line.empty() && line[0] == ':' && !is_page_line(line); }

const HelpTopicEntry* find_topic(const AppContext& ctx, std::string_view topic) {
    for (std::size_t i = 0; i < ctx.help.topics.size() && i < help_index_topics; ++i)
        if (ctx.help.topics[i].key == topic) return &ctx.help.topics[i];
    return nullptr;
}

// One use of the viewer: where reading stands and what the current page holds.
class HelpViewer {
public:
    HelpViewer(AppContext& ctx, HelpFile file, std::string_view topic)
        : ctx_(ctx), file_(std::move(file)), topic_(topic) {}

    void run() {
        const HelpTopicEntry* entry = find_topic(ctx_, topic_);
        // The first recorded start is the topic line itself, so read_page meets it and sets
        // found_. Without an index entry, reading begins at 0 and searches the whole text, which
        // still finds a topic beyond the index limit.
        file_.position = entry ? static_cast<std::size_t>(entry->page_starts[0]) : 0;
        read_page();
        for (;;) {
            switch (wait_help_key(ctx_, at_end_, page_number_)) {
            case HelpKey::exit:
                return;
            case HelpKey::next:
                next_page();
                break;
            case HelpKey::previous:
                previous_page();
                break;
            }
        }
    }

private:
    // With drawing_ off a page is read and counted but not shown; previous_page uses this to pass
    // over pages.
    void write(std::string_view text) {
        if (drawing_) ctx_.console().cputs(text);
    }

    // Reads and shows lines until the page is full, ends at ":page", or the topic ends.
    void read_page() {
        std::string line;
        for (;;) {
            if (!read_help_line(file_, line)) {
                at_end_ = true;
                if (!found_) write(no_topic_text);
                return;
            }
            if (!line.empty() && line[0] == '#') continue;
            if (!line.empty() && line[0] == ':') {
                if (!found_) {
                    if (std::string_view(line).substr(1) == topic_) found_ = true;
                    continue;
                }
                kept_.reset();
                if (!is_page_line(line)) at_end_ = true;
                return;
            }
            if (!found_) continue;
            // A full page reads one line further before it stops. If that line is ":page", another
            // topic or the end of the file, the tests above have already ended the page, so no
            // extra empty page follows and at_end_ is right for the prompt.
            if (lines_ == help_lines_per_page) {
                kept_ = line;  // it opens the next page
                return;
            }
            write(line);
            write("\r\n");
            ++lines_;
        }
    }

    void start_page_with_kept_line() {
        lines_ = 0;
        if (kept_) {
            write(*kept_);
            write("\r\n");
            lines_ = 1;
            kept_.reset();
        }
    }

    // at_end_ needs no reset here, because wait_help_key returns next only while it is false.
    void next_page() {
        ++page_number_;
        open_help_page(ctx_, page_number_);
        start_page_with_kept_line();
        read_page();
    }

    // Straight to a recorded page start; a page the index holds no start for (past the
    // tenth, or any page of a topic beyond the 64th) is reached by reading forward from
    // the last start that is known, so the user still gets that page's text.
    void previous_page() {
        --page_number_;
        open_help_page(ctx_, page_number_);
        lines_ = 0;
        at_end_ = false;
        kept_.reset();
        const HelpTopicEntry* entry = find_topic(ctx_, topic_);
        int page = 1;
        file_.position = 0;
        if (entry) {
            page = std::min<int>(page_number_, std::max<int>(entry->page_count, 1));
            file_.position = static_cast<std::size_t>(entry->page_starts[static_cast<std::size_t>(page - 1)]);
        }
        // Page 1 starts on the topic line, which read_page still has to match; later starts lie
        // past it, so the topic counts as found already.
        found_ = page > 1;
        drawing_ = false;
        // For page 12 with 10 recorded starts, pages 10 and 11 are read undrawn from the tenth
        // start. A line kept after page 10 counts as the first line of page 11, hence lines_ = 1;
        // one kept after page 11 stays in kept_ and is drawn at the top of page 12.
        while (page < page_number_ && !at_end_) {
            read_page();
            ++page;
            lines_ = 0;
            if (kept_ && page < page_number_) {
                lines_ = 1;
                kept_.reset();
            }
        }
        drawing_ = true;
        at_end_ = false;
        start_page_with_kept_line();
        read_page();
    }

    AppContext& ctx_;
    HelpFile file_;
    std::string_view topic_;
    int page_number_ = 1;  // the page shown, from 1
    bool found_ = false;
    int lines_ = 0;
    bool at_end_ = false;
    bool drawing_ = true;
    std::optional<std::string> kept_;
};

}  // namespace

// Tries the given directory, then the PATH elements in order, then the program data directory, and
// returns the first path that opens. One trailing backslash is dropped, so a directory written
// with or without it gives the same path.
std::optional<std::string> locate_help_file(AppContext& ctx, std::string_view directory, std::string_view name) {
    auto try_in = [&](std::string_view dir) -> std::optional<std::string> {
        if (!dir.empty() && dir.back() == '\\') dir.remove_suffix(1);
        std::string path = std::string(dir) + "\\" + std::string(name);
        if (auto file = ctx.platform.fs().open(path, OpenMode::read_text)) {
            file->close();
            return path;
        }
        return std::nullopt;
    };
    if (auto found = try_in(directory)) return found;
    const std::string path_var = ctx.platform.get_env("PATH");
    std::string_view rest = path_var;
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        const std::string_view element = rest.substr(0, semi);
        if (auto found = try_in(element)) return found;
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    if (const std::string installed = ctx.platform.program_data_directory(); !installed.empty())
        return try_in(installed);
    return std::nullopt;
}

std::optional<HelpFile> open_help_file(AppContext& ctx, const std::string& path) {
    auto opened = ctx.platform.fs().open(path, OpenMode::read_text);
    if (!opened) return std::nullopt;
    HelpFile file;
    char buffer[4096];
    for (;;) {
        const long got = opened->read(buffer, sizeof buffer);
        if (got <= 0) break;  // end of file, or a read error: what was read is the file
        file.data.append(buffer, static_cast<std::size_t>(got));
    }
    opened->close();
    // Text mode: CR LF is a line end like LF. The text between line ends goes over whole.
    std::string text;
    text.reserve(file.data.size());
    std::string_view rest = file.data;
    // Each round copies the text before a CR LF and drops the CR, but leaves the LF at the front
    // of rest to go out with the next piece: "a\r\nb" adds "a", then "\nb". A CR without an LF
    // after it stays in the text.
    for (std::size_t crlf; (crlf = rest.find("\r\n")) != std::string_view::npos; rest.remove_prefix(crlf + 1))
        text.append(rest.substr(0, crlf));
    text.append(rest);
    file.data = std::move(text);
    return file;
}

bool read_help_line(HelpFile& file, std::string& line) {
    line.clear();
    const std::string& text = file.data;
    if (file.position >= text.size()) return false;
    bool full = false;
    bool newline = false;
    while (file.position < text.size()) {
        // Unsigned, so that characters from 0x80 up pass the test against 0x20 below instead of
        // being dropped as control characters.
        const auto code = static_cast<unsigned char>(text[file.position++]);
        if (code == '\n') {
            newline = true;
            break;
        }
        if (full) continue;  // the rest of a long line
        if (code == '\t') {
            // A tab adds at least one space and runs to the next multiple of 8: a line of three
            // characters grows to 8, one of eight to 16. The line width cuts this short.
            do line += ' ';
            while (line.size() % 8 != 0 && line.size() < help_line_width);
            if (line.size() >= help_line_width) line.resize(help_line_width);
        } else if (code >= 0x20) {
            if (line.size() < help_line_width)
                line += static_cast<char>(code);
            else
                full = true;  // the 62nd character ends the line
        }
    }
    // A last piece without a newline that leaves nothing (only control characters, say a
    // DOS end-of-file mark) is the end of the file, not an empty line.
    return newline || !line.empty();
}

// If the file cannot be found or opened, the topics stay empty and show_help tries again the next
// time it is called.
void load_help_index(AppContext& ctx) {
    ctx.help.topics.clear();
    ctx.help.file_path.clear();
    const auto path = locate_help_file(ctx, ctx.settings.start_directory, help_file_name);
    if (!path) return;
    const auto file = open_help_file(ctx, *path);
    if (!file) return;
    ctx.help.file_path = *path;

    const std::string& text = file->data;
    HelpTopicEntry* current = nullptr;
    int text_lines = 0;
    auto add_page_start = [&](std::size_t position) {
        if (current->page_count < help_index_pages)
            current->page_starts[current->page_count++] = static_cast<std::int32_t>(position);
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        std::size_t taken = 0;
        while (pos < text.size() && taken < index_piece) {
            ++taken;
            if (text[pos++] == '\n') break;
        }
        std::string_view line(text.data() + start, pos - start);
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);

        if (!line.empty() && line[0] == '#') continue;
        if (is_topic_line(line)) {
            if (ctx.help.topics.size() >= help_index_topics) break;
            HelpTopicEntry entry;
            entry.key = std::string(line.substr(1));
            ctx.help.topics.push_back(std::move(entry));
            // push_back may move the entries in memory, so the pointer is taken anew after each
            // one.
            current = &ctx.help.topics.back();
            current->page_starts[0] = static_cast<std::int32_t>(start);
            current->page_count = 1;
            text_lines = 0;
            continue;
        }
        if (!current) continue;  // before the first topic
        if (is_page_line(line)) {
            // A ":page" line records the position after itself, while a full page records the
            // start of the line that did not fit, the one read_page keeps for the next page.
            add_page_start(pos);
            text_lines = 0;
            continue;
        }
        if (text_lines == help_lines_per_page) {
            add_page_start(start);
            text_lines = 0;
        }
        ++text_lines;
    }
}

void open_help_page(AppContext& ctx, int page) {
    draw_box(ctx, 9, 5, 72, 22, BoxStyle::dialog, false);
    char title[24];
    std::snprintf(title, sizeof title, " HELP.%d ", page);
    write_at(ctx, 12, 5, title);
    // The window is 62 columns wide and a help line holds at most 61 characters, so a full line
    // does not wrap. It reaches down to row 22, the border row, so the line end written after a
    // line on row 21 does not scroll the page.
    ctx.console().window(10, 6, 71, 22);
    ctx.console().gotoxy(1, 1);
}

HelpKey wait_help_key(AppContext& ctx, bool at_end, int page) {
    discard_keys(ctx);
    // The window goes back to the full screen because the prompt is placed by screen position, on
    // the lower border of the box. It is aligned right: whatever its length, it ends at column 70.
    ctx.console().window(1, 1, screen_columns, screen_rows);
    std::string_view prompt;
    if (at_end)
        prompt = page == 1 ? " Esc=exit help " : " PgUp=prev, Esc=exit help ";
    else
        prompt = page == 1 ? " F1/PgDn=next, Esc=exit help " : " F1/PgDn=next, PgUp=prev, Esc=exit help ";
    put_text_at(ctx, 71 - static_cast<int>(prompt.size()), 22, prompt, static_cast<std::uint8_t>(ctx.colours.dialog));
    for (;;) {
        const KeyCode pressed = next_key(ctx);
        if (pressed == key::esc) return HelpKey::exit;
        if ((pressed == key::f1 || pressed == key::pgdn || pressed == key::enter) && !at_end) return HelpKey::next;
        if (pressed == key::pgup && page > 1) return HelpKey::previous;
        // A held Alt answers every poll; wait for its release instead of spinning.
        if (pressed == key::alt_held) ctx.platform.wait_input(wait_for::key, -1);
    }
}

void show_help(AppContext& ctx, std::string_view topic) {
    ScopedRegion function_keys(ctx, 1, 25, 79, 25);
    ScopedRegion key_help(ctx, 41, 2, 79, 4);
    ScopedRegion window(ctx, 9, 5, 72, 22);
    show_key_help(ctx, no_key_help);
    show_function_keys(ctx, {"Help", "     ", "     ", "    ", "    ", "     ", "     ", "    ", "     "});

    // The window is opened before the file is looked for, since the message for a missing file is
    // written into it.
    open_help_page(ctx, 1);
    if (ctx.help.topics.empty()) load_help_index(ctx);
    std::optional<HelpFile> file;
    if (const auto path = locate_help_file(ctx, ctx.settings.start_directory, help_file_name))
        file = open_help_file(ctx, *path);
    if (!file) {
        ctx.console().cputs(not_found_text);
        // With at_end true and page 1 neither next nor previous can be returned, so only Esc ends
        // the wait and the result can be ignored.
        wait_help_key(ctx, true, 1);
    } else {
        HelpViewer(ctx, std::move(*file), topic).run();
    }
}

}  // namespace kt4
