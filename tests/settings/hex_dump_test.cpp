/*
 * Pages through the EEPROM hex dump with scripted keys and compares the screen with text rebuilt
 * from the same data. The image is encoded here separately from the dump, so `ctx` must not change
 * between show_hex_dump and image(). The dump covers 30 rows of 16 bytes at 14 rows a page, which
 * leaves two data rows and the column sums for page three.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/image.h"
#include "settings/hex_dump.h"
#include "settings_fixture.h"

namespace kt4 {
namespace {

class HexDump : public test::SettingsTest {
protected:
    // The radio form of the working data, as the dump should show it.
    ImageBuffer image() const {
        ImageBuffer b{};
        encode_image(ctx.data, ctx.settings.working_file_name, ctx.settings.hardware_mode != 0, b, ImageForm::radio);
        return b;
    }
    // Keeps the low byte, so a sum such as 1A5h prints as A5; the sums on the screen are modulo
    // 256 too.
    static std::string hex(unsigned v) {
        char t[4];
        std::snprintf(t, sizeof t, "%02X", v & 0xFF);
        return t;
    }
    // What each page showed, read when it waits for its key.
    struct Page {
        std::string title, prompt, heading;
        std::vector<std::string> rows;  // screen rows 9..22, columns 12..69
        bool frame_highlight = false;
    };
    void read_page(std::vector<Page>& pages) {
        Page pg;
        pg.title = p.text(7, 13, 29);
        pg.prompt = p.text(23, 47, 70);
        pg.heading = p.text(8, 12, 69);
        for (int row = 9; row <= 22; ++row) pg.rows.push_back(p.text(row, 12, 69));
        pg.frame_highlight = p.attr(10, 7) == highlight() && p.attr(40, 15) == highlight();
        pages.push_back(pg);
    }
};

TEST_F(HexDump, ThreePagesOfRowsWithSumsAndTheGrandFigure) {
    std::vector<Page> pages;
    for (int i = 0; i < 3; ++i) p.then([&] { read_page(pages); }).key(key::enter);
    show_hex_dump(ctx);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(p.script_done());

    const ImageBuffer img = image();
    for (const Page& pg : pages) {
        EXPECT_EQ(pg.title, " EEPROM HEX DUMP ");
        EXPECT_EQ(pg.heading, "Addr +0 +1 +2 +3 +4 +5 +6 +7  +8 +9 +A +B +C +D +E +F |Sum");
        EXPECT_TRUE(pg.frame_highlight);
    }
    EXPECT_EQ(pages[0].prompt, " Push a key to continue ");
    EXPECT_EQ(pages[1].prompt, " Push a key to continue ");
    EXPECT_EQ(pages[2].prompt.substr(0, 22), " Push a key to resume ");

    // Every row: address, 16 bytes with a gap after eight, its sum.
    unsigned columns[16] = {};
    unsigned grand = 0;
    for (int r = 0; r < 30; ++r) {
        const Page& pg = pages[r / 14];
        const std::string& line = pg.rows[r % 14];
        char addr[8];
        std::snprintf(addr, sizeof addr, "%03X: ", r * 16);
        std::string want = addr;
        unsigned sum = 0;
        for (int c = 0; c < 16; ++c) {
            const std::size_t pos = static_cast<std::size_t>(r * 16 + c);
            const unsigned byte = pos < radio_image_size ? img[pos] : 0;
            sum += byte;
            columns[c] += byte;
            want += hex(byte) + " " + (c == 7 ? " " : "");
        }
        grand += sum & 0xFF;
        want += "| " + hex(sum);
        EXPECT_EQ(line, want) << r;
    }
    // Page 3: two rows, the rule, the column sums and the grand figure.
    EXPECT_EQ(pages[2].rows[2], std::string(54, '-') + "+---");
    std::string sums = "Sum: ";
    for (int c = 0; c < 16; ++c) {
        // The grand figure adds the column sums to the row sums, so each byte counts twice.
        grand += columns[c] & 0xFF;
        sums += hex(columns[c]) + " " + (c == 7 ? " " : "");
    }
    sums += "| " + hex(grand);
    EXPECT_EQ(pages[2].rows[3], sums);
    // Page two had a data row here, so a blank line shows that the old page was cleared.
    EXPECT_EQ(pages[2].rows[4], std::string(58, ' '));
}

TEST_F(HexDump, LastRowHoldsTheChecksumAndElevenZeros) {
    std::string last;
    p.keys({key::space, key::space}).then([&] { last = p.text(10, 12, 69); }).key(key::space);
    show_hex_dump(ctx);
    const ImageBuffer img = image();
    std::string want = "1D0: ";
    for (std::size_t i = 0x1D0; i <= 0x1D4; ++i) want += hex(img[i]) + " ";
    for (int i = 5; i < 16; ++i) want += std::string(i == 8 ? " " : "") + "00 ";
    ASSERT_EQ(last.substr(0, want.size()), want);
    // Five characters of address and four bytes of three characters each come before the checksum.
    EXPECT_EQ(last.substr(5 + 4 * 3, 3), hex(image_sum(img, 0, 467)) + " ") << "1D4 is the checksum";
}

// The checksum C is the low byte of the sum of the bytes before it, so the whole image adds up to
// 2C. The grand figure counts each byte once by row and once by column, which makes 4C modulo 256:
// a checksum of 50h gives 140h, shown as 40.
TEST_F(HexDump, GrandFigureIsFourTimesTheChecksum) {
    // Different data, different checksums: the relation holds for each.
    for (int variant = 0; variant < 4; ++variant) {
        ctx.data.channels[variant].name = {'Q', 'R', static_cast<char>('0' + variant), 'Z'};
        ctx.data.channels[variant + 5].hidden = 0;
        ctx.data.common.power_save = static_cast<std::uint8_t>(variant * 3);
        std::string sum_line;
        p.keys({key::enter, key::enter}).then([&] { sum_line = p.text(12, 12, 69); }).key(key::enter);
        show_hex_dump(ctx);
        const unsigned checksum = image()[radio_image_size - 1];
        EXPECT_EQ(sum_line.substr(54), "| " + hex(4 * checksum)) << variant;
    }
}

TEST_F(HexDump, EscOnPageOneOrTwoLeavesWithoutTheSums) {
    for (int pages_before : {0, 1}) {
        for (int row = 1; row <= 25; ++row) put_text_at(ctx, 1, row, std::string(80, static_cast<char>('a' + row)), 0x17);
        const std::string before = p.screen_dump();
        std::string first_row;
        for (int i = 0; i < pages_before; ++i) p.key(key::enter);
        p.then([&] { first_row = p.text(9, 12, 16); }).key(key::esc);
        // Had the dump gone on to another page it would wait for a key the script lacks.
        EXPECT_NO_THROW(show_hex_dump(ctx));
        // A page holds 14 rows of 16 bytes, 224 or E0h in all, so page two starts at address 0E0.
        EXPECT_EQ(first_row, pages_before == 0 ? "000: " : "0E0: ");
        EXPECT_EQ(p.screen_dump(), before) << "the screen under the dump comes back";
    }
}

TEST_F(HexDump, FileNameShowsInTheLastRows) {
    // Eight letters and a three-letter extension fill both fields, so no padding enters the
    // comparison.
    ctx.settings.working_file_name = "ABCDEFGH.XYZ";
    // Byte n of a row starts at 5 + 3n, plus one past the gap after the eighth byte, so byte 9 of
    // row 1C0 is at 5 + 27 + 1 = 33.
    std::string row_1c0, row_1d0;
    p.keys({key::enter, key::enter}).then([&] {
        row_1c0 = p.text(9, 12, 69);
        row_1d0 = p.text(10, 12, 69);
    });
    p.key(key::enter);
    show_hex_dump(ctx);
    // Name at 1C9h..1D0h, extension at 1D1h..1D3h, in ASCII.
    EXPECT_EQ(row_1c0.substr(33, 21), "41 42 43 44 45 46 47 ");
    EXPECT_EQ(row_1d0.substr(5, 12), "48 58 59 5A ");
}

}  // namespace
}  // namespace kt4
