// Faults while saving and while transferring, through the whole program from start-up:
// whatever fails, the working data stays as it was, the program still knows whether it
// is saved, and the next save or send carries all of it.
#include "faulty_fs.h"
#include "model/channel_ops.h"
#include "model/image.h"
#include "platform/serial_posix.h"
#include "program_runner.h"
#include "robust_fixture.h"
#include "sim_radio.h"

namespace kt4::test {
namespace {

constexpr std::string_view not_saved = "Your changes have not been saved to disk! Quit anyway?";
constexpr std::string_view quit_saved = "Are you sure you want to quit the Editor?";
constexpr std::string_view write_error = "Sorry. Error writing file. Please try again.";
constexpr std::string_view write_protected = "File or disk is write-protected!";
constexpr std::string_view connection = "Problem detected with connection to Interface Box. Transfer aborted.";
constexpr std::string_view received_corrupt = "Sorry. there's an error in the received data. Conversion is being aborted.";

const KeyCode key_y = bios_key_for_char('y');
const KeyCode key_n = bios_key_for_char('n');

// A message box wraps its text; its first 30 characters are on its first line.
bool shows(const std::string& screen, std::string_view message) {
    return screen.find(message.substr(0, 30)) != std::string::npos;
}

class ProgramFaults : public RobustTest {
public:
    // Saves from the main screen under a full path, whatever the path editor starts with.
    void save_as(std::string_view path) {
        p.key(key::f4);
        for (int i = 0; i < 24; ++i) p.key(key::backspace);
        p.type(std::string(path) + "\r");
    }
    // The screen when the program next waits, kept in `into`.
    void note(std::vector<std::string>& into) {
        p.then([this, &into] { into.push_back(p.screen_dump()); });
    }
    void run() {
        const ProgramRun result = run_program_with(p);
        ASSERT_TRUE(result.exited_with(0)) << "script exhausted: " << result.script_exhausted;
    }
    // The records a data file holds, read as the program reads one.
    RadioData records_of(std::string_view relative) {
        const std::vector<std::uint8_t> bytes = read_file(relative);
        RadioData d = ctx.data;
        std::string name;
        ImageBuffer image{};
        EXPECT_EQ(bytes.size(), image.size()) << relative;
        std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
        EXPECT_EQ(decode_image(d, name, image, ImageForm::file), DecodeVerdict::ok) << relative;
        return d;
    }

    std::filesystem::path medium;  // a second drive's directory, when a case maps one
};

// ---- saving

struct SaveFault {
    std::string what;
    std::string target;                 // the path typed for the first save
    bool existing;                      // a file is there already (and is overwritten)
    std::function<void(ProgramFaults&)> arrange;
    std::function<void(ProgramFaults&)> clear;  // run before the second save
    std::string_view message;
};

void PrintTo(const SaveFault& f, std::ostream* os) { *os << f.what; }

FaultyFs* faults_of(ProgramFaults& t) { return dynamic_cast<FaultyFs*>(&t.p.fs()); }

std::vector<SaveFault> save_faults() {
    const auto none = [](ProgramFaults&) {};
    const auto heal = [](ProgramFaults& t) {
        FaultyFs& f = *faults_of(t);
        f.disk_full_after.reset();
        f.write_fails_after.reset();
        f.close_fails = false;
    };
    return {
        {"disk_full_new_file", "C:\\PLAN.CH", false,
         [](ProgramFaults& t) { install_faulty_fs(t.p).disk_full_after = 300; }, heal, write_error},
        {"disk_full_overwrite", "C:\\PLAN.CH", true,
         [](ProgramFaults& t) { install_faulty_fs(t.p).disk_full_after = 300; }, heal, write_error},
        {"nothing_fits", "C:\\PLAN.CH", false, [](ProgramFaults& t) { install_faulty_fs(t.p).disk_full_after = 0; },
         heal, write_error},
        {"write_fails_at_the_last_byte", "C:\\PLAN.CH", true,
         [](ProgramFaults& t) { install_faulty_fs(t.p).write_fails_after = 663; }, heal, write_error},
        {"close_fails", "C:\\PLAN.CH", false, [](ProgramFaults& t) { install_faulty_fs(t.p).close_fails = true; },
         heal, write_error},
        {"read_only_directory", "C:\\RO\\PLAN.CH", true,
         [](ProgramFaults& t) {
             t.make_dir("ro");
             t.write_file("ro/plan.ch", 664, 0x4F);
             std::filesystem::permissions(t.host("ro"), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
         },
         none, write_protected},
        {"read_only_drive", "A:\\PLAN.CH", false,
         [](ProgramFaults& t) {
             const std::filesystem::path medium = t.p.root().parent_path() / (t.p.root().filename().string() + "-a");
             t.p.map_drive('A', medium);
             std::filesystem::permissions(medium, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
             t.medium = medium;
         },
         none, write_protected},
    };
}

class SaveFaults : public ProgramFaults, public ::testing::WithParamInterface<SaveFault> {
protected:
    ~SaveFaults() override {
        if (!medium.empty()) {
            std::filesystem::permissions(medium, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
            std::filesystem::remove_all(medium);
        }
        if (std::filesystem::exists(host("ro")))
            std::filesystem::permissions(host("ro"), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
    }
};

TEST_P(SaveFaults, LoseNothing) {
    const SaveFault& fault = GetParam();
    if (fault.existing && fault.target == "C:\\PLAN.CH") write_file("plan.ch", 664, 0x4F);
    fault.arrange(*this);
    const std::filesystem::path target_dir =
        fault.target.starts_with("A:") ? medium : fault.target.starts_with("C:\\RO\\") ? host("ro") : p.root();
    std::vector<std::string> messages, first_question, second_question;

    skip_title(p);
    p.key(key::right).type("zzzz\r");  // channel 1 renamed: the data is not saved
    save_as(fault.target);
    if (fault.existing) p.key(key_y);  // overwrite
    note(messages);
    p.key(key::enter);
    p.key(key::esc);  // out of the selector, which opened again
    p.key(key::f8);
    note(first_question);
    p.key(key_n);  // stay
    p.then([this, &fault] { fault.clear(*this); });
    save_as("C:\\GOOD.CH");
    p.key(key::f8);
    note(second_question);
    p.key(key_y);
    ASSERT_NO_FATAL_FAILURE(run());

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(shows(messages[0], fault.message)) << messages[0];
    ASSERT_EQ(first_question.size(), 1u);
    EXPECT_TRUE(shows(first_question[0], not_saved)) << first_question[0];
    ASSERT_EQ(second_question.size(), 1u);
    EXPECT_TRUE(shows(second_question[0], quit_saved)) << second_question[0];
    // Where the save failed: the old file as it was, or nothing at all.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(target_dir))
        if (e.path().filename() != "good.ch") left.push_back(e.path().filename().string());
    if (fault.existing) {
        EXPECT_EQ(left, std::vector<std::string>{"plan.ch"});
        std::ifstream in(target_dir / "plan.ch", std::ios::binary);
        EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}),
                  std::vector<std::uint8_t>(664, 0x4F));
    } else if (target_dir != p.root()) {
        EXPECT_TRUE(left.empty());
    } else {
        EXPECT_FALSE(std::filesystem::exists(host("plan.ch")));
    }
    // The save that worked holds everything.
    const RadioData saved = records_of("good.ch");
    EXPECT_EQ(std::string(saved.channels[0].name.begin(), saved.channels[0].name.end()), "ZZZZ");
    RadioData expected = ctx.data;
    expected.channels[0].name = {'Z', 'Z', 'Z', 'Z'};
    EXPECT_TRUE(saved == expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaults, ::testing::ValuesIn(save_faults()),
                         [](const auto& info) { return info.param.what; });

// ---- transferring

// The radio behind a box whose DSR drops once the program has taken `after` bytes.
class DsrDropsPartWay final : public SerialDevice {
public:
    DsrDropsPartWay(std::shared_ptr<SimRadio> radio, std::size_t after) : radio_(std::move(radio)), after_(after) {}
    std::uint16_t init(std::uint8_t params, std::int64_t now) override { return radio_->init(params, now); }
    void set_modem_control(std::uint8_t mcr, std::int64_t now) override { radio_->set_modem_control(mcr, now); }
    std::uint16_t status(std::int64_t now) override { return radio_->status(now); }
    std::uint16_t send(std::uint8_t byte, std::int64_t now) override { return radio_->send(byte, now); }
    std::uint16_t receive(std::int64_t& now) override {
        if (radio_->delivered().size() >= after_) radio_->dsr = false;
        return radio_->receive(now);
    }
    std::optional<std::int64_t> next_data_time(std::int64_t now) override { return radio_->next_data_time(now); }

private:
    std::shared_ptr<SimRadio> radio_;
    std::size_t after_;
};

class TransferFaults : public ProgramFaults {
protected:
    // good.ch: the start-up data with channel 1 named GOOD, loaded first in every journey.
    TransferFaults() {
        write_file("good.ch", data_file("GOOD", "good.ch"));
        good_ = records_of("good.ch");
        ImageBuffer image;
        encode_image(good_, "good.ch", false, image, ImageForm::radio);
        good_radio_.assign(image.begin(), image.begin() + radio_image_size);
        // What a radio holds that differs from it.
        RadioData other = good_;
        other.channels[0].name = {'R', 'A', 'D', 'I'};
        encode_image(other, "radio.ch", false, image, ImageForm::radio);
        other_radio_.assign(image.begin(), image.begin() + radio_image_size);
    }

    void load_good() {
        p.key(key::f3);
        p.type("good.ch\r");
    }
    // F6 on the main screen, the one warning the data gives answered, both prompts.
    void send() {
        p.key(key::f6);
        p.key(key_y);  // "A or B button is set to CHG Group, ..."
        p.key(key::space);
        p.key(key::space);
    }
    // After the journey: the working data went whole to a second radio, saved whole, and
    // the program never thought it changed.
    void finish_and_check(std::shared_ptr<SimRadio>& second) {
        p.then([this, &second] {
            second = std::make_shared<SimRadio>();
            p.attach_serial(0, second);
        });
        send();
        save_as("C:\\AFTER.CH");
        p.key(key::f8);
        note(questions_);
        p.key(key_y);
        ASSERT_NO_FATAL_FAILURE(run());
        ASSERT_TRUE(second);
        EXPECT_EQ(second->received(), good_radio_);
        EXPECT_TRUE(records_of("after.ch") == good_);
        ASSERT_EQ(questions_.size(), 1u);
        EXPECT_TRUE(shows(questions_[0], quit_saved)) << questions_[0];
    }

    RadioData good_;
    std::vector<std::uint8_t> good_radio_, other_radio_;
    std::vector<std::string> questions_;
};

struct ReadFault {
    std::string what;
    std::function<std::shared_ptr<SerialDevice>(std::shared_ptr<SimRadio>)> device;
    std::string_view message;  // empty: the user leaves with Esc, nothing is shown
};

void PrintTo(const ReadFault& f, std::ostream* os) { *os << f.what; }

std::vector<ReadFault> read_faults() {
    auto with = [](std::function<void(SimRadio&)> f) {
        return [f](std::shared_ptr<SimRadio> r) -> std::shared_ptr<SerialDevice> {
            f(*r);
            return r;
        };
    };
    return {
        {"silence", with([](SimRadio& r) { r.silent = true; }), {}},
        {"stall_half_way", with([](SimRadio& r) { r.stall_after = 234; }), connection},
        {"dsr_drops_half_way",
         [](std::shared_ptr<SimRadio> r) -> std::shared_ptr<SerialDevice> {
             return std::make_shared<DsrDropsPartWay>(r, 234);
         },
         connection},
        {"line_error", with([](SimRadio& r) { r.line_error(300, serial_bits::framing_error); }), connection},
        {"corrupt_byte", with([](SimRadio& r) { r.corrupt_byte(200, 0x10); }), received_corrupt},
    };
}

class ReadFaults : public TransferFaults, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(ReadFaults, LoseNothing) {
    auto radio = std::make_shared<SimRadio>(other_radio_);
    p.attach_serial(0, GetParam().device(radio));
    std::vector<std::string> messages;
    std::shared_ptr<SimRadio> second;

    skip_title(p);
    load_good();
    p.key(key::f5);
    p.key(key::space);
    p.then([radio] { radio->press_ptt(); }).key('x');  // ignored while the radio sends
    if (GetParam().message.empty()) {
        p.key(key::esc);
    } else {
        note(messages);
        p.key(key::enter);
    }
    finish_and_check(second);

    if (!GetParam().message.empty()) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(shows(messages[0], GetParam().message)) << messages[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadFaults, ::testing::ValuesIn(read_faults()),
                         [](const auto& info) { return info.param.what; });

struct SendFault {
    std::string what;
    std::function<void(SimRadio&)> fault;
    std::size_t received;  // bytes the radio gets
    bool done;             // "  DONE!" rather than the connection message
};

void PrintTo(const SendFault& f, std::ostream* os) { *os << f.what; }

class SendFaults : public TransferFaults, public ::testing::WithParamInterface<SendFault> {};

// The echo is never waited for nor compared: a radio that stops echoing or echoes wrong
// still gets the whole image; a box that loses DSR stops the send at that byte.
TEST_P(SendFaults, LoseNothing) {
    auto radio = std::make_shared<SimRadio>();
    GetParam().fault(*radio);
    p.attach_serial(0, radio);
    std::vector<std::string> ends;
    std::shared_ptr<SimRadio> second;

    skip_title(p);
    load_good();
    send();
    if (!GetParam().done) {
        note(ends);
        p.key(key::enter);
    }
    finish_and_check(second);

    EXPECT_EQ(radio->received().size(), GetParam().received);
    EXPECT_TRUE(std::equal(radio->received().begin(), radio->received().end(), good_radio_.begin()));
    if (!GetParam().done) {
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_TRUE(shows(ends[0], connection)) << ends[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SendFaults,
    ::testing::Values(SendFault{"silence", [](SimRadio& r) { r.silent = true; }, radio_image_size, true},
                      SendFault{"echo_stalls_half_way", [](SimRadio& r) { r.stall_after = 234; }, radio_image_size, true},
                      SendFault{"corrupt_echo", [](SimRadio& r) { r.corrupt_byte(100, 0xFF); }, radio_image_size, true},
                      SendFault{"dsr_drops_half_way", [](SimRadio& r) { r.drop_dsr_after_received = 234; }, 234, false}),
    [](const auto& info) { return info.param.what; });

}  // namespace
}  // namespace kt4::test
