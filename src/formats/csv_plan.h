// A channel plan as CSV: the 32 channels, one row each, and the radio-wide settings as
// key-value rows, both in the texts the editor shows; and the way back, checked by the
// rules the editor keeps while the user edits.
//
// Channel columns, in the order written: channel, hidden, name, dtmf code, dtmf,
// transpond, rx freq, tx freq, decoder, encoder, scan, power saver, lockout, power, tot,
// tx inhibit, tone, then what a channel stores but does not use at the moment: decoder
// type, decoder ctcss, decoder dcs, encoder type, encoder ctcss, encoder dcs, tone type,
// 2-tone, burst. With those the plan carries everything a data file holds, so a plan read
// back gives the same file byte for byte.
//
// Reading: the columns may stand in any order and all but "channel" may be left out; a
// channel without a row, a column left out and an empty cell keep what the starting data
// holds, except that an empty "hidden" means the channel is in use and an empty "tx freq"
// beside a given "rx freq" is derived from it with the default split, as the editor does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/csv_reader.h"
#include "formats/document.h"

namespace kt4::tool {

// The channel table: a heading row and 32 rows.
std::string channels_csv(const RadioData& data, std::string_view line_end);
// The settings: a "setting,value" heading, then one row per setting.
std::string settings_csv(const RadioDocument& doc, std::string_view line_end);

// One CSV file, its name for messages and its records.
struct CsvSource {
    std::string name;
    std::vector<CsvRecord> records;
};

// A file may hold the channel rows and, after them, a settings part that starts with the
// "setting,value" heading. Moves that part into `settings` (records keep their row
// numbers) and answers whether there was one.
bool split_settings_part(CsvSource& channels, CsvSource& settings);

// One cell that cannot be taken.
struct PlanProblem {
    std::string source;
    std::size_t row = 0;
    std::string subject;  // `1-04, column "rx freq"`, `setting "Dual Watch"`, `column "foo"`
    std::string reason;

    // "plan.csv: row 5 (1-04, column "rx freq"): 180.00000 is outside band V ..."; row 0
    // is a problem of the whole file: "plan.csv: no memory at location 1 ...".
    std::string text() const;
};

// The band a settings part names in its "Band" row: 0..2; -1 when it has no such row, -2
// when the row names no band (applying the plan reports it).
int settings_band(const CsvSource& settings);

// Applies the settings (when given) and then the channel rows to doc, checking every cell.
// Frequencies are checked against the band of doc as it comes in. Answers every problem
// found, in file order, settings first; doc is only meaningful when there are none.
std::vector<PlanProblem> apply_plan(RadioDocument& doc, const CsvSource& channels, const CsvSource* settings);

}  // namespace kt4::tool
