// The differences between two decoded documents, field by field, in the editor's words.
//
// Every field a data file carries is compared on its stored value, whatever the screens
// would show for it at the moment (a hidden channel's frequency, a setting shown as dots
// while its switch is off, the selections a channel keeps but does not use), and named by
// the label the editor gives it:
//
// where        fields, in this order
// "file"       "file name", "band", "hardware option"
// "common"     the common data editor's labels in its reading order ("channel scan",
//              "tx time-out", .. "power save"), lower case, without the colon; then
//              "priority channel"
// "hardware"   the hardware environment editor's labels: "prescaling", "channel step",
//              "if", "local offset", "default split", "scan speed", "power save timer"
// "channel N"  N = 1..32, the channel's place in the table: channel 1..16 is 1-01..1-16 on
//              the grid, 17..32 is 2-01..2-16. Fields: "hidden", "name", "dtmf code",
//              "dtmf", "transpond", "rx freq", "decoder", "decoder type", "decoder ctcss",
//              "decoder dcs", "scan", "power saver", "tx freq", "tx inhibit", "encoder",
//              "encoder type", "encoder ctcss", "encoder dcs", "lock-out", "tx power",
//              "tot", "tone", "tone type", "a-tone", "b-tone", "burst"
//
// Values are the editor's texts for the stored value, without the padding: "146.52000",
// "Enabled", "21.6 MHz", "67.0", "023", "skip", "Low", "1-05". Names and DTMF codes keep
// their blanks. Where two different stored values read the same (indices past a label
// table, Hz below the ten shown), each text is followed by the stored number in
// parentheses: "????? (40) -> ????? (50)".
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/document.h"

namespace kt4::tool {

struct FieldDifference {
    std::string where;  // "file", "common", "hardware" or "channel 3" (see above)
    std::string field;  // the editor's label, lower case, e.g. "rx freq", "beep"
    std::string from;   // value text as the editor shows it, trimmed, e.g. "146.52000", "Enabled"
    std::string to;

    bool operator==(const FieldDifference&) const = default;
};

// Every difference between two decoded documents: settings first, then channels in order.
std::vector<FieldDifference> document_differences(const RadioDocument& from, const RadioDocument& to);

// "channel 3 rx freq: 146.52000 -> 146.54000", "common beep: Enabled -> Disabled". A value
// that is empty, begins or ends with a blank or holds a quote, a backslash or a control
// character is written in double quotes, with \" \\ and \xNN inside.
std::string difference_line(const FieldDifference& difference);

// The differences as a JSON array of {"where","field","from","to"}.
nlohmann::ordered_json differences_json(const std::vector<FieldDifference>& diffs);

}  // namespace kt4::tool
