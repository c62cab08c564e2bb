/*
 * Supplies the setting rows of a channel plan and the small formatters that turn stored
 * frequencies and tone indexes into cell text. The table ties a row label to a kind and, for plain
 * list settings, to the struct field and label list behind it. The formatters build on one
 * another: side_text picks between the DCS and CTCSS forms, and pair_text joins two results of
 * two_tone_text. None of them keeps state or checks an index; each index goes unchanged to the
 * lookup it calls.
 */
#include "formats/csv_plan_table.h"

#include "formats/tone_values.h"
#include "model/channel_ops.h"
#include "model/tables.h"
#include "model/text.h"

namespace kt4::tool::plan {

// A Kind::list row carries a label list and exactly one non-null member pointer, either into
// CommonData or into HardwareEnvironment, so the unused slot must stay nullptr. Rows of the other
// kinds give only a name and a kind, so code that walks the table must look at the kind before
// using a pointer. The array size is fixed at 31: adding a row without raising it fails to
// compile, while removing one leaves a default entry at the end.
const std::array<Setting, 31> settings_table{{
    {"Band", Kind::band},
    {"File Name", Kind::file_name},
    {"Hardware Option", Kind::hardware_option},
    {"Channel Scan", Kind::list, &CommonData::channel_scan, nullptr, labels::enabled_first},
    {"Scan-Stop Resume", Kind::list, &CommonData::scan_stop_resume, nullptr, labels::scan_stop_resume},
    {"User Scan Program", Kind::list, &CommonData::user_scan_program, nullptr, labels::disabled_first},
    {"Dual Watch", Kind::list, &CommonData::dual_watch, nullptr, labels::enabled_first},
    {"Power-On Dual Watch", Kind::list, &CommonData::power_on_dual_watch, nullptr, labels::enabled_first},
    {"Dual Watch Speed", Kind::list, &CommonData::dual_watch_speed, nullptr, labels::dual_watch_speed},
    {"Channel after PTT", Kind::list, &CommonData::channel_after_ptt, nullptr, labels::channel_after_ptt},
    {"Monitor", Kind::list, &CommonData::monitor, nullptr, labels::enabled_first},
    {"Beep", Kind::list, &CommonData::beep, nullptr, labels::enabled_first},
    {"Lighting Lock", Kind::list, &CommonData::lighting_lock, nullptr, labels::disabled_first},
    {"Power Save", Kind::power_save},
    {"Tx Time-Out", Kind::list, &CommonData::tx_time_out, nullptr, labels::enabled_first},
    {"Tx Time-Out Time", Kind::list, &CommonData::tx_time_out_time, nullptr, labels::tx_time_out_time},
    {"Time-Out Resume", Kind::list, &CommonData::time_out_resume, nullptr, labels::time_out_resume},
    {"Squelch Tail Elim.", Kind::list, &CommonData::squelch_tail_elim, nullptr, labels::disabled_first},
    {"A Button", Kind::list, &CommonData::a_button, nullptr, labels::buttons},
    {"B Button", Kind::list, &CommonData::b_button, nullptr, labels::buttons},
    {"DTMF SelCall/Ch Name", Kind::list, &CommonData::dtmf_selcall, nullptr, labels::dtmf_selcall},
    {"Power-on Display", Kind::power_on_display},
    {"2-Tone Decoder", Kind::list, &CommonData::two_tone_group, nullptr, labels::two_tone_group},
    {"Priority Channel", Kind::priority},
    {"Prescaling", Kind::list, nullptr, &HardwareEnvironment::prescaling, labels::prescaling},
    {"Channel Step", Kind::list, nullptr, &HardwareEnvironment::channel_step, labels::channel_step},
    {"IF", Kind::if_frequency},
    {"Local Offset", Kind::list, nullptr, &HardwareEnvironment::local_offset, labels::local_offset},
    {"Default Split", Kind::split},
    {"Scan Speed", Kind::list, nullptr, &HardwareEnvironment::scan_speed, labels::scan_speed},
    {"Power Save Timer", Kind::list, nullptr, &HardwareEnvironment::power_save_timer, labels::power_save_timer},
}};

std::string mhz_text(std::int32_t hz) { return trim(format_frequency(hz)); }
// The label is wrapped in std::string so that + joins text whatever string-like type the lookup
// returns. A label of 023 gives D023.
std::string dcs_text(unsigned index) { return "D" + std::string(dcs_label(index)); }
std::string burst_text(unsigned index) { return trim(burst_label(index)); }
// An entry whose label is blank after trimming becomes six question marks, so the result is never
// empty and a pair keeps text on both sides of its slash.
std::string two_tone_text(unsigned group, unsigned index) {
    const std::string label = trim(two_tone_label(group, index));
    return label.empty() ? "??????" : label;
}
std::string pair_text(unsigned group, unsigned tone_a, unsigned tone_b) {
    return two_tone_text(group, tone_a) + "/" + two_tone_text(group, tone_b);
}

// The on flag wins over everything else: with on = 0 the result is off, and neither index is read.
// With on = 1, a nonzero dcs uses dcs_index and ignores ctcss_index, while dcs = 0 does the
// reverse.
std::string side_text(unsigned on, unsigned dcs, unsigned ctcss_index, unsigned dcs_index) {
    if (!on) return "off";
    return dcs ? dcs_text(dcs_index) : ctcss_text(ctcss_index);
}

}  // namespace kt4::tool::plan
