// The printed report: whole pages against the text the printer must get, and the two print
// jobs on "PRN".
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/print_job.h"
#include "app_fixture.h"
#include "report_pages.h"
#include "reports/print_report.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

using test::AppFixture;
using test::dots;
using test::PageShape;
using test::rx_page;
using test::tx_page;

// Tests edit ctx.data through ch() and common() and then ask for a page. Each page call renders
// the data anew, so a change must come before the call that should show it. GoogleTest builds a
// new fixture for each test, so edits do not carry over.
class ReportPages : public ::testing::Test, protected AppFixture {
protected:
    // Takes the channel number as the pages count it, from 1: ch(20) is index 19, printed as 2-04.
    // There is no range check here, and 0 would wrap to a huge index.
    ChannelRecord& ch(int number) { return ctx.data.channels[static_cast<std::size_t>(number - 1)]; }
    CommonData& common() { return ctx.data.common; }
    std::string page1() { return report_page1(ctx.data, "noname.ch"); }
    std::string page2() { return report_page2(ctx.data, "noname.ch"); }
    std::string page3() { return report_page3(ctx.data, "noname.ch"); }
};

// Channel 1 alone gets a written-out line. The other 31 are left out of the map, so the expected
// pages have dashes there, as for any hidden channel.
TEST_F(ReportPages, BandDefaultsPrintEveryPageExactly) {
    EXPECT_EQ(page1(), test::defaults_page1("noname.ch"));
    PageShape rx{.lines = {{1, test::defaults_rx_ch1}}};
    PageShape tx{.lines = {{1, test::defaults_tx_ch1}}};
    EXPECT_EQ(page2(), rx_page("noname.ch", rx));
    EXPECT_EQ(page3(), tx_page("noname.ch", tx));
    // The whole report is the pages end to end with nothing between them; each page already
    // carries its own closing form feed.
    EXPECT_EQ(report_text(ctx.data, "noname.ch"), page1() + page2() + page3());
}

TEST_F(ReportPages, HeaderCarriesTheWorkingFileName) {
    const std::string p = report_page2(ctx.data, "radio12.ch");
    // Compares the first line alone, against a literal instead of page_header(), so a mistake in
    // that helper cannot hide one in the report.
    EXPECT_EQ(p.substr(0, p.find('\n')), "-- radio12.ch --------------------------------------------------Page  2");
}

TEST_F(ReportPages, GroupTwoStartsAfterABlankLineOnBothChannelPages) {
    const std::string tail_1_16 = "    1-16  ----  ---.-----  ---.-  ---  ----.-  ----.-  ----  ---\n\n    2-01  ";
    EXPECT_NE(page2().find(tail_1_16), std::string::npos);
    // The transmit page has one tone column where the receive page has two, followed by lockout,
    // power and time-out, so its dashes differ.
    const std::string tx_tail_1_16 = "    1-16  ----  ---.-----  ---.-  ---  ----.-  ----  ---  ---\n\n    2-01  ";
    EXPECT_NE(page3().find(tx_tail_1_16), std::string::npos);
}

// One row of the priority table. Both expected texts are ten characters wide, so the name column
// stays in place whether or not the label is bracketed.
struct PriorityCase {
    const char* what;
    std::uint8_t priority;
    int shown;  // a channel made visible, 0 none
    // Zero means enabled here; 1 switches dual watch off.
    std::uint8_t dual_watch;
    // The header cell with its brackets and padding, the same on pages 2 and 3.
    std::string field;
    // The shown channel's label on its own line.
    std::string label;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Without it a
// case would be printed as raw bytes.
void PrintTo(const PriorityCase& c, std::ostream* os) { *os << c.what; }

class ReportPriority : public ReportPages, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(ReportPriority, HeaderFieldAndChannelLabel) {
    const PriorityCase& c = GetParam();
    common().priority_channel = c.priority;
    common().dual_watch = c.dual_watch;
    // Clearing hidden is what brings a channel onto the pages. With shown at 0 nothing is
    // uncovered, so a priority number can point at a channel that stays hidden.
    if (c.shown) ch(c.shown).hidden = 0;
    PageShape rx{.priority = c.field, .lines = {{1, test::defaults_rx_ch1}}};
    PageShape tx{.priority = c.field, .lines = {{1, test::defaults_tx_ch1}}};
    // Channel 1 is already in both maps; any other visible channel needs its own line, or the
    // expected page would have dashes there.
    if (c.shown > 1) {
        char nm[32];
        // The default name counts straight through both groups while the label starts again. For
        // channel 20 the label is 2-04, from 19 / 16 + 1 and 19 % 16 + 1, but the name is CH20.
        std::snprintf(nm, sizeof nm, "CH%02d", c.shown);
        rx.lines[c.shown] = c.label + std::string(nm) + "  150.00000  off    off  off     off     stop  off";
        tx.lines[c.shown] = c.label + std::string(nm) + "  150.00000  off    off  off     off   Hi   off";
    }
    EXPECT_EQ(page2(), rx_page("noname.ch", rx)) << c.what;
    EXPECT_EQ(page3(), tx_page("noname.ch", tx)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportPriority,
    ::testing::Values(
        // A hidden priority channel is not in force: "off" and its dashed line unbracketed.
        PriorityCase{"hidden", 3, 0, 0, "   [off ] ", ""},
        PriorityCase{"visible", 3, 3, 0, "   [1-03] ", "   [1-03] "},
        PriorityCase{"group 2", 20, 20, 0, "   [2-04] ", "   [2-04] "},
        // With dual watch disabled nothing is bracketed and the field shows dots.
        PriorityCase{"dual watch disabled", 3, 3, 1, "   [\xF9\xF9\xF9\xF9] ", "    1-03  "},
        PriorityCase{"dual watch disabled, none set", 0, 0, 1, "   [\xF9\xF9\xF9\xF9] ", ""},
        // An image can hold any byte here; one that names no channel means none.
        PriorityCase{"past the table", 40, 0, 0, "   [off ] ", ""}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in a case name, and the names must
        // differ within the suite. "group 2" becomes group_2.
        std::string n = info.param.what;
        // The cast matters because isalnum is undefined for a negative char.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// The three settings are looked for as one string, so their order and adjacency are checked along
// with the dots. Eight dots fill the width of "Disabled".
TEST_F(ReportPages, DualWatchDisabledDotsItsTwoSettingsOnPageOne) {
    common().dual_watch = 1;
    const std::string p = page1();
    EXPECT_NE(p.find("        Dual Watch:          Disabled\n"
                     "        Power-On Dual Watch: " + dots(8) + "\n"
                     "        Dual Watch Speed:    " + dots(8) + "\n"),
              std::string::npos)
        << p;
}

TEST_F(ReportPages, SixPointTwoFiveKilohertzChannelPrintsAllFiveDecimals) {
    // 146,506,250 Hz is 146.50625 MHz. The fifth decimal stands for 10 Hz, so a channel on a 6.25
    // kHz step needs all five, and four would lose the final 5.
    ch(1).rx_freq_hz = 146'506'250;
    ch(1).tx_freq_hz = 146'506'250;
    PageShape rx{.lines = {{1, "    1-01  CH01  146.50625  off    off  off     off     stop  off"}}};
    PageShape tx{.lines = {{1, "    1-01  CH01  146.50625  off    off  off     off   Hi   off"}}};
    EXPECT_EQ(page2(), rx_page("noname.ch", rx));
    EXPECT_EQ(page3(), tx_page("noname.ch", tx));
}

TEST_F(ReportPages, DtmfModeShowsCodesWithTransponderMarkOnlyOnTheReceivePage) {
    // Turns the name column into a code column, with other header captions on pages 2 and 3 and
    // another value on page 1.
    common().dtmf_selcall = 1;
    // The same stored 1 reads "DTMF Number" here and "Alpha Tag" while channel names are in use,
    // as the "alpha tag" case of ReportPage1 shows.
    common().power_on_display = 1;
    // Channel 1 has both flags, so its code 123 prints as "123T" on the receive page and as "123"
    // plus a blank on the transmit page.
    ch(1).dtmf_on = 1;
    ch(1).dtmf_transpond = 1;
    ch(1).dtmf_code = {'1', '2', '3'};
    ch(2).hidden = 0;  // DTMF off
    ch(2).dtmf_code = {'7', '7', '7'};
    ch(3).hidden = 0;
    ch(3).dtmf_on = 1;
    ch(3).dtmf_code = {'4', '5', '6'};
    ch(4).dtmf_transpond = 1;  // transpond without DTMF on: still off
    ch(4).hidden = 0;

    // On the receive page the dtmf flag changes just the captions; hidden channels keep four
    // dashes in the code column.
    PageShape rx{.dtmf = true,
                 .lines = {{1, "    1-01  123T  150.00000  off    off  off     off     stop  off"},
                           {2, "    1-02  off   150.00000  off    off  off     off     stop  off"},
                           {3, "    1-03  456   150.00000  off    off  off     off     stop  off"},
                           {4, "    1-04  off   150.00000  off    off  off     off     stop  off"}}};
    // On the transmit page the flag also narrows the dashes of hidden channels to three, padded to
    // keep the columns aligned.
    PageShape tx{.dtmf = true,
                 .lines = {{1, "    1-01  123   150.00000  off    off  off     off   Hi   off"},
                           {2, "    1-02  off   150.00000  off    off  off     off   Hi   off"},
                           {3, "    1-03  456   150.00000  off    off  off     off   Hi   off"},
                           {4, "    1-04  off   150.00000  off    off  off     off   Hi   off"}}};
    EXPECT_EQ(page2(), rx_page("noname.ch", rx));
    EXPECT_EQ(page3(), tx_page("noname.ch", tx));
    const std::string p = page1();
    EXPECT_NE(p.find("        DTMF SelCall/Ch Name:DTMF   \n"
                     "        Power-on Display:    DTMF Number\n"),
              std::string::npos)
        << p;
}

// Three channels cover the columns between them: the first with tone decoding and carrier lockout,
// the second with burst and tone lockout, the third with transmission inhibited. Each one is
// checked on both pages, since a setting must not leak into the other page's columns.
TEST_F(ReportPages, DecodersEncodersTonesLockOutAndPowerColumns) {
    common().two_tone_group = 2;  // custom: stored index and shown position differ
    ChannelRecord& a = ch(1);
    // Decoding is on with rx_dcs left unset, so the CTCSS column shows index 12 as 100.0 and the
    // DCS column says "off".
    a.rx_decode_on = 1;
    a.rx_ctcss_index = 12;
    a.tx_encode_on = 1;
    // With tx_dcs set the encoder goes the other way: CTCSS is "off" and DCS index 2 prints as
    // 026.
    a.tx_dcs = 1;
    a.tx_dcs_index = 2;
    a.tone_on = 1;
    // With the custom group, index 0 prints as 22 and index 4 as 01. A report that printed the
    // index, or index plus one, would fail here.
    a.tone_a_index = 0;
    a.tone_b_index = 4;
    a.burst_index = 9;  // stored but not in use
    a.scan_skip = 1;
    a.power_saver_on = 1;
    a.lockout_carrier = 1;
    a.low_power = 1;
    a.tot_on = 1;

    ChannelRecord& b = ch(2);
    b.hidden = 0;
    // Receive DCS with transmit CTCSS, the reverse of channel 1: index 103 prints as 754 and CTCSS
    // index 38 as 250.3.
    b.rx_decode_on = 1;
    b.rx_dcs = 1;
    b.rx_dcs_index = 103;
    b.tone_on = 1;
    // tone_is_burst chooses which side tone_on applies to. Set, it leaves both receive tones "off"
    // and prints burst index 31 as 2805.0; unset, as on channel 1, the receive tones print and the
    // burst column says "off".
    b.tone_is_burst = 1;
    b.burst_index = 31;
    b.tx_encode_on = 1;
    b.tx_ctcss_index = 38;
    b.lockout_tone = 1;

    ChannelRecord& c = ch(3);
    c.hidden = 0;
    // "Tx Inh" takes the place of the frequency and the columns after it are dashed, although an
    // encoder and the time-out are stored. The receive line prints as usual.
    c.tx_inhibit = 1;
    c.name = {'A', 'B', ' ', ' '};
    c.tx_encode_on = 1;  // nothing of the transmit side shows while inhibited
    c.tot_on = 1;

    PageShape rx{.lines = {{1, "    1-01  CH01  150.00000  100.0  off    22      01    skip  on "},
                           {2, "    1-02  CH02  150.00000  off    754  off     off     stop  off"},
                           {3, "    1-03  AB    150.00000  off    off  off     off     stop  off"}}};
    PageShape tx{.lines = {{1, "    1-01  CH01  150.00000  off    026  off     cw    Low  on "},
                           {2, "    1-02  CH02  150.00000  250.3  off  2805.0  tone  Hi   off"},
                           {3, "    1-03  AB     Tx Inh    ---.-  ---  ----.-  ----  ---  ---"}}};
    EXPECT_EQ(page2(), rx_page("noname.ch", rx));
    EXPECT_EQ(page3(), tx_page("noname.ch", tx));
}

// Each placeholder has the width of its column, so a bad index does not shift what follows: five
// question marks for CTCSS, three for DCS, six for a tone. A tone index that is inside the table
// but has no tone in the chosen group gives six blanks instead.
TEST_F(ReportPages, IndicesPastTheirTablesPrintPlaceholders) {
    ch(1).rx_decode_on = 1;
    ch(1).rx_ctcss_index = 100;
    ch(1).tx_encode_on = 1;
    ch(1).tx_dcs = 1;
    ch(1).tx_dcs_index = 127;
    ch(1).tone_on = 1;
    ch(1).tone_a_index = 31;  // group 1,2,3 has no tone there: blank label
    ch(1).tone_b_index = 40;
    PageShape rx{.lines = {{1, "    1-01  CH01  150.00000  ?????  off          ??????  stop  off"}}};
    PageShape tx{.lines = {{1, "    1-01  CH01  150.00000  off    ???  off     off   Hi   off"}}};
    EXPECT_EQ(page2(), rx_page("noname.ch", rx));
    EXPECT_EQ(page3(), tx_page("noname.ch", tx));
}

TEST_F(ReportPages, CommonSwitchesOffPutDotsInTheirColumnsAndSettings) {
    // The switches do not share a polarity: 1 disables the scan and the time-out, while 0 disables
    // power saving.
    common().channel_scan = 1;
    common().power_save = 0;
    common().tx_time_out = 1;
    // These would print "skip" and "on" if the common switches were enabled. They are set to show
    // that the dots win over what the channel stores.
    ch(1).scan_skip = 1;
    ch(1).power_saver_on = 1;
    ch(1).tot_on = 1;
    ch(2).hidden = 0;
    ch(2).tx_inhibit = 1;

    PageShape rx{.lines = {{1, "    1-01  CH01  150.00000  off    off  off     off     " + dots(4) + "  " + dots(3)},
                           {2, "    1-02  CH02  150.00000  off    off  off     off     " + dots(4) + "  " + dots(3)}}};
    // Channel 2 shows which rule goes first in the time-out column. An inhibited channel has
    // dashes there while the time-out is enabled, but dots once it is disabled for the whole
    // radio.
    PageShape tx{.lines = {{1, "    1-01  CH01  150.00000  off    off  off     off   Hi   " + dots(3)},
                           {2, "    1-02  CH02   Tx Inh    ---.-  ---  ----.-  ----  ---  " + dots(3)}}};
    // Hidden channels get the dots too. The scan argument includes the two blanks that separate it
    // from the save column, as the default "----  " does.
    EXPECT_EQ(page2(), rx_page("noname.ch", rx, dots(4) + "  ", dots(3)));
    EXPECT_EQ(page3(), tx_page("noname.ch", tx, dots(3)));

    // Page 1 is built by editing the default text, so lines that should not change are compared as
    // well.
    std::string expected1 = test::defaults_page1("noname.ch");
    // An ASSERT returns from the function it stands in, here the lambda, which must therefore
    // return void. After a failed search the page is left as it was and the later swaps still run.
    auto swap = [&](const std::string& from, const std::string& to) {
        const auto at = expected1.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected1.replace(at, from.size(), to);
    };
    swap("Channel Scan:        Enabled \n", "Channel Scan:        Disabled\n");
    // Settings that depend on a disabled switch turn into dots: two below the scan and two below
    // the time-out. Power saving has no such lines and just reads "Disabled".
    swap("Scan-Stop Resume:    carrier\n", "Scan-Stop Resume:    " + dots(8) + "\n");
    swap("User Scan Program:   Disabled\n", "User Scan Program:   " + dots(8) + "\n");
    swap("Power Save:          600ms/300ms\n", "Power Save:          Disabled\n");
    swap("Tx Time-Out:         Enabled \n", "Tx Time-Out:         Disabled\n");
    swap("Tx Time-Out Time:    1 min \n", "Tx Time-Out Time:    " + dots(8) + "\n");
    swap("Time-Out Resume:     0 sec \n", "Time-Out Resume:     " + dots(8) + "\n");
    EXPECT_EQ(page1(), expected1);
}

// One edit of the default data and the text it must produce. The line may hold a newline to cover
// two neighbouring rows, as the "buttons" case does.
struct Page1Case {
    const char* what;
    std::function<void(RadioData&)> change;
    std::string line;
};

void PrintTo(const Page1Case& c, std::ostream* os) { *os << c.what; }

class ReportPage1 : public ReportPages, public ::testing::WithParamInterface<Page1Case> {};

TEST_P(ReportPage1, Line) {
    GetParam().change(ctx.data);
    const std::string p = page1();
    // The newlines on both sides make it a match of the whole line, so the padding blanks after a
    // value such as "Alpha Tag  " count.
    EXPECT_NE(p.find("\n" + GetParam().line + "\n"), std::string::npos) << GetParam().what << "\n" << p;
}

// The IF is stored in tenths of a MHz and padded to two digits: 5 prints as 00.5 and 455 as 45.5.
// The power save line gives the sleep time, power_save times the timer, and then the timer: 4 x
// 100 ms is 400ms, and 15 x 300 ms is 4.5s, in seconds because it is long.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportPage1,
    ::testing::Values(
        Page1Case{"if below ten", [](RadioData& d) { d.hardware.if_frequency = 5; }, "        IF:                  00.5MHz"},
        Page1Case{"if three digits", [](RadioData& d) { d.hardware.if_frequency = 455; },
                  "        IF:                  45.5MHz"},
        Page1Case{"fast timer", [](RadioData& d) { d.hardware.power_save_timer = 1; d.common.power_save = 4; },
                  "        Power Save:          400ms/100ms"},
        Page1Case{"long sleep", [](RadioData& d) { d.common.power_save = 15; },
                  "        Power Save:          4.5s/300ms"},
        Page1Case{"step", [](RadioData& d) { d.hardware.channel_step = 1; },
                  "        Channel Step:        10.0,12.5kHz"},
        Page1Case{"prescaling", [](RadioData& d) { d.hardware.prescaling = 1; },
                  "        Prescaling:          1/128"},
        Page1Case{"alpha tag", [](RadioData& d) { d.common.power_on_display = 1; },
                  "        Power-on Display:    Alpha Tag  "},
        Page1Case{"custom tones", [](RadioData& d) { d.common.two_tone_group = 2; },
                  "        2-Tone Decoder:      Custom Tone"},
        Page1Case{"buttons", [](RadioData& d) { d.common.a_button = 4; d.common.b_button = 2; },
                  "        A Button:            Accessory  \n        B Button:            Talk Around"},
        Page1Case{"after ptt", [](RadioData& d) { d.common.channel_after_ptt = 2; },
                  "        Channel after PTT:   Last Busy"}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// ---- print jobs -----------------------------------------------------------------------

// Keeps every "PRN" job apart; every other path goes to the real file system.
class JobRecordingFs final : public DosFileSystem {
public:
    // Takes over the wrapped file system, which lives as long as the recorder does.
    explicit JobRecordingFs(std::unique_ptr<DosFileSystem> inner) : inner_(std::move(inner)) {}
    // The bytes each job accepted, in the order the jobs were opened. An opened job has an entry
    // even if nothing was written to it.
    std::vector<std::string> jobs;
    std::vector<OpenMode> modes;
    // Counts jobs, not calls: a second close of the same job adds nothing.
    int closed = 0;
    // How many opens of "PRN" still succeed; later ones fail with not_ready.
    int opens_allowed = 100;
    // Job n (0-based) fails: its write (-1, nothing taken), a short write (half taken),
    // or its close (a print command that ends with an error).
    enum class Fault { none, write, short_write, close };
    Fault fault = Fault::none;
    // Has no effect while fault is none, so the default of 0 does not make the first job fail.
    std::size_t faulty_job = 0;

    std::unique_ptr<DosFile> open(std::string_view path, OpenMode mode, DosError* error) override {
        if (path != "PRN") return inner_->open(path, mode, error);
        // The test uses the value before the decrement. With 1 allowed, the first open sees 1 and
        // passes, and the second sees 0 and is refused.
        if (opens_allowed-- <= 0) {
            if (error) *error = DosError::not_ready;
            return nullptr;
        }
        modes.push_back(mode);
        // The entry has to exist before the Job is made, because the Job's number is the index of
        // the last entry.
        jobs.emplace_back();
        return std::make_unique<Job>(*this, jobs.size() - 1);
    }
    DosError remove_file(std::string_view p) override { return inner_->remove_file(p); }
    DosError rename(std::string_view a, std::string_view b) override { return inner_->rename(a, b); }
    DosError make_directory(std::string_view p) override { return inner_->make_directory(p); }
    DosError remove_directory(std::string_view p) override { return inner_->remove_directory(p); }
    DosError change_directory(std::string_view p) override { return inner_->change_directory(p); }
    int current_drive() override { return inner_->current_drive(); }
    void set_current_drive(int d) override { inner_->set_current_drive(d); }
    DosError current_directory(std::string& out) override { return inner_->current_directory(out); }
    DosError find_first(std::string_view p, std::uint8_t a, DosFindData& f) override {
        return inner_->find_first(p, a, f);
    }
    DosError find_next(DosFindData& f) override { return inner_->find_next(f); }
    DosError get_attributes(std::string_view p, std::uint8_t& a) override { return inner_->get_attributes(p, a); }

private:
    // Refers to its text by index, not by reference, since a later open may make the jobs vector
    // move its strings. The recorder must outlive the job.
    class Job final : public DosFile {
    public:
        Job(JobRecordingFs& fs, std::size_t n) : fs_(fs), n_(n) {}
        long read(void*, std::size_t) override { return -1; }
        // A write fault returns before anything is stored, so the job's text stays empty. A short
        // write stores and reports half: of 100 bytes, 50 are kept and 50 returned, which the
        // caller can notice only by comparing the count.
        long write(const void* data, std::size_t count) override {
            if (closed_) return -1;
            const bool faulty = n_ == fs_.faulty_job;
            if (faulty && fs_.fault == Fault::write) return -1;
            if (faulty && fs_.fault == Fault::short_write) count /= 2;
            fs_.jobs[n_].append(static_cast<const char*>(data), count);
            return static_cast<long>(count);
        }
        long length() override { return -1; }
        bool flush() override { return true; }
        // A job counts as closed even when its close is the one that fails. Merely destroying a
        // job does not count, so the closed total shows that close() was really called.
        bool close() override {
            if (!closed_) ++fs_.closed;
            closed_ = true;
            return !(n_ == fs_.faulty_job && fs_.fault == Fault::close);
        }

    private:
        JobRecordingFs& fs_;
        std::size_t n_;
        bool closed_ = false;
    };
    std::unique_ptr<DosFileSystem> inner_;
};

class PrintReport : public ::testing::Test, protected AppFixture {
protected:
    // Call it before print_report(). It wraps the current file system and hands the recorder to p,
    // which owns it from then on; the reference stays good because moving the unique_ptr does not
    // move the object.
    JobRecordingFs& record_jobs() {
        auto fs = std::make_unique<JobRecordingFs>(p.take_fs());
        JobRecordingFs& ref = *fs;
        p.replace_fs(std::move(fs));
        return ref;
    }
};

TEST_F(PrintReport, PageOneIsOneJobAndTheChannelPagesAnother) {
    ctx.data.common.dual_watch = 1;  // dots go to the printer as they are
    JobRecordingFs& fs = record_jobs();
    // Taken to show that a report which prints without trouble leaves nothing behind on the
    // screen.
    const std::string before = p.screen_dump();
    print_report(ctx);
    ASSERT_EQ(fs.jobs.size(), 2u);
    EXPECT_EQ(fs.closed, 2);
    EXPECT_EQ(fs.modes, (std::vector<OpenMode>{OpenMode::write_text, OpenMode::write_text}));
    std::string page1 = test::defaults_page1("noname.ch");
    const std::string on = "Dual Watch:          Enabled \n"
                           "        Power-On Dual Watch: Disabled\n"
                           "        Dual Watch Speed:    Slow\n";
    // If the default text no longer held these lines, find() would give npos and replace() would
    // throw, failing the test instead of comparing an unedited page.
    page1.replace(page1.find(on), on.size(),
                  "Dual Watch:          Disabled\n"
                  "        Power-On Dual Watch: " + dots(8) + "\n"
                  "        Dual Watch Speed:    " + dots(8) + "\n");
    EXPECT_EQ(fs.jobs[0], page1);
    PageShape rx{.priority = "   [" + dots(4) + "] ", .lines = {{1, test::defaults_rx_ch1}}};
    PageShape tx{.priority = "   [" + dots(4) + "] ", .lines = {{1, test::defaults_tx_ch1}}};
    // Pages 2 and 3 share the second job, with page 2's form feed between them.
    EXPECT_EQ(fs.jobs[1], rx_page("noname.ch", rx) + tx_page("noname.ch", tx));
    EXPECT_EQ(p.screen_dump(), before);
}

// Runs without the recorder, so the text goes through the fixture's own printer device, and
// printed() is compared with both jobs joined.
TEST_F(PrintReport, GoesToThePrinterDevice) {
    print_report(ctx);
    EXPECT_EQ(p.print_jobs(), 2);
    EXPECT_EQ(p.printed(), test::defaults_page1("noname.ch") +
                               rx_page("noname.ch", PageShape{.lines = {{1, test::defaults_rx_ch1}}}) +
                               tx_page("noname.ch", PageShape{.lines = {{1, test::defaults_tx_ch1}}}));
}

TEST_F(PrintReport, PrinterDeviceThatWillNotOpenIsReportedAndNothingPrints) {
    p.printer_device_opens = false;
    // Stays at 0 unless the callback finds the message, so the check below also fails if no
    // message box ever waited for a key.
    std::pair<int, int> at{0, 0};
    const std::string before = p.screen_dump();
    // Queued before the call because print_report() does not return until the box is answered. The
    // callback looks at the screen while the message is up, and then the key dismisses it.
    p.then([&] { at = p.find("Ooops, Printer not ready! Please try again."); }).key(key::enter);
    print_report(ctx);
    EXPECT_NE(at.first, 0) << "no message";
    EXPECT_EQ(p.print_jobs(), 0);
    EXPECT_EQ(p.printed(), "");
    EXPECT_TRUE(p.script_done());
    // The message box must put back what it covered.
    EXPECT_EQ(p.screen_dump(), before);
}

TEST_F(PrintReport, ChannelPagesThatCannotOpenAreReportedAfterPageOne) {
    JobRecordingFs& fs = record_jobs();
    // Page 1 opens and prints; the open for the channel pages is the one refused. What was already
    // printed stays in its job.
    fs.opens_allowed = 1;
    std::pair<int, int> at{0, 0};
    p.then([&] { at = p.find("Ooops, Printer not ready! Please try again."); }).key(key::space);
    print_report(ctx);
    ASSERT_EQ(fs.jobs.size(), 1u);
    EXPECT_EQ(fs.jobs[0], test::defaults_page1("noname.ch"));
    EXPECT_NE(at.first, 0) << "no message";
    EXPECT_TRUE(p.script_done());
}

// A job whose write or close fails is a report not printed: the not-ready message, and
// the pages after it are not sent. Every job that was opened is closed.
TEST_F(PrintReport, AJobThatFailsIsReportedAndThePagesAfterItAreNotSent) {
    using Fault = JobRecordingFs::Fault;
    struct Case {
        const char* what;
        Fault fault;
        std::size_t job;
    } cases[] = {{"write of page 1", Fault::write, 0},       {"short write of page 1", Fault::short_write, 0},
                 {"close of page 1", Fault::close, 0},       {"write of pages 2-3", Fault::write, 1},
                 {"short write of pages 2-3", Fault::short_write, 1}, {"close of pages 2-3", Fault::close, 1}};
    // One recorder serves all the cases, so jobs and closed are reset in each round. The allowance
    // of opens is not: three cases use one open and three use two, 9 of the 100.
    JobRecordingFs& fs = record_jobs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs.jobs.clear();
        fs.closed = 0;
        fs.fault = c.fault;
        fs.faulty_job = c.job;
        const std::string before = p.screen_dump();
        std::vector<std::pair<int, int>> message, prompt;
        // The message and its prompt are looked up in the same callback, while the box is on the
        // screen.
        p.then([&] {
             message.push_back(p.find("Ooops, Printer not ready! Please try again."));
             prompt.push_back(p.find(" Push a key "));
         }).key(key::enter);
        print_report(ctx);
        EXPECT_TRUE(p.script_done());
        // Must stop the test when it fails, since the next lines read the first element.
        ASSERT_EQ(message.size(), 1u) << "no message box";
        EXPECT_NE(message[0].first, 0) << "no not-ready message";
        EXPECT_NE(prompt[0].first, 0) << "not the press-a-key kind";
        // With job 0 failing one job exists, with job 1 failing two; one more would mean printing
        // went on after the failure.
        EXPECT_EQ(fs.jobs.size(), c.job + 1) << "a job was started after the failed one";
        EXPECT_EQ(fs.closed, static_cast<int>(c.job + 1));
        EXPECT_EQ(p.screen_dump(), before);
    }
}

}  // namespace
}  // namespace kt4
