/*
 * Copies a terminal type's control strings, numbers and flags out of the terminfo database, then
 * fills in the parameterised strings on demand. load_terminal_caps makes the entry current just
 * long enough to read it, and puts back the entry that was current before. Strings pass through
 * strip_padding both when they are loaded and when move_to, foreground or background expand them,
 * so callers get plain bytes.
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

namespace kt4 {

namespace {

// Drops "$<n>" padding specifications.
std::string strip_padding(const char* text) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p;) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = p + 2;
            while (*end && *end != '>') ++end;
            // An unclosed "$<" fails this test at the end of the text, and its '$' is then copied
            // as an ordinary character.
            if (*end == '>') {
                p = end + 1;
                continue;
            }
        }
        out.push_back(*p++);
    }
    return out;
}

// tigetstr gives null for an absent capability and -1 for a name that is no string capability;
// both become empty. The result is a copy, so it outlives the terminfo entry.
std::string string_cap(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return strip_padding(value);
}

// tiparm returns the library's own buffer, which the copy in strip_padding frees from the next
// call. One-parameter formats ignore `second`.
std::string expand(const std::string& fmt, int first, int second = 0) {
    if (fmt.empty()) return {};
    return strip_padding(tiparm(fmt.c_str(), first, second));
}

}  // namespace

std::string TerminalCaps::move_to(int row, int column) const { return expand(cursor_address, row, column); }
std::string TerminalCaps::foreground(int colour) const { return expand(set_foreground, colour); }
std::string TerminalCaps::background(int colour) const { return expand(set_background, colour); }

std::optional<TerminalCaps> load_terminal_caps(const std::string& term, std::string* error) {
    const char* name = term.empty() ? std::getenv("TERM") : term.c_str();
    const std::string shown = name ? name : "";
    if (!name || !*name) {
        if (error) *error = "TERM is not set";
        return std::nullopt;
    }
    // Read the entry, copy what is needed, and leave the library as it was.
    TERMINAL* previous = cur_term;
    // With a status pointer, setupterm returns its failure; with null it would print a message and
    // exit the program.
    int status = 0;
    if (setupterm(name, -1, &status) != OK) {
        set_curterm(previous);
        if (error) *error = "unknown terminal type \"" + shown + "\"";
        return std::nullopt;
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
    // tigetnum is negative for a missing number; 0 makes has_colours() false.
    caps.colours = std::max(0, tigetnum(const_cast<char*>("colors")));
    caps.auto_margins = tigetflag(const_cast<char*>("am")) > 0;
    caps.eat_newline_glitch = tigetflag(const_cast<char*>("xenl")) > 0;
    // The entry is freed only after the last lookup, and before the check below, so both returns
    // leave the library in the same state.
    del_curterm(loaded);
    set_curterm(previous);
    if (caps.cursor_address.empty() || caps.clear_screen.empty()) {
        if (error) *error = "the terminal type \"" + shown + "\" cannot address the cursor";
        return std::nullopt;
    }
    return caps;
}

}  // namespace kt4
