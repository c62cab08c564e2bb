// Placeholder until the entry operations land: every entry is cancelled.
#include "chedit/entry.h"

namespace kt4 {

int edit_number_field(AppContext&, std::string_view, int, int, KeyCode, int, int, bool, std::string&,
                      std::string_view) {
    return 1;
}
bool find_list_entry(std::string_view, LabelList, std::int16_t& index) {
    index = 0;
    return false;
}
int pick_from_list(AppContext&, std::string_view, int, int, std::int16_t, int, int, LabelList, int,
                   std::int16_t&) {
    return 1;
}
int enter_frequency(AppContext&, std::string_view, std::int32_t&, int, int, KeyCode) { return 1; }
int check_band_limits(AppContext&, std::int32_t, bool) { return 1; }
int select_ctcss_tone(AppContext&, std::string_view, std::int16_t&, int, int, KeyCode, std::int16_t) { return 1; }
int select_dcs_code(AppContext&, std::string_view, std::int16_t&, int, int, KeyCode, std::int16_t) { return 1; }

}  // namespace kt4
