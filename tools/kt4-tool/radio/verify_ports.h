// Reading each radio of a run back and comparing it with the image it should hold, for
// `verify` and `write --verify`.
#pragma once

#include <string>
#include <vector>

#include "radio/radio_common.h"

namespace kt4::tool {

// What a radio's image says against the expected one.
struct Comparison {
    enum class Kind { same, different, rejected } kind = Kind::same;
    std::vector<std::string> lines;  // the differences, one line each, as `diff` prints them
    std::string problems;            // why a rejected image is refused
};
Comparison compare_radio_images(const RadioImage& expected, const RadioImage& got);

// Drains and opens every live port, reads each radio and compares it with `expected`
// (`file` names it). Each port's differences go to standard output as soon as it is read
// (after the port's name when there are several ports; in its JSON entry with --json); a
// radio that differs is marked different, one whose image is rejected or whose transfer
// fails is marked failed, and one that holds the file is ok (an unconfirmed send is
// proven after all).
void verify_ports(RadioRun& run, const char* prompt, const std::string& file, const RadioImage& expected,
                  bool json);

}  // namespace kt4::tool
