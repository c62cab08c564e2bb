// Channel plans in CHIRP's generic CSV, the format other radios' programs and repeater
// directories exchange: one row per memory, the columns found by their heading names.
//
// Reading happens in two steps. read_chirp reads the heading and every cell of every row
// on its own (a number where a number belongs, a word of the format where a word does);
// apply_chirp then maps the memories to channels by their Location and checks what the
// radio can hold: the band, the channel step, the tone and code tables, one tone type per
// channel, one priority channel. A row sets only what it uses: the selections its tone
// mode does not use, the transmit frequency of a row whose transmitter is off, and
// everything the format cannot express keep the starting data's values, which is what
// makes an export read back onto the same data give the same file.
//
// Published lists hold more than the radio: both bands of a dual-band radio, more than 32
// memories, steps and tone modes it lacks. Without `skip` such a file is refused with every
// problem; with it each row the radio cannot hold is left out with its first problem, and
// the rows after it close up, so that the rest fill the channels from 1-01 on.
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
// DTCS-R (inverted codes) and TSQL-R (reverse tone squelch) are read to be refused by name.
enum class ChirpToneMode { none, tone, tsql, dtcs, cross, dtcs_r, tsql_r };
// Transmit side, then receive side; "Tone->DTCS" and "DTCS->Tone" mix the tone types.
enum class ChirpCross { tone_tone, tone_none, none_tone, dtcs_none, none_dtcs, dtcs_dtcs, tone_dtcs, dtcs_tone };
enum class ChirpSkip { none, skip, priority };
enum class ChirpPower { high, low, watts };

// Why a row cannot be a channel, as the summary of the rows left out counts them, in the
// order it lists them.
enum class ChirpWhy : std::uint8_t {
    unreadable,    // a cell that is not what its column holds, a row of the wrong length
    incomplete,    // an empty cell the row needs
    below_first,   // a location below --first-location
    twice,         // a location an earlier row has
    outside_band,  // a frequency outside the band
    off_step,      // a frequency off the channel step
    tone_lacked,   // a CTCSS tone or DCS code the radio's lists lack
    inverted_dcs,  // an R polarity on a side that uses a code, DTCS-R
    mode_lacked,   // TSQL-R, a cross mode of two tone types
    not_fm,        // a Mode other than FM and NFM
    priority,      // a second P, or P while the base's Dual Watch is disabled
    past_last,     // past channel 2-16
};
inline constexpr int chirp_why_count = 12;

struct ChirpFault {
    PlanProblem problem;
    ChirpWhy why = ChirpWhy::unreadable;
};

// One memory as the file gives it, each cell read on its own; a cell that could not be
// read leaves its value at the default and is one of the row's faults.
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
    std::int64_t milliwatts = 0;     // with ChirpPower::watts
    std::uint32_t unreadable = 0;    // bit (1 << column) for each cell refused as written
    std::vector<ChirpFault> faults;  // what reading the cells found, in column order
};

struct ChirpPlan {
    std::string source;
    std::array<int, chirp_column_count> at{};  // field index of each column, -1 when missing
    std::vector<ChirpRow> rows;         // every data row, those of the wrong length too
    std::vector<PlanProblem> problems;  // the heading's: no row can be read past them
    bool decimal_comma = false;         // numbers may be written with a decimal comma
};

// The delimiter a CHIRP file is read with: a comma, unless its heading row (the first line
// with anything but blanks on it) has none but a semicolon or a tab, as spreadsheets
// re-save a list in some languages.
char chirp_delimiter(std::string_view text);

// CSV text as csv-import reads a plan that may be CHIRP's: a heading row of semicolons or
// tabs (chirp_delimiter) is read with them when the result is a CHIRP file, or whatever
// it is with `chirp_only`; anything else with commas, as kt4's own format always is.
// `delimiter` is the one the records were read with. A syntax error leaves the records
// before it, the heading among them.
bool read_plan_csv(std::string_view text, std::vector<CsvRecord>& records, std::string& error, char& delimiter,
                   bool chirp_only = false);

// Reads the heading and the rows of a CHIRP file read with the delimiter (a spreadsheet that
// writes semicolons or tabs writes a decimal comma). Blank rows are skipped; a row with
// more fields than the heading is read when the extra ones are empty (older exports end
// every row in one more comma).
ChirpPlan read_chirp(const CsvSource& src, char delimiter = ',');

// What csv-import's options ask of the rows.
struct ChirpOptions {
    std::optional<long> first_location;        // channel 1-01; else the smallest location
    std::optional<long> from_location, to_location;  // only rows inside are read
    bool skip = false;  // leave out the rows the radio cannot hold instead of refusing
};

// Whether the row's location is one the options read; a row whose location cannot be read
// is read, to be told.
bool chirp_reads(const ChirpRow& row, const ChirpOptions& options);

// The band for the rows when nothing else decides: the band that holds the most receive
// frequencies of the rows read, those below first_location aside (a tie goes to the band
// of the first row in location order); when none lies in any band, the band a data file
// with the first row's frequency would be loaded as. `rows` counts the rows looked at,
// `in_band` those in the band.
struct ChirpBandChoice {
    unsigned band = 1;
    int in_band = 0, rows = 0;
};
ChirpBandChoice choose_chirp_band(const ChirpPlan& plan, const ChirpOptions& options);

// The channel step for the rows in the band when nothing else decides: the one whose grid
// holds the most of them (receive frequency and the transmit frequency the row gives, where
// that lies in the band), a tie going to the band's default step.
struct ChirpStepChoice {
    unsigned channel_step = 0;
    int on_step = 0, on_default = 0, in_band = 0;
};
// `defaults` are the band's defaults the rows go onto.
ChirpStepChoice choose_chirp_step(const ChirpPlan& plan, const ChirpOptions& options, const RadioData& defaults);

// What a CHIRP file is applied to without a base file: the defaults of `band`, else of the
// band the rows choose, at `channel_step`, else at the step the rows choose, the defaults'
// frequencies snapped to it. What the rows chose is kept, for csv-import to tell.
struct ChirpStart {
    RadioDocument doc;
    std::optional<ChirpBandChoice> band;  // when the rows chose the band
    std::optional<ChirpStepChoice> step;  // when the rows chose the step
    unsigned band_step = 0;               // the band's own channel step
};
ChirpStart chirp_start(const ChirpPlan& plan, const ChirpOptions& options, std::optional<unsigned> band = {},
                       std::optional<unsigned> channel_step = {});

// How many rows were read, how many became channels and why the others were (or, without
// skip, would be) left out.
struct ChirpTally {
    int rows = 0, imported = 0;
    std::array<int, chirp_why_count> left_out{};
    bool writes = false;  // a data file results (with skip: would result)
    int left_out_total() const;
};

struct ChirpResult {
    std::vector<PlanProblem> problems;  // refusals: nothing may be written
    std::vector<PlanProblem> warnings;  // taken, but not as written (names, power levels)
    std::vector<PlanProblem> left_out;  // with skip: one for each row left out, its first fault
    ChirpTally tally;                   // what skip leaves out, or would leave out
};

// Applies the memories to doc: the smallest location, or first_location, is channel 1-01,
// the next location 1-02 and so on; channels without a row are hidden. Without skip every
// problem is answered, the heading's first, in file order, and doc is only meaningful
// without any. With skip a row with a problem is left out and gives its place to the rows
// after it, channel 1-01 being the first row taken; the problems are the file's own.
ChirpResult apply_chirp(RadioDocument& doc, const ChirpPlan& plan, const ChirpOptions& options);

// The summary after the rows: "imported 32 channels from 60 rows; left out 28: 12 outside
// band V, 10 past channel 2-16" with skip, or what skip would do without it.
std::string chirp_summary(const ChirpTally& tally, bool skip, unsigned band);

// The visible channels as a CHIRP file: the heading and one row per channel, every column.
std::string chirp_csv(const RadioData& data, std::string_view line_end);

}  // namespace kt4::tool
