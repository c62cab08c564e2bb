// Expected report pages for the report tests: the fixed frame of each page written out,
// the channel lines given by the test (dashed lines for the ones it leaves out).
#pragma once

#include <array>
#include <cstdio>
#include <map>
#include <string>

namespace kt4::test {

// The CP437 dot of the printed report.
inline const std::string dot = "\xF9";
inline std::string dots(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += dot;
    return s;
}

inline std::string page_header(const std::string& name, int page) {
    return "-- " + name + " " + std::string(50, '-') + "Page  " + std::to_string(page) + "\n\n";
}

// "1-01" for channel 1 .. "2-16" for channel 32.
inline std::string label_of(int channel) {
    char text[32];
    std::snprintf(text, sizeof text, "%d-%02d", (channel - 1) / 16 + 1, (channel - 1) % 16 + 1);
    return text;
}

struct PageShape {
    bool dtmf = false;
    std::string priority = "   [off ] ";
    // Channel number -> its whole line (without the newline).
    std::map<int, std::string> lines;
};

// Page 2 with the given lines; the others dashed with the given scan and save columns.
inline std::string rx_page(const std::string& name, const PageShape& shape, const std::string& scan = "----  ",
                           const std::string& save = "---") {
    std::string out = page_header(name, 2) + "   RX DATA\n\n";
    out += shape.dtmf ? "   Ch/Pri DTMF              " : "   Ch/Pri Ch                ";
    out += "Decoders     2-Tone Dec.         Pwr  \n";
    out += shape.priority + (shape.dtmf ? "Code  " : "Name  ") +
           "Rx Freq.   CTCSS  DCS  A-Tone  B-Tone  Scan  Save\n\n";
    for (int ch = 1; ch <= 32; ++ch) {
        auto it = shape.lines.find(ch);
        out += it != shape.lines.end()
                   ? it->second
                   : "    " + label_of(ch) + "  ----  ---.-----  ---.-  ---  ----.-  ----.-  " + scan + save;
        out += "\n";
        if (ch == 16) out += "\n";
    }
    return out + "\f";
}

// Page 3 likewise; `tot` is the time-out column of the dashed lines.
inline std::string tx_page(const std::string& name, const PageShape& shape, const std::string& tot = "---") {
    std::string out = page_header(name, 3) + "   TX DATA\n\n";
    out += shape.dtmf ? "   Ch/Pri DTMF              " : "   Ch/Pri Ch                ";
    out += "Encoders           BCLO  Tx\n";
    out += shape.priority + (shape.dtmf ? "Code  " : "Name  ") +
           "Tx Freq.   CTCSS  DCS  Burst   BTLO  Pwr  TOT    \n\n";
    for (int ch = 1; ch <= 32; ++ch) {
        auto it = shape.lines.find(ch);
        out += it != shape.lines.end() ? it->second
                                       : "    " + label_of(ch) + (shape.dtmf ? "  ---   " : "  ----  ") +
                                             "---.-----  ---.-  ---  ----.-  ----  ---  " + tot;
        out += "\n";
        if (ch == 16) out += "\n";
    }
    return out + "\f";
}

// Page 1 of the band defaults as start-up leaves them.
inline std::string defaults_page1(const std::string& name) {
    return page_header(name, 1) +
           "   HARDWARE ENVIRONMENT\n\n"
           "        Prescaling:          1/64 \n"
           "        Channel Step:        5.0,6.25kHz \n"
           "        IF:                  21.6MHz\n"
           "        Local Offset:        Lower\n"
           "        Scan Speed:          150ms\n"
           "        Power Save Timer:    300ms\n"
           "\n\n\n"
           "   COMMON DATA\n\n"
           "        Channel Scan:        Enabled \n"
           "        Scan-Stop Resume:    carrier\n"
           "        User Scan Program:   Disabled\n"
           "\n"
           "        Dual Watch:          Enabled \n"
           "        Power-On Dual Watch: Disabled\n"
           "        Dual Watch Speed:    Slow\n"
           "\n"
           "        Channel after PTT:   Home     \n"
           "\n"
           "        Monitor:             Enabled \n"
           "        Beep:                Enabled \n"
           "        Lighting Lock:       Disabled\n"
           "        Power Save:          600ms/300ms\n"
           "\n"
           "        Tx Time-Out:         Enabled \n"
           "        Tx Time-Out Time:    1 min \n"
           "        Time-Out Resume:     0 sec \n"
           "        Squelch Tail Elim.:  Disabled\n"
           "\n"
           "        A Button:            Chg Group  \n"
           "        B Button:            High/Low   \n"
           "\n"
           "        DTMF SelCall/Ch Name:Ch Name\n"
           "        Power-on Display:    Ch Number  \n"
           "\n"
           "        2-Tone Decoder:      Group 1,2,3\n"
           "\f";
}

// Channel 1 of the band V defaults on pages 2 and 3.
inline const std::string defaults_rx_ch1 = "    1-01  CH01  150.00000  off    off  off     off     stop  off";
inline const std::string defaults_tx_ch1 = "    1-01  CH01  150.00000  off    off  off     off   Hi   off";

}  // namespace kt4::test
