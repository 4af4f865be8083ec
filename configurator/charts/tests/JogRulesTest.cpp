// Jog modes, goal items, codings, ranges, the wheel's square law and the chart percentages.
#include "charts/JogRules.h"

#include "catalogue/ModelTable.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Finds a catalogue row by model and protocol. A missing model fails the expectation but does not
// end the test, so a negative index is raised to 0 to keep the table access in bounds.
const TDXDeviceInfo& row(const char* model, int protocol)
{
    const int r = FindDeviceInfoRowByModel(model, protocol);
    EXPECT_GE(r, 0) << model;
    return DXDeviceInfoTable()[static_cast<size_t>(std::max(r, 0))];
}

// Builds a control table holding just what the mode depends on: the two angle limits at addresses
// 6 and 8 and the operating mode byte at 11.
TDXAXRXMemoryMap limits(uint16_t cw, uint16_t ccw, uint8_t op = 0)
{
    TDXAXRXMemoryMap m;
    m.setU16(6, cw);
    m.setU16(8, ccw);
    m.Byte[11] = op;
    return m;
}

// The protocol 1 rows vary the pair of limits, the protocol 2 rows vary byte 11. The model matters
// as well: operating mode 3 is a position mode on 54024 but gives no jog on 350 or 1020.
TEST(JogRules, ModeFollowsTheAngleLimitsOrTheOperatingMode)
{
    struct Case {
        int protocol;
        uint16_t model;
        uint16_t cw, ccw;
        uint8_t op;
        TJogMode mode;
    } cases[] = {
        {1, 29, 0, 0, 0, jmSpeed}, // MX-28, both limits 0: wheel
        {1, 310, 4095, 4095, 0, jmMultiTurn},
        {1, 12, 0, 1023, 0, jmPosition},
        {1, 12, 1023, 0, 0, jmNone}, // limits crossed
        {1, 12, 300, 300, 0, jmNone},
        {1, 16434, 5, 0, 0, jmPosition}, // boards always move a position
        {2, 350, 0, 0, 1, jmSpeed},
        {2, 350, 0, 0, 2, jmPosition},
        {2, 350, 0, 0, 3, jmNone},
        {2, 54024, 0, 0, 0, jmTorque},
        {2, 54024, 0, 0, 1, jmSpeed},
        {2, 54024, 0, 0, 3, jmPosition},
        {2, 54024, 0, 0, 4, jmExtended},
        {2, 54024, 0, 0, 5, jmNone},
        {2, 1020, 0, 0, 3, jmNone}, // XM430: no jog
        {1, 13, 0, 0, 0, jmNone},   // AX-S1
        {2, 29, 0, 0, 1, jmNone},   // the model number under the other protocol
    };
    for (const Case& c : cases)
        EXPECT_EQ(JogMode(c.protocol, c.model, limits(c.cw, c.ccw, c.op)), c.mode) << c.protocol << ":" << c.model;
}

// The same mode lands on different addresses by model: a position goal is a word at 30 on model
// 12, a word at 34 on the board 16434 and four bytes at 596 on 54024. An empty optional means that
// the pair has no goal to write.
TEST(JogRules, GoalItemsPerModeAndModelGroup)
{
    using C = TGoalCoding;
    struct Case {
        TJogMode mode;
        int protocol;
        uint16_t model;
        std::optional<TJogItem> item;
    } cases[] = {
        {jmPosition, 1, 12, TJogItem{30, 2, C::Unsigned}},
        {jmPosition, 2, 350, TJogItem{30, 2, C::Unsigned}},
        {jmPosition, 1, 16434, TJogItem{34, 2, C::Unsigned}},
        {jmPosition, 2, 54024, TJogItem{596, 4, C::TwosComplement}},
        {jmSpeed, 1, 29, TJogItem{32, 2, C::SignMagnitude}},
        {jmSpeed, 2, 350, TJogItem{32, 2, C::SignMagnitude}},
        {jmSpeed, 2, 54024, TJogItem{600, 4, C::TwosComplement}},
        {jmMultiTurn, 1, 310, TJogItem{30, 2, C::TwosComplement}},
        {jmMultiTurn, 1, 12, std::nullopt}, // only the MX rows turn many times
        {jmTorque, 1, 320, TJogItem{71, 2, C::SignMagnitude}},
        {jmTorque, 2, 54024, TJogItem{604, 2, C::TwosComplement}},
        {jmTorque, 1, 12, std::nullopt},
        {jmExtended, 2, 54024, std::nullopt},
        {jmSpeed, 1, 16434, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto item = JogGoalItem(c.mode, c.protocol, c.model);
        // Fatal on a mismatch, because the comparisons below dereference both optionals after
        // testing one of them.
        ASSERT_EQ(item.has_value(), c.item.has_value()) << c.mode << " " << c.model;
        if (item) {
            EXPECT_EQ(item->address, c.item->address) << c.model;
            EXPECT_EQ(item->width, c.item->width) << c.model;
            EXPECT_EQ(item->coding, c.item->coding) << c.model;
        }
    }
}

// Checks both directions, so a coding that loses the sign on the way back fails too.
// Sign-magnitude sets bit 10 for negatives: -100 is 0x0400 | 0x0064 = 0x0464. Two's complement
// wraps at the item's width: -28672 in two bytes is 0x10000 - 0x7000 = 0x9000, and decoding must
// extend that sign to 32 bits.
TEST(JogRules, GoalsAreCodedAsTheirItemsKeepThem)
{
    const TJogItem sm{32, 2, TGoalCoding::SignMagnitude};
    const TJogItem word{30, 2, TGoalCoding::TwosComplement};
    const TJogItem pro{596, 4, TGoalCoding::TwosComplement};
    const TJogItem plain{30, 2, TGoalCoding::Unsigned};
    struct Case {
        TJogItem item;
        int32_t value;
        uint32_t raw;
    } cases[] = {
        {sm, -100, 0x0464},
        {sm, 100, 0x0064},
        {sm, -1023, 0x07FF},
        {sm, 0, 0},
        {word, -1, 0xFFFF},
        {word, -28672, 0x9000},
        {word, 28672, 0x7000},
        {pro, -250961, 0xFFFC2BAF},
        {plain, 4095, 0x0FFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeGoal(c.item, c.value), c.raw) << c.value;
        EXPECT_EQ(DecodeGoal(c.item, c.raw), c.value) << c.value;
    }
}

TEST(JogRules, RangesComeFromTheCatalogueRow)
{
    const TJogRanges mx28 = JogRangesOf(row("MX-28", 1));
    EXPECT_EQ(mx28.position.max, 4095);
    EXPECT_EQ(mx28.position.min, 0);
    EXPECT_EQ(mx28.speed.max, 1023);
    EXPECT_EQ(mx28.speed.min, -1023) << "a wheel goal is signed";
    EXPECT_FALSE(mx28.torque.Known());

    const TJogRanges mx64 = JogRangesOf(row("MX-64", 1));
    EXPECT_EQ(mx64.torque.max, 1023);
    EXPECT_EQ(mx64.torque.min, -1023);

    const TJogRanges dx = JogRangesOf(row("DX-117", 1));
    EXPECT_EQ(dx.speed.max, 1023);
    EXPECT_EQ(dx.speed.min, 0) << "without a signed range the plain one";

    // The sensor has nothing to move, so its ranges must come back as unknown rather than as 0 to
    // 0.
    const TJogRanges sensor = JogRangesOf(row("AX-S1", 1));
    EXPECT_FALSE(sensor.position.Known());
    EXPECT_FALSE(sensor.speed.Known());

    // The fixed multi-turn range is the catalogue's own for every row that turns many times.
    for (const char* model : {"MX-28", "MX-64", "MX-106", "MX-12W"}) {
        EXPECT_EQ(row(model, 1).FactoryDefault.GoalPositionEx1.max, kMultiTurnLimit) << model;
        EXPECT_EQ(row(model, 1).FactoryDefault.GoalPositionEx1.min, -kMultiTurnLimit) << model;
    }
}

TEST(JogRules, TheWheelMovesTheGoalByTheSquareOfItsValue)
{
    const TJogRanges mx28 = JogRangesOf(row("MX-28", 1));
    // +20 adds 0.04 to the speed goal per pass; the goal rounds half away from zero.
    TJogAxis axis{0, 0};
    // Entry i holds the goal after pass i + 1, so index 11 is the 12th pass.
    std::vector<int32_t> goals;
    for (int pass = 1; pass <= 38; ++pass) {
        ASSERT_TRUE(JogStep(jmSpeed, 20, mx28, axis));
        goals.push_back(axis.goal);
    }
    // The accumulator keeps the fraction that the rounded goal drops. If each pass started from
    // the goal instead, steps of 0.04 would round away and the axis would stand still.
    EXPECT_NEAR(axis.accumulator, 38 * 0.04, 1e-9);
    EXPECT_EQ(goals[11], 0) << "0.48 after 12 passes";
    EXPECT_EQ(goals[12], 1) << "0.52 after 13 passes";
    EXPECT_EQ(goals.back(), 2) << "1.52";

    // Squaring loses the sign, so it has to be put back: -20 must give -0.04, not +0.04.
    TJogAxis down{0, 0};
    JogStep(jmSpeed, -20, mx28, down);
    EXPECT_NEAR(down.accumulator, -0.04, 1e-12) << "the sign is kept";

    // Position: wheel x maximum / 100000, squared.
    TJogAxis position{1000, 1000};
    // 100 x 4095 / 100000 = 4.095, whose square is about 16.77. The goal goes from 1000 to 1016.77
    // and rounds to 1017.
    JogStep(jmPosition, 100, mx28, position);
    EXPECT_NEAR(position.accumulator, 1000 + 4.095 * 4.095, 1e-9);
    EXPECT_EQ(position.goal, 1017);

    // Multi-turn: wheel / 3.4877...
    TJogAxis turns{0, 0};
    JogStep(jmMultiTurn, 100, mx28, turns);
    EXPECT_NEAR(turns.accumulator, (100 / kMultiTurnDivisor) * (100 / kMultiTurnDivisor), 1e-9);
}

TEST(JogRules, GoalsStopAtTheirLimits)
{
    const TJogRanges mx64 = JogRangesOf(row("MX-64", 1));
    TJogAxis turns{28000, 28000};
    // One pass at 100 adds about 28.67 squared, or 822, so the first pass already overshoots 28672
    // from 28000. The other passes show that the axis stays there.
    for (int pass = 0; pass < 1000; ++pass)
        JogStep(jmMultiTurn, 100, mx64, turns);
    EXPECT_EQ(turns.goal, 28672);
    EXPECT_EQ(turns.accumulator, 28672.0) << "the accumulator stops too, so turning back acts at once";
    // A small turn back of about 8.2 must show at once. An accumulator left to run past the limit
    // would first have to work off the excess.
    JogStep(jmMultiTurn, -10, mx64, turns);
    EXPECT_LT(turns.accumulator, 28672.0);

    TJogAxis position{10, 10};
    for (int pass = 0; pass < 100; ++pass)
        JogStep(jmPosition, -100, mx64, position);
    EXPECT_EQ(position.goal, 0);

    TJogAxis torque{0, 0};
    // Pins the limit and not the step size: getting from 0 to -1023 in 200000 passes takes no more
    // than about 0.0051 per pass.
    for (int pass = 0; pass < 200000; ++pass)
        JogStep(jmTorque, -100, mx64, torque);
    EXPECT_EQ(torque.goal, -1023);
}

// A false result promises that the axis is untouched, which is why accumulator and goal start at 5
// and are compared afterwards. Modes without a goal to move, jmExtended and jmNone, are refused
// the same way.
TEST(JogRules, AnUnknownRangeCommandsNothing)
{
    const TJogRanges mx28 = JogRangesOf(row("MX-28", 1)); // no torque range
    TJogAxis torque{5, 5};
    EXPECT_FALSE(JogStep(jmTorque, 100, mx28, torque));
    EXPECT_EQ(torque.accumulator, 5);
    EXPECT_EQ(torque.goal, 5);
    TJogAxis none{0, 0};
    EXPECT_FALSE(JogStep(jmExtended, 100, mx28, none));
    EXPECT_FALSE(JogStep(jmNone, 100, mx28, none));
    EXPECT_EQ(Percent(50, 0), 0) << "no division by an unknown maximum";
}

TEST(JogRules, ChartPercentagesPerModelGroup)
{
    const TJogRanges mx28 = JogRangesOf(row("MX-28", 1));
    // One image serves several models below, so differing percentages come from the model and mode
    // and not from the bytes.
    TDXAXRXMemoryMap m;
    m.setU16(30, 2048);
    m.setU16(32, 0x0400 | 512); // -512
    m.setU16(36, 4095);
    m.setU16(38, 1023);
    m.setU16(40, 0x0400 | 1023); // -1023
    m.setU16(68, 3072);
    TJogSample s = JogSample(1, 29, jmPosition, m, mx28);
    EXPECT_NEAR(s.positionGoal, 2048 * 100.0 / 4095, 1e-9);
    EXPECT_NEAR(s.speedGoal, -512 * 100.0 / 1023, 1e-9);
    EXPECT_DOUBLE_EQ(s.position, 100);
    EXPECT_DOUBLE_EQ(s.speed, 100);
    EXPECT_DOUBLE_EQ(s.load, -100);
    EXPECT_DOUBLE_EQ(s.current, 50);

    // The same address 30 is read as signed in multi-turn mode: -14336 of 28672 is -50 percent.
    m.setU16(30, static_cast<uint16_t>(-14336));
    s = JogSample(1, 29, jmMultiTurn, m, mx28);
    EXPECT_DOUBLE_EQ(s.positionGoal, -50) << "multi-turn goals are signed, of 28672";

    // Other classic servos: load of 1000.
    const TJogRanges ax12 = JogRangesOf(row("AX-12", 1));
    // The load word still holds -1023. Measured against 1000 it gives -102.3, so percentages are
    // not cut off at 100. The word at 68 is still set as well, yet this model reports no current.
    s = JogSample(1, 12, jmPosition, m, ax12);
    EXPECT_NEAR(s.load, -102.3, 1e-9);
    EXPECT_EQ(s.current, 0);

    // PRO: signed 4-byte values; no torque range in the catalogue, so no current either.
    const TJogRanges h54 = JogRangesOf(row("H54-200-S500-R", 2));
    TDXAXRXMemoryMap p;
    // The goal is stored low byte first: AF 2B FC FF reads as 0xFFFC2BAF, which is -250961 and the
    // negative end of the range, hence -100 percent.
    p.Byte[596] = 0xAF;
    p.Byte[597] = 0x2B;
    p.Byte[598] = 0xFC;
    p.Byte[599] = 0xFF; // -250961
    // A nonzero value, so that the zero current expected below comes from the missing range and
    // not from an empty table.
    p.setU16(621, 100);
    s = JogSample(2, 54024, jmPosition, p, h54);
    EXPECT_DOUBLE_EQ(s.positionGoal, -100);
    EXPECT_EQ(s.current, 0);

    s = JogSample(1, 13, jmNone, m, JogRangesOf(row("AX-S1", 1)));
    EXPECT_EQ(s.positionGoal, 0) << "no range, no percentage";
}

// A byte is scaled against 255: 128 gives 50.2 and 51 gives 20. The results are not taken from
// seven consecutive addresses: index 3 reads byte 29 and index 4 byte 30, but index 6 reads byte
// 35.
TEST(JogRules, SensorBytesAsPercentages)
{
    TDXAXRXMemoryMap m;
    m.Byte[26] = 0;
    m.Byte[29] = 255;
    m.Byte[30] = 128;
    m.Byte[35] = 51;
    const auto s = SensorSample(m);
    EXPECT_EQ(s[0], 0);
    EXPECT_DOUBLE_EQ(s[3], 100);
    EXPECT_NEAR(s[4], 50.2, 0.01);
    EXPECT_DOUBLE_EQ(s[6], 20);
}

} // namespace
} // namespace tarvik
