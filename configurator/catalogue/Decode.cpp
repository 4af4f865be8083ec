/*
 * Interprets catalogue entries: it turns raw bytes into numbers and cell text, and settles how a
 * new value may be entered. For display, ItemRawValue assembles the bytes, DecodeItem applies sign
 * or float rules by EditType, and ItemValueText adds the engineering value or list name. For
 * editing, EditorFor chooses the control and ConstrainEditValue pulls a committed value back
 * within the item's limits. Speeds and control modes are derived separately from index bytes and
 * image registers. The functions keep no state, so results depend on the arguments alone.
 */
#include "Decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarvik {

// Index 1 gives 1000000 and index 34 gives 57143, rounded from 57142.86. The sum is done in int,
// so index 255 divides by 256 instead of wrapping to zero.
static uint32_t dividedSpeed(uint8_t index)
{
    return static_cast<uint32_t>(std::lround(2000000.0 / (index + 1)));
}

uint32_t BaudIndToRealbaudrate(TDXBaudrateType type, uint8_t index)
{
    // Shared by the X and PRO types. The last entry is for PRO alone, which is why the two bounds
    // below differ: index 8 is unknown for X and 10500000 for PRO.
    static constexpr uint32_t kX[] = {9600, 57600, 115200, 1000000, 2000000, 3000000, 4000000, 4500000, 10500000};
    switch (type) {
    case bdTypeDX:
        return dividedSpeed(index);
    case bdTypeMX:
        // Indices 250 to 254 name fixed speeds that the divisor formula cannot give; up to 249,
        // which is 8000, the formula holds.
        switch (index) {
        case 250: return 2250000;
        case 251: return 2500000;
        case 252: return 3000000;
        case 253: return 3500000;
        case 254: return 4000000;
        case 255: return 0;
        default: return dividedSpeed(index);
        }
    case bdTypeX:
        return index < 8 ? kX[index] : 0;
    case bdTypePRO:
        return index < 9 ? kX[index] : 0;
    }
    return 0;
}

// Works out the mode from registers in the image, since which of them decide it depends on the
// model type. Combinations that match no rule give mdnone.
TDXCtrlMode DeriveCtrlMode(TDXCtrlModeType type, const TDXAXRXMemoryMap& image)
{
    const uint16_t cw = image.u16(6);
    const uint16_t ccw = image.u16(8);
    const uint8_t op = image.Byte[11];
    const uint8_t tm = image.Byte[70];
    // The two limits at 6 and 8 encode the mode: both 0 is wheel, both 4095 is multi-turn, and 0
    // with 1023 is joint. Other equal pairs, or a lower limit above the upper one, give mdnone.
    auto byLimits = [&] {
        if (cw == 0 && ccw == 0)
            return mdWheel;
        if (cw == 4095 && ccw == 4095)
            return mdMultiTurn;
        return cw < ccw ? mdJoint : mdnone;
    };
    switch (type) {
    case cmdTypeNONE:
        return mdnone;
    case cmdTypeDX:
    case cmdTypeRX:
    case cmdTypeEX:
    case cmdTypeAX:
    case cmdTypeMX28:
        return byLimits();
    case cmdTypeMX64:
    case cmdTypeMX106:
        // A non-zero byte at 70 outranks whatever the limits say.
        return tm != 0 ? mdTorque : byLimits();
    case cmdTypeXL320:
        return op == 1 ? mdWheel : op == 2 ? mdJoint
                                           : mdnone;
    case cmdTypeX:
    case cmdTypePRO:
        switch (op) {
        case 0: return mdTorque;
        case 1: return mdWheel;
        case 3: return mdJoint;
        case 4: return mJointEx;
        // Values 5 and 16 count for the X type only; on PRO they give mdnone.
        case 5: return type == cmdTypeX ? mJointEx2 : mdnone;
        case 16: return type == cmdTypeX ? mdPWM : mdnone;
        default: return mdnone;
        }
    }
    return mdnone;
}

// The clamp keeps a value within the 64 bits ItemRawValue can hold and ensures that loops stepping
// by this width advance.
int ItemByteCount(const TMemMapInfo& item)
{
    return std::clamp<int>(item.MargeNext + 1, 1, 8);
}

// Starts at the highest address so that the first byte ends up lowest: 00 02 gives 0x02, then
// 0x0200. The caller must provide ItemByteCount readable bytes.
uint64_t ItemRawValue(const TMemMapInfo& item, const uint8_t* itemBytes)
{
    uint64_t raw = 0;
    for (int i = ItemByteCount(item) - 1; i >= 0; --i)
        raw = raw << 8 | itemBytes[i];
    return raw;
}

double TDecodedValue::asDouble() const
{
    return isFloat ? real : static_cast<double>(integer);
}

// The raw value is stored first as both signed and unsigned, and the switch changes only what the
// type needs.
TDecodedValue DecodeItem(const TMemMapInfo& item, uint64_t raw)
{
    TDecodedValue v;
    v.unsignedValue = raw;
    v.integer = static_cast<int64_t>(raw);
    const int bytes = ItemByteCount(item);
    switch (item.EditType) {
    case edSint:
        // Narrowing to the item's own width brings out the sign: 0xFFFE in two bytes becomes -2.
        // Widths other than 1, 2 and 4 keep the plain 64-bit reading.
        if (bytes == 1)
            v.integer = static_cast<int8_t>(raw); // NOLINT(bugprone-signed-char-misuse): a signed byte item
        else if (bytes == 2)
            v.integer = static_cast<int16_t>(raw);
        else if (bytes == 4)
            v.integer = static_cast<int32_t>(raw);
        break;
    case edSInt11: {
        // Sign and magnitude, not two's complement: bits 0 to 9 hold the amount and bit 10 the
        // sign. 0x464 has amount 0x64 with the sign set, so it reads as -100, and 0x400 is simply
        // 0.
        const int64_t magnitude = static_cast<int64_t>(raw & 0x3FF);
        v.integer = (raw & 0x400) ? -magnitude : magnitude;
        break;
    }
    case edFloat32: {
        const uint32_t bits = static_cast<uint32_t>(raw);
        float f;
        // Copies the bit pattern rather than converting the number, so 0x3F800000 becomes 1.0.
        std::memcpy(&f, &bits, sizeof f);
        v.isFloat = true;
        v.real = f;
        break;
    }
    case edUint:
    case edHex:
    case edList:
        break;
    }
    return v;
}

// Fixed notation rounded to 9 significant digits and shown with 7 decimals; exponent form
// once the integer part no longer fits the 9 digits.
static std::string float32Text(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.8e", value);
    // Reads the rounded text back so that the size test sees the rounding: 999999999.9 rounds to
    // 1e9 and takes the exponent form.
    const double rounded = std::strtod(buf, nullptr);
    if (std::fabs(rounded) >= 1e9) {
        // An 'e' is certain to be found, because NaN and infinity have already returned.
        char* e = std::strchr(buf, 'e');
        const int exponent = std::atoi(e + 1);
        *e = '\0';
        char out[96];
        // Rebuilds the exponent with a sign and at least three digits: 1e9 is shown as
        // "1.00000000E+009".
        std::snprintf(out, sizeof out, "%sE%c%03d", buf, exponent < 0 ? '-' : '+', std::abs(exponent));
        return out;
    }
    std::snprintf(buf, sizeof buf, "%.7f", rounded);
    return buf;
}

static std::string numberText(const TMemMapInfo& item, const TDecodedValue& v)
{
    char buf[48];
    switch (item.EditType) {
    case edHex: {
        const int bytes = ItemByteCount(item);
        // The digits are a minimum width: two for one byte, four for two bytes and eight for
        // anything wider. A value needing more is still printed in full.
        const int digits = bytes == 1 ? 2 : bytes == 2 ? 4
                                                       : 8;
        std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v.unsignedValue));
        return buf;
    }
    case edFloat32:
        return float32Text(v.real);
    case edSint:
    case edSInt11:
        return std::to_string(v.integer);
    case edUint:
    case edList:
        return std::to_string(v.unsignedValue);
    }
    return {};
}

// Parses the format itself instead of passing it to printf, so catalogue text can never ask for an
// argument that is not there. "%.1f V" with 12.34 gives "12.3 V". A format without a conversion
// returns its literal text.
std::optional<std::string> FormatEngineeringValue(std::string_view format, double value)
{
    std::string out;
    bool converted = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (++i >= format.size())
            return std::nullopt;
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        int width = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            width = width * 10 + (format[i++] - '0');
        int precision = 2;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                precision = precision * 10 + (format[i++] - '0');
        }
        // The length test comes first, as the digit loops may have run off the end, as with "%5".
        // A second conversion or an excessive width or precision also rejects the whole format.
        if (i >= format.size() || (format[i] != 'f' && format[i] != 'F') || converted || width > 64 || precision > 18)
            return std::nullopt;
        converted = true;
        char buf[128];
        std::snprintf(buf, sizeof buf, "%*.*f", width, precision, value);
        out += buf;
    }
    return out;
}

// The views point into list, which must outlive them. An empty string has no lines, but a trailing
// LF adds an empty last one: "a\nb\n" gives three.
std::vector<std::string_view> DataListLines(const std::string& list)
{
    std::vector<std::string_view> lines;
    std::string_view rest(list);
    if (rest.empty())
        return lines;
    for (;;) {
        const size_t lf = rest.find('\n');
        lines.push_back(rest.substr(0, lf));
        if (lf == std::string_view::npos)
            break;
        rest.remove_prefix(lf + 1);
    }
    return lines;
}

std::optional<std::string_view> DataListLine(const std::string& list, uint64_t n)
{
    const auto lines = DataListLines(list);
    if (n >= lines.size())
        return std::nullopt;
    return lines[n];
}

// The engineering value is (number - offset) * gain: 120 with offset 100, gain 0.5 and format
// "%.1f" reads "120 (10.0)". A list number without a line, or a format that cannot be applied,
// leaves the bare number.
std::string ItemValueText(const TMemMapInfo& item, uint64_t raw)
{
    const TDecodedValue v = DecodeItem(item, raw);
    std::string text = numberText(item, v);
    if (item.EditType == edList) {
        if (item.DataList)
            if (auto line = DataListLine(*item.DataList, v.unsignedValue))
                text += " (" + std::string(*line) + ")";
        return text;
    }
    if (!item.EUDispFormat.empty()) {
        const double eng = (v.asDouble() - item.EUConvOffset) * item.EUConvGain;
        if (auto formatted = FormatEngineeringValue(item.EUDispFormat, eng))
            text += " (" + *formatted + ")";
    }
    return text;
}

// An item that would reach outside the image gives empty text; one ending exactly at its last byte
// is still read.
std::string ItemValueText(const TMemMapInfo& item, const TDXAXRXMemoryMap& image, int address)
{
    const int bytes = ItemByteCount(item);
    if (address < 0 || address + bytes > TDXAXRXMemoryMap::kSize)
        return {};
    return ItemValueText(item, ItemRawValue(item, &image.Byte[static_cast<size_t>(address)]));
}

bool ItemEditable(const TMemMapInfo& item)
{
    return item.ItemsDest != dsROM && !item.nonsense;
}

// Range first, then the allowed set, with a beep for each correction. With limits 0 to 10 and
// allowed values 1 to 3, entering 20 is clamped to 10, fails the set and ends as 0 with two beeps.
// Limits given in reverse order are accepted.
TConstrainedValue ConstrainEditValue(const TMemMapInfo& item, int64_t value)
{
    TConstrainedValue r;
    const int64_t lo = std::min(item.MinValue, item.MaxValue);
    const int64_t hi = std::max(item.MinValue, item.MaxValue);
    r.value = value;
    if (r.value < lo || r.value > hi) {
        r.value = std::clamp(r.value, lo, hi);
        ++r.beeps;
    }
    // An empty set means no restriction. The bounds are tested before the lookup because the set
    // holds only 0 to 255.
    if (item.SetConcrete.any() && (r.value < 0 || r.value > 255 || !item.SetConcrete.test(static_cast<size_t>(r.value)))) {
        r.value = 0;
        ++r.beeps;
    }
    r.real = static_cast<double>(r.value);
    return r;
}

TConstrainedValue ConstrainEditValue(const TMemMapInfo& item, double value)
{
    TConstrainedValue r;
    const double lo = static_cast<double>(std::min(item.MinValue, item.MaxValue));
    const double hi = static_cast<double>(std::max(item.MinValue, item.MaxValue));
    r.real = value;
    // Written as a negated range test so that NaN, which fails both comparisons, is caught too. It
    // becomes the lower limit, since clamp would pass it through and its conversion to an integer
    // below is undefined.
    if (!(value >= lo && value <= hi)) {
        r.real = std::isnan(value) ? lo : std::clamp(value, lo, hi);
        ++r.beeps;
    }
    r.value = static_cast<int64_t>(r.real);
    return r;
}

// Items that cannot be edited keep the default kind None. Otherwise EditType picks the control and
// its limits.
TEditorSetup EditorFor(const TMemMapInfo& item)
{
    TEditorSetup editor;
    if (!ItemEditable(item))
        return editor;
    switch (item.EditType) {
    case edUint:
    case edSint:
    case edSInt11:
        editor.kind = TEditorKind::Spin;
        editor.min = static_cast<int32_t>(static_cast<uint32_t>(item.MinValue));
        editor.max = static_cast<int32_t>(static_cast<uint32_t>(item.MaxValue));
        editor.maxLength = 20;
        break;
    case edHex:
        editor.kind = TEditorKind::Text;
        // Two digits per byte plus the "0x" prefix: 6 characters for a two-byte item.
        editor.maxLength = 2 * ItemByteCount(item) + 2;
        break;
    case edList:
        editor.kind = TEditorKind::DropDown;
        // A list may name more values than the model takes (one speed list serves every X-series
        // model); only the values the item allows are offered.
        if (item.DataList) {
            const auto lines = DataListLines(*item.DataList);
            const int64_t lo = std::min(item.MinValue, item.MaxValue);
            const int64_t hi = std::max(item.MinValue, item.MaxValue);
            for (size_t n = 0; n < lines.size(); ++n) {
                const auto v = static_cast<int64_t>(n);
                // A line's position is its value, so skipped lines leave gaps and the entries
                // offered keep their original numbers. With limits 1 to 3, the first entry starts
                // with "1 (".
                if (v < lo || v > hi || (item.SetConcrete.any() && (n > 255 || !item.SetConcrete.test(n))))
                    continue;
                editor.entries.push_back(std::to_string(n) + " (" + std::string(lines[n]) + ")");
            }
        }
        break;
    case edFloat32:
        editor.kind = TEditorKind::Text;
        editor.maxLength = 20;
        break;
    }
    return editor;
}

TCellColour CellColour(TItemsDest dest)
{
    switch (dest) {
    case dsROM: return {TCellColourRole::ThreeDLight};
    case dsEEP: return {TCellColourRole::Fixed, 0xC0DCC0};
    case dsRAM: return {TCellColourRole::Window};
    }
    // Reached only for a value outside the three enumerators.
    return {TCellColourRole::Window};
}

} // namespace tarvik
