#include "app/print_job.h"

#include <memory>
#include <string>
#include <string_view>

#include "reports/print_report.h"
#include "ui/screen.h"

namespace kt4 {

namespace {

// One DosFile write of the whole text, then the close, which for a print command is when
// its exit status comes in. False when either failed.
bool print_job(DosFile& prn, const std::string& text) {
    const long written = prn.write(text.data(), text.size());
    const bool closed = prn.close();
    return written == static_cast<long>(text.size()) && closed;
}

void not_ready(AppContext& ctx) {
    message_box(ctx, "Ooops, Printer not ready! Please try again.", MessageKind::press_a_key,
                BoxStyle::highlight_double);
}

}  // namespace

void print_report(AppContext& ctx) {
    const std::string_view name = ctx.settings.working_file_name;
    const std::string jobs[2] = {report_page1(ctx.data, name),
                                 report_page2(ctx.data, name) + report_page3(ctx.data, name)};
    for (const std::string& job : jobs) {
        std::unique_ptr<DosFile> prn = ctx.platform.fs().open("PRN", OpenMode::write_text);
        if (!prn || !print_job(*prn, job)) {
            // Saying nothing here would pass a lost report off as printed; the pages after
            // a failed job are not sent.
            not_ready(ctx);
            return;
        }
    }
}

void print_channel_data(AppContext& ctx) {
    show_key_help(ctx, no_key_help);
    if (!message_box(ctx, "Channel Data will be printed. Is printer ready?", MessageKind::yes_to_cancel,
                     BoxStyle::highlight_double))
        return;
    const std::uint8_t status = ctx.platform.printer_status(0);
    if ((status & (printer_bits::timeout | printer_bits::io_error | printer_bits::out_of_paper)) ||
        !(status & printer_bits::selected)) {
        not_ready(ctx);
        return;
    }
    print_report(ctx);
}

}  // namespace kt4
