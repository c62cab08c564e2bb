// Channel plans in CHIRP's generic CSV, the format other radios' programs and repeater
// directories exchange: one row per memory, the columns found by their heading names.
//
// Reading happens in two steps. read_chirp reads the heading and every cell of every row
// on its own (a number where a number belongs, a word of the format where a word does);
// apply_chirp then maps the memories to channels by their Location and checks what the
// radio can hold: the band, the channel step, the tone and code tables, the name alphabet,
// one tone type per channel, one priority channel. A row sets only what it uses: the
// selections its tone mode does not use, the transmit frequency of a row whose transmitter
// is off, and everything the format cannot express keep the starting data's values, which
// is what makes an export read back onto the same data give the same file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/csv_plan.h"
#include "formats/csv_reader.h"
#include "formats/document.h"

namespace kt4::tool {

enum class ChirpColumn : int {
    location,
    name,
    frequency,
    duplex,
    offset,
    tone,
    r_tone_freq,
    c_tone_freq,
    dtcs_code,
    dtcs_polarity,
    rx_dtcs_code,
    cross_mode,
    mode,
    t_step,
    skip,
    power,
    comment,
    urcall,
    rpt1call,
    rpt2call,
    dvcode,
};
inline constexpr int chirp_column_count = 21;
// The heading names, in the format's order.
extern const std::array<std::string_view, chirp_column_count> ChirpColumns;

// True when the first non-blank record is a heading with the Location and Frequency
// columns and no "channel" column: a CHIRP file rather than kt4's own plan.
bool is_chirp_heading(const std::vector<CsvRecord>& records);

enum class ChirpDuplex { none, plus, minus, split, off };
enum class ChirpToneMode { none, tone, tsql, dtcs, cross };
// Transmit side, then receive side; "Tone->DTCS" and "DTCS->Tone" mix the tone types.
enum class ChirpCross { tone_tone, tone_none, none_tone, dtcs_none, none_dtcs, dtcs_dtcs, tone_dtcs, dtcs_tone };
enum class ChirpSkip { none, skip, priority };
enum class ChirpPower { high, low, watts };

// One memory as the file gives it, each cell read on its own; a cell that could not be
// read leaves its value at the default and is one of the plan's problems.
struct ChirpRow {
    const CsvRecord* record = nullptr;
    std::optional<long> location;
    std::string name;  // as written
    std::optional<std::int64_t> rx_hz;
    bool rx_exact = true;  // no digit finer than 1 Hz
    ChirpDuplex duplex = ChirpDuplex::none;
    std::optional<std::int64_t> offset_hz;
    bool offset_exact = true;
    ChirpToneMode tone = ChirpToneMode::none;
    std::optional<ChirpCross> cross;
    // Tones in tenths of Hz, with whether the cell had no finer digit; codes as three
    // digits. Empty when the cell is empty or the column is missing.
    std::optional<long> r_tone, c_tone;
    bool r_tone_exact = true, c_tone_exact = true;
    std::optional<std::string> dtcs, rx_dtcs;
    std::string polarity;  // "NN", "NR", "RN", "RR", or empty
    ChirpSkip skip = ChirpSkip::none;
    ChirpPower power = ChirpPower::high;
    std::int64_t milliwatts = 0;   // with ChirpPower::watts
    std::uint32_t unreadable = 0;  // bit (1 << column) for each cell refused as written
};

struct ChirpPlan {
    std::string source;
    std::array<int, chirp_column_count> at{};  // field index of each column, -1 when missing
    std::vector<ChirpRow> rows;
    std::vector<PlanProblem> problems;  // cells that could not be read, in file order
};

// Reads the heading and the rows of a CHIRP file. Blank rows are skipped.
ChirpPlan read_chirp(const CsvSource& src);

// The receive frequency of the memory that becomes channel 1 (the smallest location, or
// first_location), when its row has one that could be read.
std::optional<std::int32_t> chirp_channel1_frequency(const ChirpPlan& plan, std::optional<long> first_location);

struct ChirpResult {
    std::vector<PlanProblem> problems;  // refusals: nothing may be written
    std::vector<PlanProblem> warnings;  // taken, but not as written (names cut to 4)
};

// Applies the memories to doc: the smallest location, or first_location, is channel
// 1-01, the next location 1-02 and so on; channels without a row are hidden. Answers
// every problem, the plan's own first, in file order; doc is only meaningful without any.
ChirpResult apply_chirp(RadioDocument& doc, const ChirpPlan& plan, std::optional<long> first_location);

// The visible channels as a CHIRP file: the heading and one row per channel, every column.
std::string chirp_csv(const RadioData& data, std::string_view line_end);

}  // namespace kt4::tool
