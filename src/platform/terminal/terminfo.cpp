/*
 * Turns a terminal type name into a set of ready control strings, with ncurses' terminfo calls
 * kept behind plain std::string values. A lookup loads the entry, copies each wanted capability
 * with its padding removed, then frees the entry and restores the library's current terminal. The
 * formats for cursor position and colours are kept as templates and filled in at each use. When a
 * type has no entry, the built-in set stands in, and a notice names the package that would supply
 * one, if known. Both the lookup and the restore go through ncurses' global cur_term, so calls
 * must not overlap.
 */
#include "platform/terminal/terminfo.h"

// term.h defines macros for every capability name; it stays in this file.
#include <curses.h>
#include <term.h>
#undef bell
#undef clear_screen
#undef cursor_address
#undef eat_newline_glitch
#undef keypad_local
#undef set_background
#undef set_foreground

#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/message_text.h"

namespace kt4 {

namespace {

// Drops "$<n>" padding specifications.
std::string strip_padding(const char* text) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p;) {
        // Only a closed "$<...>" is dropped, so "ab$<5>c" gives "abc". Without a closing '>', the
        // '$' is copied as ordinary text and the scan goes on from the '<'.
        if (p[0] == '$' && p[1] == '<') {
            const char* end = p + 2;
            while (*end && *end != '>') ++end;
            if (*end == '>') {
                p = end + 1;
                continue;
            }
        }
        out.push_back(*p++);
    }
    return out;
}

std::string string_cap(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    // tigetstr answers null for a capability the entry lacks and -1 for a name that is not a
    // string capability. Both become empty, which callers read as "not available".
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return strip_padding(value);
}

// An empty format gives an empty string, so a terminal without the capability is sent nothing.
// Formats with one parameter ignore `second`. The result is copied because tiparm returns storage
// that belongs to the library.
std::string expand(const std::string& fmt, int first, int second = 0) {
    if (fmt.empty()) return {};
    return strip_padding(tiparm(fmt.c_str(), first, second));
}

}  // namespace

// Callers count from 0; the format itself makes any shift the terminal needs. With xterm's entry,
// row 4 and column 9 become ESC [ 5 ; 10 H.
std::string TerminalCaps::move_to(int row, int column) const { return expand(cursor_address, row, column); }
std::string TerminalCaps::foreground(int colour) const { return expand(set_foreground, colour); }
std::string TerminalCaps::background(int colour) const { return expand(set_background, colour); }

std::optional<TerminalCaps> load_terminal_caps(const std::string& term, std::string* error, CapsFailure* failure) {
    const char* name = term.empty() ? std::getenv("TERM") : term.c_str();
    const std::string shown = in_quotes(name ? name : "");
    // Both out-pointers may be null. The nullopt returned here converts to the function's own
    // return type, so each failure is a single return statement.
    const auto fail = [&](CapsFailure why, std::string message) {
        if (error) *error = std::move(message);
        if (failure) *failure = why;
        return std::nullopt;
    };
    if (!name || !*name) return fail(CapsFailure::unset, "TERM is not set");
    // Read the entry, copy what is needed, and leave the library as it was.
    TERMINAL* previous = cur_term;
    int status = 0;
    // With a status pointer, setupterm reports failure to the caller; with a null one it would
    // print a message and exit the program.
    if (setupterm(name, -1, &status) != OK) {
        set_curterm(previous);
        // Status 1 is a hard-copy terminal: known, but no screen to draw on.
        if (status == 1) return fail(CapsFailure::cannot_address, "the terminal type " + shown + " cannot address the cursor");
        // Status 0 (no such entry) and -1 (no database found) both end here, so a system without
        // terminfo also gets the built-in set from terminal_caps_or_builtin.
        return fail(CapsFailure::unknown, "unknown terminal type " + shown);
    }
    TERMINAL* loaded = cur_term;
    TerminalCaps caps;
    caps.clear_screen = string_cap("clear");
    caps.exit_attributes = string_cap("sgr0");
    caps.bold = string_cap("bold");
    caps.blink = string_cap("blink");
    caps.reverse = string_cap("rev");
    caps.hide_cursor = string_cap("civis");
    caps.show_cursor = string_cap("cnorm");
    caps.tall_cursor = string_cap("cvvis");
    caps.enter_screen = string_cap("smcup");
    caps.leave_screen = string_cap("rmcup");
    caps.enter_auto_margins = string_cap("smam");
    caps.exit_auto_margins = string_cap("rmam");
    caps.keypad_local = string_cap("rmkx");
    caps.bell = string_cap("bel");
    caps.cursor_address = string_cap("cup");
    caps.set_foreground = string_cap("setaf");
    caps.set_background = string_cap("setab");
    // tigetnum gives a negative number when the count is absent; it is stored as 0, which
    // has_colours() takes as monochrome.
    caps.colours = std::max(0, tigetnum(const_cast<char*>("colors")));
    caps.auto_margins = tigetflag(const_cast<char*>("am")) > 0;
    caps.eat_newline_glitch = tigetflag(const_cast<char*>("xenl")) > 0;
    // The strings in caps are copies, so they outlive the entry. This comes before the check below
    // so that its failure path leaves the library restored too.
    del_curterm(loaded);
    set_curterm(previous);
    if (caps.cursor_address.empty() || caps.clear_screen.empty())
        return fail(CapsFailure::cannot_address, "the terminal type " + shown + " cannot address the cursor");
    if (failure) *failure = CapsFailure::none;
    return caps;
}

std::string_view terminfo_package(std::string_view term) {
    // ncurses-base: the few entries every Debian system has.
    static constexpr std::string_view base[] = {
        "ansi", "cons25", "cons25-debian", "cygwin", "dumb", "Eterm", "Eterm-color", "hurd", "linux", "mach",
        "mach-bold", "mach-color", "mach-gnu", "mach-gnu-color", "pcansi", "rxvt", "rxvt-basic", "rxvt-m",
        "rxvt-unicode", "rxvt-unicode-256color", "screen", "screen-256color", "screen-256color-bce", "screen-bce",
        "screen-s", "screen-w", "screen.xterm-256color", "sun", "tmux", "tmux-256color", "vt100", "vt102", "vt220",
        "vt52", "wsvt25", "wsvt25m", "xterm", "xterm-256color", "xterm-color", "xterm-debian", "xterm-mono",
        "xterm-r5", "xterm-r6", "xterm-vt220", "xterm-xfree86"};
    // Terminals that describe themselves in a package of their own.
    static constexpr std::pair<std::string_view, std::string_view> own[] = {
        {"xterm-kitty", "kitty-terminfo"}, {"foot", "foot-terminfo"}, {"foot-direct", "foot-terminfo"}};
    // ncurses-term, the rest of ncurses' collection: the families it holds whole, and the
    // common variants of the families ncurses-base starts.
    static constexpr std::string_view term_families[] = {
        "putty", "konsole", "gnome", "vte", "alacritty", "st", "mintty", "ms-terminal", "iterm", "iterm2",
        "nsterm", "kitty", "mlterm", "teraterm", "Eterm"};
    static constexpr std::string_view term_variants[] = {
        "xterm-16color", "xterm-88color", "xterm-direct", "xterm-new", "xterm-utf8", "screen-16color",
        "screen.putty", "screen.putty-256color", "screen.konsole", "screen.gnome", "screen.vte", "screen.rxvt",
        "screen.linux", "screen.xterm-new", "screen.mlterm", "tmux-direct", "rxvt-256color", "rxvt-16color",
        "rxvt-88color", "rxvt-color"};
    // Exact names are tried before families: "Eterm" is found here, while "Eterm-88color" falls
    // through to the family test.
    for (const std::string_view name : base)
        if (term == name) return "ncurses-base";
    for (const auto& [name, package] : own)
        if (term == name) return package;
    for (const std::string_view name : term_variants)
        if (term == name) return "ncurses-term";
    for (const std::string_view family : term_families) {
        // A family matches its bare name or its name followed by '-', '.' or '+': "st-256color"
        // belongs to "st", but "sterm" does not. For the same reason "iterm2" needs its own entry
        // beside "iterm". The size comparison comes first, so the index stays inside `term`.
        const bool member = term.substr(0, family.size()) == family &&
                            (term.size() == family.size() ||
                             std::string_view("-.+").find(term[family.size()]) != std::string_view::npos);
        if (member) return "ncurses-term";
    }
    return {};
}

std::optional<TerminalCaps> terminal_caps_or_builtin(const std::string& term, std::string* error,
                                                     std::string* notice) {
    CapsFailure failure = CapsFailure::none;
    std::optional<TerminalCaps> caps = load_terminal_caps(term, error, &failure);
    // Only an unknown type falls back. An unset TERM or a terminal that cannot address the cursor
    // stays a failure.
    if (caps || failure != CapsFailure::unknown) return caps;
    // The name cannot be null here, since an unset or empty TERM was reported as
    // CapsFailure::unset and returned above.
    const char* name = term.empty() ? std::getenv("TERM") : term.c_str();
    const std::string_view package = terminfo_package(name);
    if (notice) {
        // Short enough for one line of an 80-column terminal with the usual names.
        *notice = "no terminfo for TERM " + in_quotes(name);
        if (!package.empty()) *notice += " (package " + std::string(package) + ")";
        *notice += "; using built-in ANSI";
    }
    // `error` still holds the lookup's message at this point, so callers must judge success by the
    // returned value.
    return builtin_terminal_caps();
}

}  // namespace kt4
