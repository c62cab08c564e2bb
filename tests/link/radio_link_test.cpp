// Sending to and reading from the radio through the interface box: the in-process radio on
// COM1 of the headless platform, keys scripted, time virtual.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "link/radio_link.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "platform/serial_posix.h"
#include "sim_radio.h"
#include "ui/screen.h"

namespace kt4 {
namespace {

using test::SimRadio;

// The messages are matched by their first 30 characters (see on_screen), and the three texts
// already differ within that length, so one cannot be mistaken for another.
constexpr std::string_view problem_text = "Problem detected with connection to Interface Box. Transfer aborted.";
constexpr std::string_view corrupt_text = "Sorry. there's an error in the received data. Conversion is being aborted.";
constexpr std::string_view unsaved_text = "Current data not yet saved. Load new data anyway?";

enum class Op { send, read };
// Lets one parameterized test body drive either direction, so the rules shared by both pop-ups are
// checked with the same script.
void run(Op op, AppContext& ctx) { op == Op::send ? send_to_radio(ctx) : read_from_radio(ctx); }
const char* op_name(Op op) { return op == Op::send ? "send" : "read"; }

// Encodes the data as the radio holds it, with the third encode_image argument fixed at true.
// working_radio_form() takes that argument from the settings instead. The image buffer is cut to
// radio_image_size, so the result can be compared whole with what the simulated radio received or
// delivered.
std::vector<std::uint8_t> radio_bytes(const RadioData& data, std::string_view name) {
    ImageBuffer image;
    encode_image(data, name, true, image, ImageForm::radio);
    return {image.begin(), image.begin() + radio_image_size};
}

// Message boxes draw their text on one or more rows; the start is enough to know it.
bool on_screen(const test::HeadlessPlatform& p, std::string_view text) {
    // Rows count from 1, so a first value of 0 means the text was not found. Looking for 30
    // characters keeps a line break further on in the box from hiding a match.
    return p.find(text.substr(0, 30)).first != 0;
}

// Common ground for the sending and reading tests: a screen with known contents, a simulated radio
// that can be replaced, and a way to compare the working data before and after a transfer.
class RadioLink : public ::testing::Test, protected test::AppFixture {
protected:
    // Something under the pop-up that it must put back.
    RadioLink() {
        // Each row gets its own letter, from 'B' on row 1 to 'Z' on row 25, so a row put back in
        // the wrong place shows up as well as one not put back at all.
        for (int r = 1; r <= 25; ++r)
            put_text_at(ctx, 1, r, std::string(80, static_cast<char>('A' + r)), 0x07);
    }
    // The rows the pop-up covers; the key bars are the main loop's to redraw.
    std::string popup_area() const {
        // Take this before and after a transfer and compare the two strings. Rows 1 to 4 and row
        // 25 are left out, so a change in the key bars does not fail the comparison.
        std::string s;
        for (int r = 5; r <= 24; ++r) s += p.text(r) + "\n";
        return s;
    }

    // Each call puts a new radio on the port and lets go of the fixture's hold on the previous
    // one, so a reference from an earlier call must not be used afterwards. An empty image is
    // enough for the sending tests, where the radio has nothing of its own to send.
    SimRadio& attach(std::vector<std::uint8_t> image = {}) {
        radio_ = std::make_shared<SimRadio>(std::move(image));
        p.attach_serial(0, radio_);
        return *radio_;
    }

    // What the working data would be if it were sent now.
    std::vector<std::uint8_t> working_radio_form() {
        // Reads the context at the moment of the call, so call it after a test's edits to the data
        // and before the transfer it is compared with.
        ImageBuffer image;
        encode_image(ctx.data, ctx.settings.working_file_name, ctx.settings.hardware_mode != 0, image,
                     ImageForm::radio);
        return {image.begin(), image.begin() + radio_image_size};
    }

    // Records the screen when the program next waits for a key.
    void snap(std::string& into) {
        // The string is captured by reference and filled while the transfer runs, so it must
        // outlive the call to send_to_radio or read_from_radio. Script steps run in the order they
        // are queued: a snap placed before a key shows the screen which that key answers.
        p.then([this, &into] { into = p.screen_dump(); });
    }

    // What a transfer that fails or is cancelled must leave alone. The image buffer is left out on
    // purpose, because a read that breaks off does leave its bytes there.
    struct State {
        RadioData data;
        std::string name;
        ImageBuffer snapshot;
        bool operator==(const State&) const = default;
    };
    // Returns copies, so a State taken before a transfer is not affected by what the transfer
    // does.
    State state() const { return {ctx.data, ctx.settings.working_file_name, ctx.saved_snapshot}; }

    std::shared_ptr<SimRadio> radio_;
};

// ---- sending ---------------------------------------------------------------------------

TEST_F(RadioLink, SendShowsItsFrameAndDeliversTheExactRadioImagePacedByFourMilliseconds) {
    // The channel edits make the image differ from the plain defaults, so sending defaults in
    // place of the working data would fail. The expected bytes are taken before the transfer and
    // would also show a change made to the data on the way out.
    SimRadio& radio = attach();
    ctx.data.channels[3].hidden = 0;
    ctx.data.channels[3].name = {'T', 'E', 'S', 'T'};
    const std::vector<std::uint8_t> expected = working_radio_form();
    const State before = state();
    const std::string screen_before = popup_area();

    // The script alternates looking and answering: the first prompt is recorded, space answers it,
    // then the second prompt and its time are recorded and space starts the sending. The time is
    // taken just before that last key, so the gap to the first byte can be measured from it.
    std::string at_connect, at_mon;
    std::int64_t mon_answered = 0;
    snap(at_connect);
    p.key(key::space);
    p.then([&] {
        at_mon = p.screen_dump();
        mon_answered = p.now_ms();
    });
    p.key(key::space);
    send_to_radio(ctx);

    EXPECT_EQ(radio.received(), expected);
    EXPECT_EQ(radio.init_params(), std::optional<std::uint8_t>(0xE7));
    EXPECT_EQ(radio.modem_control(), std::optional<std::uint8_t>(0x03));
    // The size is asserted first because the lines below use the first and the last time. With 469
    // bytes there are 468 gaps of at least 4 ms, so the bytes are spread over at least 1872 ms.
    // The pause after the last byte can be compared exactly because the clock is virtual.
    const auto& times = radio.receive_times();
    ASSERT_EQ(times.size(), radio_image_size);
    EXPECT_GE(times[0] - mon_answered, 4);
    for (std::size_t i = 1; i < times.size(); ++i) ASSERT_GE(times[i] - times[i - 1], 4) << "byte " << i;
    // Two seconds before DONE and two after.
    EXPECT_EQ(p.now_ms() - times.back(), 4000);

    // Cuts row r, counted from 1, out of a dump whose rows end in newlines. For row 1 the loop
    // does not run and the cut starts at 0; for row 3 it steps past two newlines. The substr calls
    // below count columns from 0, so substr(10, 26) covers screen columns 11 to 36.
    auto row = [](const std::string& dump, int r) {
        std::size_t at = 0;
        for (int i = 1; i < r; ++i) at = dump.find('\n', at) + 1;
        return dump.substr(at, dump.find('\n', at) - at);
    };
    EXPECT_EQ(row(at_connect, 10).substr(10, 26), " Send Data to Transceiver ");
    EXPECT_EQ(row(at_connect, 12).substr(8, 64), "  Connect cable to radio mic jack.  Hold PTT and MON key        ");
    EXPECT_EQ(row(at_connect, 13).substr(8, 58), "  simutaneously while turning the radio on.  Verify 'PROG'");
    EXPECT_EQ(row(at_connect, 14).substr(8, 37), "  shown on radio then Press [SPACE]. ");
    EXPECT_EQ(row(at_connect, 2).substr(41, 25), "[Esc] Return to Ch Editor");
    EXPECT_EQ(row(at_connect, 3).substr(41, 15), "[SPACE] Proceed");
    EXPECT_EQ(row(at_connect, 25),
              "  F1 Help F2       F3      F4      F5      F6      F7       F8 Ch Edit F9       ");
    // The second prompt goes on row 16, below the first. Its place must still be blank while the
    // first prompt waits, and the next check finds it filled after space.
    EXPECT_EQ(row(at_connect, 16).substr(8, 20), std::string(20, ' ')) << "MON prompt too early";
    EXPECT_EQ(row(at_mon, 16).substr(8, 58), "  Press the MON switch on the radio,  then press [SPACE]. ");

    EXPECT_EQ(popup_area(), screen_before);
    EXPECT_TRUE(state() == before) << "sending changed the working data";
    EXPECT_TRUE(p.script_done());
}

// One echo delay and the number of echoes the program should have taken when the last byte is out.
struct EchoCase {
    int delay_ms;
    std::size_t taken;  // echoes the program took, oldest first
};

// GoogleTest finds this by argument type and uses it to describe the parameter in its messages
// instead of dumping the bytes of the struct.
void PrintTo(const EchoCase& c, std::ostream* os) { *os << "echo delay " << c.delay_ms << " ms"; }

class RadioLinkEcho : public RadioLink, public ::testing::WithParamInterface<EchoCase> {};

// An echo is taken whenever one is waiting after a byte is sent: one that arrives after
// the next byte went out is taken then, as that byte's echo. None is waited for.
TEST_P(RadioLinkEcho, EchoesAreTakenWhenThereAndNeverWaitedFor) {
    // Byte 10 comes back with its bits inverted while the radio still receives the right one, so
    // the transfer must run to its end. Every case takes at least 465 echoes, so index 10 is
    // inside the expected list. Its size is asserted before the contents are compared, so a wrong
    // count is reported as such.
    SimRadio& radio = attach();
    radio.echo_delay_ms = GetParam().delay_ms;
    radio.corrupt_byte(10);  // an echo that differs from what was sent is no failure
    const std::vector<std::uint8_t> expected = working_radio_form();
    p.keys({key::space, key::space});
    send_to_radio(ctx);

    EXPECT_EQ(radio.received(), expected);
    ASSERT_EQ(radio.delivered().size(), GetParam().taken);
    std::vector<std::uint8_t> echoes(expected.begin(), expected.begin() + static_cast<long>(GetParam().taken));
    echoes[10] ^= 0xFF;
    EXPECT_EQ(radio.delivered(), echoes);
    EXPECT_TRUE(p.script_done());
}

// The counts follow from the 4 ms pacing and one echo taken per byte. With no delay an echo
// arrives 2.3 ms after its byte and is taken after the next one, so one of 469 is left over: 468.
// A delay of 2 ms makes it 4.3 ms, just past the next byte, so two are left: 467. Delays of 6 and
// 10 ms give 8.3 and 12.3 ms, which leave three and four.
INSTANTIATE_TEST_SUITE_P(Delays, RadioLinkEcho,
                         // An echo is on the line two byte times (2.3 ms) plus its delay after its byte went out.
                         ::testing::Values(EchoCase{0, 468}, EchoCase{1, 468}, EchoCase{2, 467},
                                           EchoCase{6, 466}, EchoCase{10, 465}),
                         [](const auto& info) { return "delay_" + std::to_string(info.param.delay_ms); });

// A driver holds what came in since the last read, not one byte as a PC's UART did: all of
// it goes before the send, none is taken for an echo.
TEST_F(RadioLink, BytesLeftInThePortAreAllDroppedBeforeSending) {
    SimRadio& radio = attach({0xAA, 0xBB, 0xCC});
    radio.echo = false;
    radio.press_ptt_at(p.now_ms() - 100);  // three stray bytes waiting
    std::size_t taken_before_sending = 0;
    p.key(key::space);
    p.then([&] { taken_before_sending = radio.delivered().size(); });
    p.key(key::space);
    send_to_radio(ctx);
    EXPECT_EQ(taken_before_sending, 3u);
    EXPECT_EQ(radio.delivered(), (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(radio.received().size(), radio_image_size);
}

// The fault is applied to the radio before the transfer starts; received is how many bytes the
// radio should have when the program gives up.
struct SendFault {
    const char* what;
    std::function<void(SimRadio&)> fault;
    std::size_t received;
};

void PrintTo(const SendFault& c, std::ostream* os) { *os << c.what; }

class RadioLinkSendFault : public RadioLink, public ::testing::WithParamInterface<SendFault> {};

// Both prompts are answered as usual, and the last key closes the message box. If no message came,
// that key would stay in the script and the final check would fail.
TEST_P(RadioLinkSendFault, StopsAtThatByteWithTheConnectionMessage) {
    SimRadio& radio = attach();
    GetParam().fault(radio);
    bool shown = false;
    p.keys({key::space, key::space});
    p.then([&] { shown = on_screen(p, problem_text); }).key(key::enter);
    send_to_radio(ctx);
    EXPECT_TRUE(shown);
    EXPECT_EQ(radio.received().size(), GetParam().received);
    EXPECT_TRUE(p.script_done());
}

// The two counts differ in kind. Losing DSR stops the sending at exactly 100 bytes. The line error
// comes with an echo, which is noticed one byte late: index 50 is the 51st byte, its echo is seen
// after the 52nd has gone out, so 52 are received.
INSTANTIATE_TEST_SUITE_P(
    Faults, RadioLinkSendFault,
    ::testing::Values(
        // The box loses DSR: the next send times out.
        SendFault{"dsr_drops", [](SimRadio& r) { r.drop_dsr_after_received = 100; }, 100},
        // A framing error arrives with the echo of byte 50: the status after byte 52 sees it.
        SendFault{"line_error", [](SimRadio& r) { r.line_error(50, serial_bits::framing_error); }, 52}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- no interface box, and leaving early ---------------------------------------------

void PrintTo(Op op, std::ostream* os) { *os << op_name(op); }

// Runs each test below once for sending and once for reading.
class RadioLinkBoth : public RadioLink, public ::testing::WithParamInterface<Op> {};

// The line is checked after the first prompt is answered, so one space is enough to bring up the
// message. Both second prompts contain "Press the", while the first one says "Press [SPACE]", so
// that search tells whether the program went too far.
TEST_P(RadioLinkBoth, WithoutDsrBothStopRightAfterTheFirstPrompt) {
    SimRadio& radio = attach();
    radio.dsr = false;
    const State before = state();
    const std::string screen_before = popup_area();
    std::string at_message;
    p.key(key::space);
    snap(at_message);
    p.key(key::enter);
    run(GetParam(), ctx);
    EXPECT_NE(at_message.find(problem_text.substr(0, 30)), std::string::npos) << at_message;
    EXPECT_EQ(at_message.find("Press the"), std::string::npos) << "went past the first prompt";
    EXPECT_TRUE(radio.received().empty());
    EXPECT_TRUE(state() == before);
    EXPECT_EQ(popup_area(), screen_before);
    EXPECT_TRUE(p.script_done());
}

// No radio is attached here. An absent device must end in the same message as a box without DSR.
TEST_P(RadioLinkBoth, NoDeviceOnThePortIsNoInterfaceBox) {
    bool shown = false;
    p.key(key::space);
    p.then([&] { shown = on_screen(p, problem_text); }).key(key::enter);
    run(GetParam(), ctx);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(p.script_done());
}

// The third script shows that other keys do nothing at the first prompt: if 'x' or Enter closed
// the pop-up, the Esc after it would be left over and script_done() would fail. The last two
// scripts leave from the second stage, the MON prompt when sending and the wait for the first byte
// when reading.
TEST_P(RadioLinkBoth, EscOrF8AtAPromptLeavesSilently) {
    const std::vector<std::vector<KeyCode>> scripts = {
        {key::esc}, {key::f8}, {'x', key::enter, key::esc}, {key::space, key::esc}, {key::space, key::f8}};
    // A new radio and a new State for each script keep one pass from hiding a change made by
    // another.
    for (const auto& keys : scripts) {
        SimRadio& radio = attach();
        radio.silent = true;  // a read never gets its first byte
        const State before = state();
        const std::string screen_before = popup_area();
        for (KeyCode k : keys) p.key(k);
        run(GetParam(), ctx);  // a message box would run out of keys
        EXPECT_TRUE(p.script_done());
        EXPECT_TRUE(radio.received().empty());
        EXPECT_TRUE(state() == before);
        EXPECT_EQ(popup_area(), screen_before);
    }
}

TEST_P(RadioLinkBoth, F1AtAPromptShowsTheTopicAndTheWaitGoesOn) {
    {
        // The inner block closes the stream, so the text is in the file before the program opens
        // it. Both topics are written each time, so that showing the wrong one of the two fails
        // the test.
        std::ofstream help(p.root() / "KT4.HLP");
        help << ":write_rom\nHow to send to the radio.\n:read_rom\nHow to read the radio.\n";
    }
    attach();
    std::string in_help, after_help;
    // The first Esc closes the help and the second leaves the pop-up. If the first closed both,
    // the second would stay in the script.
    p.key(key::f1);
    snap(in_help);
    p.key(key::esc);
    snap(after_help);
    p.key(key::esc);
    run(GetParam(), ctx);
    const char* topic = GetParam() == Op::send ? "How to send to the radio." : "How to read the radio.";
    EXPECT_NE(in_help.find(topic), std::string::npos) << in_help;
    EXPECT_NE(after_help.find("Connect cable to radio mic jack."), std::string::npos) << after_help;
    EXPECT_EQ(after_help.find(topic), std::string::npos);
    EXPECT_TRUE(p.script_done());
}

INSTANTIATE_TEST_SUITE_P(Ops, RadioLinkBoth, ::testing::Values(Op::send, Op::read),
                         [](const auto& info) { return std::string(op_name(info.param)); });

// ---- reading ---------------------------------------------------------------------------

class RadioRead : public RadioLink {
protected:
    // The radio holds the band V defaults with a few changes and its own file name.
    void SetUp() override {
        // The changes touch a channel and the common settings, and the file name differs from the
        // default one, so each of these can be seen to arrive. 146,506,250 Hz is a multiple of
        // 6.25 kHz but not of 5 or 12.5 kHz, so rounding to a coarser step would show. The data is
        // kept both decoded and encoded, and later edits to the context affect neither.
        RadioData d = ctx.data;
        d.channels[4].hidden = 0;
        d.channels[4].name = {'A', 'B', 'C', 'D'};
        d.channels[4].rx_freq_hz = 146'506'250;
        d.channels[4].tx_freq_hz = 146'506'250;
        d.common.beep = 1;
        d.common.priority_channel = 5;
        radio_data_ = d;
        image_ = radio_bytes(d, "radio1.ch");
    }

    // Space at the first prompt; the user presses PTT while the program waits.
    void answer_and_press_ptt(SimRadio& radio) {
        // Queues the keys up to the start of the transfer. A test that expects a question or a
        // message adds its answer after this call.
        p.key(key::space);
        p.then([&radio] { radio.press_ptt(); }).key('x');  // any key but Esc is ignored
    }

    RadioData radio_data_;
    std::vector<std::uint8_t> image_;
};

TEST_F(RadioRead, FillsTheWorkingDataBandFileNameAndSnapshot) {
    // A value the radio does not send must survive the read. The snapshot is taken after the edit
    // so that it counts as saved; otherwise the program would ask about unsaved data and the
    // script has no key for that.
    ctx.data.hardware.default_split = 60;  // the radio does not hold it
    take_snapshot(ctx);
    SimRadio& radio = attach(image_);
    std::string waiting;
    p.key(key::space);
    snap(waiting);
    p.then([&radio] { radio.press_ptt(); }).key('x');
    const std::string screen_before = popup_area();
    read_from_radio(ctx);

    EXPECT_NE(waiting.find("  Press the PTT switch on the radio."), std::string::npos) << waiting;
    EXPECT_NE(waiting.find(" Read Data from Transceiver "), std::string::npos);
    EXPECT_EQ(radio.delivered(), image_);
    RadioData expected = radio_data_;
    expected.hardware.default_split = 60;
    EXPECT_TRUE(ctx.data == expected);
    EXPECT_EQ(ctx.data.channels[4].rx_freq_hz, 146'506'250);
    EXPECT_EQ(ctx.data.band_index, 1);
    EXPECT_EQ(ctx.settings.working_file_name, "radio1.ch");
    EXPECT_FALSE(has_unsaved_changes(ctx)) << "the read data counts as saved";
    // The raw bytes stay at the start of the image buffer after a good read. The range is bounded
    // by the received image because the buffer may be longer.
    EXPECT_TRUE(std::equal(image_.begin(), image_.end(), ctx.image_buffer.begin()));
    EXPECT_EQ(popup_area(), screen_before);
    EXPECT_TRUE(p.script_done());
}

// An adapter hands echoes over late, in bursts: those of a write that nobody took are
// still in the port when the next read begins, and must not become its first bytes.
TEST_F(RadioRead, AfterAWriteWhoseEchoesCameLateTakesTheRadiosImage) {
    SimRadio& radio = attach(image_);
    radio.echo_delay_ms = 16;
    p.keys({key::space, key::space});
    send_to_radio(ctx);
    ASSERT_EQ(radio.images().size(), 1u);
    p.key(key::space);
    p.then([&radio] { radio.press_ptt(); }).key('x');
    read_from_radio(ctx);
    EXPECT_TRUE(ctx.data == radio_data_);
    EXPECT_EQ(ctx.settings.working_file_name, "radio1.ch");
    EXPECT_TRUE(p.script_done());
}

TEST_F(RadioRead, WaitsForThePttWithoutATimeLimit) {
    SimRadio& radio = attach(image_);
    const std::int64_t start = p.now_ms();
    // The hour passes on the virtual clock. The bound below also asks for at least two more
    // seconds between the press and the return.
    radio.press_ptt_at(start + 3'600'000);  // an hour later
    p.key(key::space);
    read_from_radio(ctx);
    EXPECT_EQ(ctx.settings.working_file_name, "radio1.ch");
    EXPECT_GE(p.now_ms() - start, 3'600'000 + 2000);
    EXPECT_TRUE(p.script_done());
}

// The 'x' shows that other keys do not end the wait. No byte may have been delivered and no
// message shown, since cancelling here is not an error.
TEST_F(RadioRead, EscOrF8WhileWaitingForTheFirstByteEndsSilently) {
    for (KeyCode leave : {key::esc, key::f8}) {
        SimRadio& radio = attach(image_);  // PTT is never pressed
        const State before = state();
        p.keys({key::space, 'x', leave});
        read_from_radio(ctx);  // a message box would run out of keys
        EXPECT_TRUE(p.script_done());
        EXPECT_TRUE(radio.delivered().empty());
        EXPECT_TRUE(state() == before);
    }
}

TEST_F(RadioRead, DsrDroppingWhileWaitingForThePttIsReportedWithoutAKey) {
    SimRadio& radio = attach(image_);
    const State before = state();
    std::string shown;
    p.key(key::space);
    // The box is unplugged while the program waits; the next key only comes after the box.
    p.then([&radio] { radio.dsr = false; });
    // Rows 12 and 13 are joined because the box may put the text on either of them. The Enter then
    // closes the box.
    p.then([&] { shown = p.text(12) + p.text(13); }).key(key::enter);
    read_from_radio(ctx);
    EXPECT_NE(shown.find("Problem detected with connection"), std::string::npos) << shown;
    EXPECT_TRUE(state() == before);
    EXPECT_TRUE(p.script_done());
}

// The working data starts on band index 1, so both passes change the band, the second one from 0
// to 2. No question comes in the second pass because the data read in the first counts as saved.
TEST_F(RadioRead, ARadioOfAnotherBandSwitchesTheBand) {
    for (unsigned band : {0u, 2u}) {
        ImageBuffer defaults{};
        load_band_defaults(band, defaults);
        attach({defaults.begin(), defaults.begin() + radio_image_size});
        answer_and_press_ptt(*radio_);
        read_from_radio(ctx);
        EXPECT_EQ(ctx.data.band_index, band);
        EXPECT_EQ(ctx.settings.working_file_name, "noname.ch");
        EXPECT_TRUE(p.script_done());
    }
}

// Anything but Y keeps the working data, including Enter and space, which confirm elsewhere. The
// question comes after the whole image has been delivered, so declining drops a complete, valid
// read.
TEST_F(RadioRead, UnsavedChangesAnsweredOtherThanYesChangeNothing) {
    for (KeyCode answer : {KeyCode('n'), key::esc, key::space, key::enter}) {
        ctx.data.channels[0].name = {'Z', 'Z', 'Z', 'Z'};
        const State before = state();
        SimRadio& radio = attach(image_);
        bool asked = false;
        answer_and_press_ptt(radio);
        p.then([&] { asked = on_screen(p, unsaved_text); }).key(answer);
        read_from_radio(ctx);
        EXPECT_TRUE(asked);
        EXPECT_EQ(radio.delivered().size(), radio_image_size);
        EXPECT_TRUE(state() == before) << "answer " << answer;
        EXPECT_TRUE(p.script_done());
    }
}

// Each pass makes the data unsaved again, because the read before it left everything saved.
// Channel 1 going back to its name in the radio shows that the working data is replaced and not
// merged.
TEST_F(RadioRead, UnsavedChangesAnsweredYesTakeTheRadioData) {
    for (KeyCode answer : {KeyCode('Y'), KeyCode('y')}) {
        ctx.data.channels[0].name = {'Z', 'Z', 'Z', 'Z'};
        attach(image_);
        answer_and_press_ptt(*radio_);
        p.key(answer);
        read_from_radio(ctx);
        EXPECT_EQ(ctx.data.channels[0].name, (std::array<char, 4>{'C', 'H', '0', '1'}));
        EXPECT_EQ(ctx.data.channels[4].name, (std::array<char, 4>{'A', 'B', 'C', 'D'}));
        EXPECT_FALSE(has_unsaved_changes(ctx));
        EXPECT_TRUE(p.script_done());
    }
}

TEST_F(RadioRead, NoQuestionWhenEverythingIsSaved) {
    attach(image_);
    answer_and_press_ptt(*radio_);
    read_from_radio(ctx);  // a question would run out of keys
    EXPECT_EQ(ctx.settings.working_file_name, "radio1.ch");
}

// A fault is set either on the radio, to disturb the line, or in the image, to make the radio hold
// bad data. The function that is not needed stays empty, and calling an empty std::function
// throws, so the test checks each before using it.
struct ReadFault {
    const char* what;
    std::function<void(SimRadio&)> radio_fault;
    std::function<void(std::vector<std::uint8_t>&)> image_fault;
    std::string_view message;
};

void PrintTo(const ReadFault& c, std::ostream* os) { *os << c.what; }

class RadioReadFault : public RadioRead, public ::testing::WithParamInterface<ReadFault> {};

// The image is spoiled before attach() because the radio is given its bytes there; the radio's own
// fault needs the attached object and comes after.
TEST_P(RadioReadFault, ReportsAndLeavesTheWorkingDataAlone) {
    std::vector<std::uint8_t> image = image_;
    if (GetParam().image_fault) GetParam().image_fault(image);
    SimRadio& radio = attach(image);
    if (GetParam().radio_fault) GetParam().radio_fault(radio);
    const State before = state();
    const std::uint8_t band_before = ctx.data.band_index;
    bool shown = false;
    answer_and_press_ptt(radio);
    p.then([&] { shown = on_screen(p, GetParam().message); }).key(key::enter);
    read_from_radio(ctx);
    EXPECT_TRUE(shown) << GetParam().what;
    EXPECT_TRUE(state() == before);
    EXPECT_EQ(ctx.data.band_index, band_before);
    EXPECT_TRUE(p.script_done());
}

// Trouble on the line, a stall or an overrun, gives the connection message. Bytes that all arrive
// but do not make a valid image give the data message.
INSTANTIATE_TEST_SUITE_P(
    Faults, RadioReadFault,
    ::testing::Values(
        ReadFault{"stall", [](SimRadio& r) { r.stall_after = 200; }, {}, problem_text},
        ReadFault{"line_error", [](SimRadio& r) { r.line_error(300, serial_bits::overrun_error); }, {},
                  problem_text},
        ReadFault{"corrupt_byte", [](SimRadio& r) { r.corrupt_byte(200, 0x01); }, {}, corrupt_text},
        // Byte 0's fixed nibble wrong, checksum put right: still not radio data.
        ReadFault{"fixed_nibble", {},
                  [](std::vector<std::uint8_t>& image) {
                      // The checksum moves by the same amount as byte 0, modulo 256: if byte 0
                      // went up by 3, byte 468 would too. This line must come first because it
                      // needs the old value of byte 0. With the sum right again, it is the check
                      // of the nibble itself that has to refuse the image.
                      image[468] = static_cast<std::uint8_t>(image[468] - image[0] + 0x4F);
                      image[0] = 0x4F;
                  },
                  corrupt_text}),
    [](const auto& info) { return std::string(info.param.what); });

// Bytes go into the image buffer as they arrive, before any check, so the first 200 are there
// although the read failed. The Enter closes the connection message.
TEST_F(RadioRead, AStalledReadKeepsWhatArrivedInTheImageBuffer) {
    SimRadio& radio = attach(image_);
    radio.stall_after = 200;
    answer_and_press_ptt(radio);
    p.key(key::enter);
    read_from_radio(ctx);
    EXPECT_EQ(radio.delivered().size(), 200u);
    EXPECT_TRUE(std::equal(image_.begin(), image_.begin() + 200, ctx.image_buffer.begin()));
}

}  // namespace
}  // namespace kt4
