#include "catalogue/Decode.h"

#include <gtest/gtest.h>

using namespace tarvik;

TEST(BaudIndToRealbaudrate, MapsEachIndexByItsRowType)
{
    struct Case {
        TDXBaudrateType type;
        int index;
        uint32_t bps;
    } cases[] = {
        {bdTypeDX, 0, 2000000},
        {bdTypeDX, 1, 1000000},
        {bdTypeDX, 2, 666667},
        {bdTypeDX, 34, 57143},
        {bdTypeDX, 254, 7843},
        {bdTypeDX, 255, 7813},
        {bdTypeMX, 34, 57143},
        {bdTypeMX, 249, 8000},
        {bdTypeMX, 250, 2250000},
        {bdTypeMX, 252, 3000000},
        {bdTypeMX, 254, 4000000},
        {bdTypeMX, 255, 0},
        {bdTypeX, 0, 9600},
        {bdTypeX, 1, 57600},
        {bdTypeX, 7, 4500000},
        {bdTypeX, 8, 0},
        {bdTypeX, 255, 0},
        {bdTypePRO, 8, 10500000},
        {bdTypePRO, 9, 0},
        {bdTypePRO, 3, 1000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaudIndToRealbaudrate(c.type, static_cast<uint8_t>(c.index)), c.bps)
            << "type " << int(c.type) << " index " << c.index;
}

TEST(DeriveCtrlMode, ReadsLimitsOperatingModeAndTorqueByModeType)
{
    // Equal limits mean wheel at 0 and multi-turn at 4095, while 100/100 and the inverted 1023/0
    // give no mode. MX28 must ignore a tm of 1 that turns MX64 to torque. For X and PRO the op
    // byte decides, and the same number can differ by type: 5 is mJointEx2 for X but no mode for
    // PRO.
    struct Case {
        TDXCtrlModeType type;
        uint16_t cw, ccw;
        uint8_t op, tm;
        TDXCtrlMode mode;
    } cases[] = {
        {cmdTypeNONE, 0, 1023, 3, 0, mdnone},
        {cmdTypeAX, 0, 0, 0, 0, mdWheel},
        {cmdTypeAX, 4095, 4095, 0, 0, mdMultiTurn},
        {cmdTypeAX, 0, 1023, 0, 0, mdJoint},
        {cmdTypeAX, 100, 100, 0, 0, mdnone},
        {cmdTypeAX, 1023, 0, 0, 0, mdnone},
        {cmdTypeMX28, 4095, 4095, 0, 1, mdMultiTurn},
        {cmdTypeMX64, 0, 4095, 0, 1, mdTorque},
        {cmdTypeMX106, 0, 4095, 0, 0, mdJoint},
        {cmdTypeXL320, 0, 0, 1, 0, mdWheel},
        {cmdTypeXL320, 0, 0, 2, 0, mdJoint},
        {cmdTypeXL320, 0, 0, 3, 0, mdnone},
        {cmdTypeX, 0, 0, 0, 0, mdTorque},
        {cmdTypeX, 0, 0, 2, 0, mdnone},
        {cmdTypeX, 0, 0, 5, 0, mJointEx2},
        {cmdTypeX, 0, 0, 16, 0, mdPWM},
        {cmdTypePRO, 0, 0, 4, 0, mJointEx},
        {cmdTypePRO, 0, 0, 5, 0, mdnone},
        {cmdTypePRO, 0, 0, 16, 0, mdnone},
    };
    for (const auto& c : cases) {
        // A fresh image for each case keeps bytes set by one row from reaching the next.
        TDXAXRXMemoryMap image;
        image.setU16(6, c.cw);
        image.setU16(8, c.ccw);
        image.Byte[11] = c.op;
        image.Byte[70] = c.tm;
        EXPECT_EQ(DeriveCtrlMode(c.type, image), c.mode) << "type " << int(c.type) << " op " << int(c.op);
    }
}

namespace {
// Builds an item of the given width; MargeNext holds the bytes after the first, so a two-byte item
// stores 1. The area is RAM, which keeps the item editable unless a test moves it to ROM. Limits,
// DataList and SetConcrete keep their defaults until a test sets them.
TMemMapInfo item(TEditStype type, int bytes, std::string format = {}, double gain = 0, int32_t offset = 0)
{
    TMemMapInfo m;
    m.EditType = type;
    m.MargeNext = static_cast<int16_t>(bytes - 1);
    m.EUDispFormat = std::move(format);
    m.EUConvGain = gain;
    m.EUConvOffset = offset;
    m.ItemsDest = dsRAM;
    return m;
}
} // namespace

TEST(ItemValueText, DecodesEachEditTypeWithItsSuffix)
{
    static const std::string offOn = "off\non";
    TMemMapInfo list = item(edList, 1);
    list.DataList = &offOn;
    // The offset is subtracted before the gain is applied: (500 - 512) * 10 gives -120mA. For
    // edSInt11 bit 10 is the sign and the bits below it the magnitude, so 0x0500 is -256 and not a
    // two's complement number. A refused format drops only the suffix; the raw number must still
    // appear.
    struct Case {
        const char* what;
        TMemMapInfo m;
        uint64_t raw;
        const char* text;
    } cases[] = {
        {"AX-12 goal position", item(edUint, 2, "%.2fº", 0.2932551319648094), 512, "512 (150.15º)"},
        {"no precision means two decimals", item(edUint, 1, "%fºC", 1), 40, "40 (40.00ºC)"},
        {"a lone dot means no decimals", item(edUint, 1, "%.fus", 2), 250, "250 (500us)"},
        {"double percent is a literal", item(edUint, 2, "%.1f%%", 0.09775171065493646), 1023, "1023 (100.0%)"},
        {"offset before gain", item(edUint, 2, "%.0fmA", 10, 512), 500, "500 (-120mA)"},
        {"width pads", item(edUint, 1, "%6.1fV", 0.1), 120, "120 (  12.0V)"},
        {"bad format leaves the suffix out", item(edUint, 1, "%d", 1), 7, "7"},
        {"two conversions are refused", item(edUint, 1, "%f%f", 1), 7, "7"},
        {"trailing percent is refused", item(edUint, 1, "%.1f%", 1), 7, "7"},
        {"signed byte", item(edSint, 1), 0xFF, "-1"},
        {"signed word", item(edSint, 2), 0x8000, "-32768"},
        {"signed long", item(edSint, 4), 0xFFFFFFFE, "-2"},
        {"three bytes stay unsigned", item(edSint, 3), 0xFFFFFF, "16777215"},
        {"sign and magnitude", item(edSInt11, 2), 0x0500, "-256"},
        {"sign and magnitude positive", item(edSInt11, 2), 0x03FF, "1023"},
        {"hex byte", item(edHex, 1), 0x0A, "0x0A"},
        {"hex word", item(edHex, 2), 0x1E, "0x001E"},
        {"hex long", item(edHex, 4), 0xABCDEF, "0x00ABCDEF"},
        {"float", item(edFloat32, 4), 0x3FC00000, "1.5000000"},
        {"float rounds to nine digits", item(edFloat32, 4), 0x42F6E9E0, "123.4567870"},
        {"list name", list, 1, "1 (on)"},
        {"list past its lines", list, 2, "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemValueText(c.m, c.raw), c.text) << c.what;
}

TEST(ItemRawValue, ReadsLittleEndianOverTheItemWidth)
{
    // Distinct byte values make a wrong order or width show up directly in the expected number.
    const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(ItemRawValue(item(edUint, 1), bytes), 0x01u);
    EXPECT_EQ(ItemRawValue(item(edUint, 2), bytes), 0x0201u);
    EXPECT_EQ(ItemRawValue(item(edUint, 3), bytes), 0x030201u);
    EXPECT_EQ(ItemRawValue(item(edUint, 4), bytes), 0x04030201u);
    EXPECT_EQ(ItemRawValue(item(edUint, 8), bytes), 0x0807060504030201u);
}

TEST(ConstrainEditValue, ClampsIntoTheRangeInEitherOrderAndChecksTheSet)
{
    TMemMapInfo normal = item(edUint, 2);
    normal.MinValue = 0;
    normal.MaxValue = 1023;
    TMemMapInfo reversed = normal;
    reversed.MinValue = 100;
    reversed.MaxValue = -100;
    TMemMapInfo withSet = item(edList, 1);
    withSet.MinValue = 0;
    withSet.MaxValue = 254;
    // Allows 0 to 249 and 252, so 250 lies inside the limits yet is refused. An input of 300 is
    // first clamped to 254, then found missing from the set and replaced by 0, which is why that
    // case expects two beeps.
    for (int v = 0; v <= 249; ++v)
        withSet.SetConcrete.set(static_cast<size_t>(v));
    withSet.SetConcrete.set(252);
    struct Case {
        const char* what;
        const TMemMapInfo* m;
        int64_t in, out;
        int beeps;
    } cases[] = {
        {"inside", &normal, 500, 500, 0},
        {"above", &normal, 5000, 1023, 1},
        {"below", &normal, -3, 0, 1},
        {"reversed bounds accept between", &reversed, -50, -50, 0},
        {"reversed bounds clamp", &reversed, 200, 100, 1},
        {"set member", &withSet, 252, 252, 0},
        {"not a member", &withSet, 250, 0, 1},
        {"clamped, then not a member", &withSet, 300, 0, 2},
    };
    for (const auto& c : cases) {
        auto r = ConstrainEditValue(*c.m, c.in);
        EXPECT_EQ(r.value, c.out) << c.what;
        EXPECT_EQ(r.beeps, c.beeps) << c.what;
    }
    // The set holds only 3, yet 2.5 must pass without a beep, because membership is checked for
    // integers and not for floats.
    TMemMapInfo real = item(edFloat32, 4);
    real.MinValue = -10;
    real.MaxValue = 10;
    real.SetConcrete.set(3);
    auto r = ConstrainEditValue(real, 2.5);
    EXPECT_DOUBLE_EQ(r.real, 2.5) << "floats are only clamped";
    EXPECT_EQ(r.beeps, 0);
    r = ConstrainEditValue(real, 11.0);
    EXPECT_DOUBLE_EQ(r.real, 10.0);
    EXPECT_EQ(r.beeps, 1);
}

TEST(EditorFor, ChoosesTheEditorByTypeAndRefusesReadOnlyItems)
{
    static const std::string names = "off\non";
    TMemMapInfo rom = item(edUint, 1);
    rom.ItemsDest = dsROM;
    EXPECT_EQ(EditorFor(rom).kind, TEditorKind::None);
    EXPECT_FALSE(ItemEditable(rom));

    TMemMapInfo spin = item(edSint, 4);
    spin.MinValue = -1048575;
    // This maximum needs 33 bits. Its low 32 bits are all ones, which read as a signed 32-bit
    // number is -1.
    spin.MaxValue = 0x1FFFFFFFFLL;
    auto e = EditorFor(spin);
    EXPECT_EQ(e.kind, TEditorKind::Spin);
    EXPECT_EQ(e.min, -1048575);
    EXPECT_EQ(e.max, -1) << "bounded by the low 32 bits";
    EXPECT_EQ(e.maxLength, 20);

    // Six characters are the 0x prefix plus four digits for two bytes.
    EXPECT_EQ(EditorFor(item(edHex, 2)).maxLength, 6);
    TMemMapInfo list = item(edList, 1);
    list.DataList = &names;
    list.MaxValue = 1;
    e = EditorFor(list);
    EXPECT_EQ(e.kind, TEditorKind::DropDown);
    EXPECT_EQ(e.entries, (std::vector<std::string>{"0 (off)", "1 (on)"}));
}

TEST(EditorFor, DropDownOffersOnlyTheValuesTheItemAllows)
{
    static const std::string names = "a\nb\nc\nd\ne\nf";
    // The offered values are those inside the limits, in the set if it has members, and backed by
    // a line of the list. Limits 4 and 2 therefore still give 2, 3 and 4 in rising order, and a
    // maximum of 254 stops at the sixth name.
    const struct {
        const char* what;
        int64_t min, max;
        std::vector<size_t> set;
        std::vector<std::string> entries;
    } cases[] = {
        {"whole list", 0, 5, {}, {"0 (a)", "1 (b)", "2 (c)", "3 (d)", "4 (e)", "5 (f)"}},
        {"range shorter than the list", 0, 3, {}, {"0 (a)", "1 (b)", "2 (c)", "3 (d)"}},
        {"range not from 0", 1, 2, {}, {"1 (b)", "2 (c)"}},
        {"bounds in either order", 4, 2, {}, {"2 (c)", "3 (d)", "4 (e)"}},
        {"allowed set", 0, 5, {0, 2, 5}, {"0 (a)", "2 (c)", "5 (f)"}},
        {"range longer than the list", 0, 254, {}, {"0 (a)", "1 (b)", "2 (c)", "3 (d)", "4 (e)", "5 (f)"}},
    };
    for (const auto& c : cases) {
        TMemMapInfo list = item(edList, 1);
        list.DataList = &names;
        list.MinValue = c.min;
        list.MaxValue = c.max;
        for (const size_t v : c.set)
            list.SetConcrete.set(v);
        EXPECT_EQ(EditorFor(list).entries, c.entries) << c.what;
    }
}

TEST(CellColour, FollowsTheArea)
{
    // ROM and RAM cells use system colour roles, so only the fixed EEP colour has a number to
    // compare.
    EXPECT_EQ(CellColour(dsROM).role, TCellColourRole::ThreeDLight);
    EXPECT_EQ(CellColour(dsEEP).role, TCellColourRole::Fixed);
    EXPECT_EQ(CellColour(dsEEP).bgr, 0xC0DCC0u);
    EXPECT_EQ(CellColour(dsRAM).role, TCellColourRole::Window);
}

TEST(TDXAXRXMemoryMap, ViewsSitAtTheDeviceFormatAddresses)
{
    TDXAXRXMemoryMap image;
    static_assert(TDXAXRXMemoryMap::kSize == 10241);
    // Each byte holds 0x10 plus its own address, so an expected value tells where a view reads:
    // 0x17 is address 7, and 0x1110 is addresses 0 and 1 with the low byte first.
    for (int i = 0; i < 10; ++i)
        image.Byte[static_cast<size_t>(i)] = static_cast<uint8_t>(0x10 + i);
    EXPECT_EQ(image.protocol1_ModelNumber(), 0x1110);
    EXPECT_EQ(image.protocol1_ID(), 0x13);
    EXPECT_EQ(image.protocol1_Baudrate(), 0x14);
    EXPECT_EQ(image.protocol2_ModelInformation(), 0x15141312u);
    EXPECT_EQ(image.protocol2_VersionOfFirmware(), 0x16);
    EXPECT_EQ(image.protocol2_ID(), 0x17);
    EXPECT_EQ(image.protocol1_XM_Baudrate(), 0x18);
    EXPECT_EQ(image.protocol2_XL_ID(), 0x13);
    // Address 10240 is the last byte of the image and must be zero in a newly made one.
    EXPECT_EQ(image.Byte[10240], 0);
}
