// The in-process radio of the headless platform, driven through the platform's serial
// operations in virtual time.
#include <gtest/gtest.h>

#include "headless_platform.h"
#include "model/channel_ops.h"
#include "platform/serial_posix.h"
#include "sim_radio.h"

namespace kt4::test {
namespace {

// A missing DSR is not covered by this mask; port_open() tests for it separately.
constexpr std::uint16_t failure_bits = serial_bits::timeout | serial_bits::framing_error |
                                       serial_bits::parity_error | serial_bits::overrun_error;

std::vector<std::uint8_t> band_v() {
    const auto& img = band_default_image(1);
    return {img.begin(), img.end()};
}

class SimRadioTest : public ::testing::Test {
protected:
    HeadlessPlatform p;
    // Shared with the platform once attached, so a test can set faults and read the records
    // through this pointer while the platform drives the same radio.
    std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>(band_v());

    // Attaches to port 0. Some tests attach another radio there later, and from then on the
    // platform talks to that one.
    void SetUp() override { p.attach_serial(0, radio); }

    bool port_open() {
        p.serial_set_modem_control(0, 3);
        const std::uint16_t s = p.serial_init(0, 0xE7);
        return !(s & serial_bits::timeout) && (s & serial_bits::dsr);
    }

    // Receives until a failure or `limit` bytes; the bytes and the failing status.
    std::pair<std::vector<std::uint8_t>, std::uint16_t> receive_all(std::size_t limit = 1000) {
        std::vector<std::uint8_t> got;
        while (got.size() < limit) {
            const std::uint16_t r = p.serial_receive(0);
            // The byte that came with the failure is not added to the bytes returned. Reaching
            // `limit` gives status 0; the default of 1000 is more than one image of 469, so such a
            // run ends by a time-out or a fault.
            if (r & failure_bits) return {got, r};
            got.push_back(static_cast<std::uint8_t>(r & 0xFF));
        }
        return {got, 0};
    }
};

TEST_F(SimRadioTest, WithoutTheBoxThereIsNoDsrAndNothingGoesOut) {
    radio->dsr = false;
    EXPECT_FALSE(port_open());
    EXPECT_FALSE(p.serial_status(0) & serial_bits::dsr);
    EXPECT_TRUE(p.serial_send(0, 0x42) & serial_bits::timeout);
    // The byte must be refused before it reaches the radio, not merely reported as failed.
    EXPECT_TRUE(radio->received().empty());
}

TEST_F(SimRadioTest, RecordsTheSettingsAndModemLines) {
    ASSERT_TRUE(port_open());
    EXPECT_EQ(radio->init_params(), 0xE7);
    EXPECT_EQ(radio->modem_control(), 3);
}

TEST_F(SimRadioTest, PttSendsTheImageAtTheLinesPace) {
    ASSERT_TRUE(port_open());
    const std::int64_t start = p.now_ms();
    // The press lies 500 ms ahead on the virtual clock, so there is nothing to read yet at the
    // next line.
    radio->press_ptt_at(start + 500);
    EXPECT_FALSE(p.serial_status(0) & serial_bits::data_ready);
    // Waiting for the first byte takes until it has crossed the line.
    EXPECT_EQ(p.wait_input(wait_for::serial, -1), wait_for::serial);
    EXPECT_EQ(p.now_ms(), start + 502);  // 500 ms, then 1.146 ms of line time, rounded up
    EXPECT_TRUE(p.serial_status(0) & serial_bits::data_ready);
    // The limit is the exact image size, because one more receive would wait for its time-out,
    // move the clock and upset the time check below.
    const auto [got, failure] = receive_all(radio_image_size);
    EXPECT_EQ(failure, 0);
    EXPECT_EQ(got, band_v());
    EXPECT_EQ(radio->delivered(), band_v());
    // 469 bytes of 11 bits at 9600 baud: 537.4 ms.
    EXPECT_EQ(p.now_ms(), start + 500 + 538);
    EXPECT_TRUE(p.serial_receive(0) & serial_bits::timeout);
}

TEST_F(SimRadioTest, PttNowStartsFromTheRadiosLastContact) {
    ASSERT_TRUE(port_open());
    p.delay_ms(100);
    // This contact tells the radio that 100 ms have passed; press_ptt() takes no time of its own
    // and starts from there.
    p.serial_status(0);
    radio->press_ptt();
    const auto [got, failure] = receive_all(radio_image_size);
    EXPECT_EQ(got.size(), radio_image_size);
    EXPECT_EQ(failure, 0);
}

TEST_F(SimRadioTest, WithoutPttTheReceiveTimesOutAfterTheDriversTimeOut) {
    ASSERT_TRUE(port_open());
    const std::int64_t start = p.now_ms();
    // 0 means that nothing arrived, and the virtual clock has moved by the full 2000 ms.
    EXPECT_EQ(p.wait_input(wait_for::serial, 2000), 0u);
    EXPECT_EQ(p.now_ms(), start + 2000);
    const std::uint16_t r = p.serial_receive(0);
    EXPECT_TRUE(r & serial_bits::timeout);
    EXPECT_EQ(r & 0xFF, 0);
    // The receive waits its own full time-out on top of the 2000 ms already spent; the earlier
    // wait is not credited to it.
    EXPECT_EQ(p.now_ms(), start + 2000 + serial_receive_timeout_ms);
}

TEST_F(SimRadioTest, EveryByteSentIsCollectedAndEchoed) {
    ASSERT_TRUE(port_open());
    const auto image = band_v();
    std::vector<std::uint8_t> echoes;
    for (std::uint8_t b : image) {
        p.delay_ms(4);
        ASSERT_FALSE(p.serial_send(0, b) & serial_bits::timeout);
        const std::uint16_t s = p.serial_status(0);
        ASSERT_FALSE(s & failure_bits);
        // The status is read directly after the send, so what is ready here is the echo of the
        // byte before. The first byte finds none.
        if (s & serial_bits::data_ready) echoes.push_back(static_cast<std::uint8_t>(p.serial_receive(0) & 0xFF));
    }
    EXPECT_EQ(radio->received(), image);
    // With 4 ms between bytes each echo is back before the next byte goes, but the last.
    EXPECT_EQ(echoes.size(), image.size() - 1);
    const auto [rest, failure] = receive_all();
    echoes.insert(echoes.end(), rest.begin(), rest.end());
    // With no limit given, the collecting of the last echo ends by a time-out, which is expected
    // here.
    EXPECT_TRUE(failure & serial_bits::timeout);
    EXPECT_EQ(echoes, image);
    ASSERT_EQ(radio->receive_times().size(), image.size());
    EXPECT_EQ(radio->receive_times()[1] - radio->receive_times()[0], 4);
}

TEST_F(SimRadioTest, ALateEchoIsReadAsALaterBytesEcho) {
    radio->echo_delay_ms = 10;
    ASSERT_TRUE(port_open());
    std::vector<std::uint8_t> echoes;
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    for (std::uint8_t b : bytes) {
        p.delay_ms(4);
        p.serial_send(0, b);
        if (p.serial_status(0) & serial_bits::data_ready) echoes.push_back(static_cast<std::uint8_t>(p.serial_receive(0)));
    }
    // 10 ms late, the first echo is there only when the fifth byte has gone out.
    EXPECT_EQ(echoes, (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(SimRadioTest, FaultsSilenceStallCorruptionAndLineErrors) {
    {
        // Each block attaches a fresh radio to the same port, so no fault or record carries over
        // from the block before.
        auto r = std::make_shared<SimRadio>(band_v());
        r->silent = true;
        p.attach_serial(0, r);
        ASSERT_TRUE(port_open());
        r->press_ptt();
        p.serial_send(0, 0x33);
        EXPECT_TRUE(receive_all().first.empty());
        // A silent radio still records what it is sent; it gives neither an echo nor an image.
        EXPECT_EQ(r->received(), (std::vector<std::uint8_t>{0x33}));
    }
    {
        auto r = std::make_shared<SimRadio>(band_v());
        r->stall_after = 100;
        p.attach_serial(0, r);
        r->press_ptt();
        const auto [got, failure] = receive_all();
        const auto image = band_v();
        EXPECT_EQ(got, std::vector<std::uint8_t>(image.begin(), image.begin() + 100));
        EXPECT_TRUE(failure & serial_bits::timeout);
    }
    {
        auto r = std::make_shared<SimRadio>(band_v());
        r->corrupt_byte(3);
        // The second argument is the mask the byte is XORed with; without it, as for byte 3, all
        // eight bits are flipped.
        r->corrupt_byte(7, 0x01);
        p.attach_serial(0, r);
        r->press_ptt();
        auto expected = band_v();
        expected[3] ^= 0xFF;
        expected[7] ^= 0x01;
        EXPECT_EQ(receive_all(radio_image_size).first, expected);
    }
    {
        auto r = std::make_shared<SimRadio>(band_v());
        r->line_error(10, serial_bits::framing_error);
        p.attach_serial(0, r);
        r->press_ptt();
        const auto [got, failure] = receive_all();
        // The error is set on index 10, so bytes 0 to 9 arrive whole before the failure.
        EXPECT_EQ(got.size(), 10u);
        // The mask leaves out the low byte. Neither the time-out bit nor data_ready may be set in
        // the upper half, which tells a line error from a stall.
        EXPECT_EQ(failure & 0xFF00, serial_bits::tx_holding_empty | serial_bits::tx_shift_empty |
                                        serial_bits::framing_error);
        EXPECT_TRUE(p.serial_status(0) & serial_bits::data_ready);
    }
}

TEST_F(SimRadioTest, StatusShowsALineErrorOfTheWaitingByte) {
    radio->line_error(0, serial_bits::overrun_error);
    ASSERT_TRUE(port_open());
    radio->press_ptt();
    // -1 sets no time limit: the wait lasts until the first byte, the one with the error, has
    // arrived.
    p.wait_input(wait_for::serial, -1);
    const std::uint16_t s = p.serial_status(0);
    EXPECT_TRUE(s & serial_bits::overrun_error);
    EXPECT_TRUE(s & serial_bits::data_ready);
}

TEST_F(SimRadioTest, DsrDropsAfterTheSetNumberOfBytes) {
    radio->drop_dsr_after_received = 50;
    ASSERT_TRUE(port_open());
    // The limit counts bytes the radio received. All 50 sends succeed, and DSR is gone only after
    // the last of them.
    for (int i = 0; i < 50; ++i) ASSERT_FALSE(p.serial_send(0, static_cast<std::uint8_t>(i)) & serial_bits::timeout);
    EXPECT_FALSE(p.serial_status(0) & serial_bits::dsr);
    EXPECT_TRUE(p.serial_send(0, 50) & serial_bits::timeout);
    // The 51st byte was refused and must not have been recorded.
    EXPECT_EQ(radio->received().size(), 50u);
}

// 100 bytes of one image, then after a gap a whole other image: a pause of more than a
// second or DTR dropping in between starts the second transfer clean.
TEST_F(SimRadioTest, ATransferEndsAtAPauseOfMoreThanASecondOrWhenDtrDrops) {
    struct Case {
        const char* what;
        // 1001 and 1000 lie on either side of the limit: a pause of exactly 1000 ms still belongs
        // to the same transfer.
        unsigned pause_ms;  // from the last byte of the first to the first of the second
        bool drop_dtr;
        bool clean;
    } cases[] = {{"pause", 1001, false, true}, {"dtr", 8, true, true}, {"exactly a second", 1000, false, false}};
    std::vector<std::uint8_t> first(radio_image_size), second(radio_image_size);
    for (std::size_t i = 0; i < radio_image_size; ++i) {
        first[i] = static_cast<std::uint8_t>(i * 37 + 11);
        // The two images differ at every position, since 11 and 200 are different offsets on the
        // same sequence, so the order of the pieces can be told from the bytes.
        second[i] = static_cast<std::uint8_t>(i * 37 + 200);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = std::make_shared<SimRadio>();
        p.attach_serial(0, r);
        ASSERT_TRUE(port_open());
        for (std::size_t i = 0; i < 100; ++i) {
            p.delay_ms(4);
            p.serial_send(0, first[i]);
        }
        // Clears RTS along with DTR; port_open() below raises both again.
        if (c.drop_dtr) p.serial_set_modem_control(0, 0);
        // The loop below waits 4 ms before its first byte, so the gap comes out as pause_ms: 997 +
        // 4 = 1001. The value is unsigned, so a case with a pause below 4 would wrap round.
        p.delay_ms(c.pause_ms - 4);
        // Done in every case, including the one that stays a single transfer, so opening the port
        // again does not by itself separate two transfers.
        ASSERT_TRUE(port_open());
        for (std::uint8_t b : second) {
            p.delay_ms(4);
            p.serial_send(0, b);
        }
        const std::vector<std::uint8_t> head(first.begin(), first.begin() + 100);
        if (c.clean) {
            EXPECT_EQ(r->images(), std::vector<std::vector<std::uint8_t>>{second});
            // The 100 bytes never made a whole image, so they are kept apart from images().
            EXPECT_EQ(r->discarded(), std::vector<std::vector<std::uint8_t>>{head});
        } else {
            // One transfer: the image is what a real radio would have stored, shifted.
            std::vector<std::uint8_t> shifted = head;
            // 100 bytes of the first and 369 of the second fill the 469 of one image. The last 100
            // bytes of the second are left over as the start of an unfinished one and appear in
            // neither list.
            shifted.insert(shifted.end(), second.begin(), second.end() - 100);
            EXPECT_EQ(r->images(), std::vector<std::vector<std::uint8_t>>{shifted});
            EXPECT_TRUE(r->discarded().empty());
        }
        // received() counts every byte, 569 in all, however the radio divided them into transfers.
        EXPECT_EQ(r->received().size(), 100 + radio_image_size);
    }
}

}  // namespace
}  // namespace kt4::test
