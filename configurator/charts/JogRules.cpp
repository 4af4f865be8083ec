#include "JogRules.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {
constexpr uint16_t kClassic[] = {10, 12, 18, 24, 28, 29, 64, 107, 113, 116, 117, 300, 310, 320, 360};
constexpr uint16_t kPro[] = {35072, 37896, 37928, 38152, 38176, 43288, 46096, 46352, 51200, 53768, 54024, 54152};

template <size_t N>
bool among(const uint16_t (&list)[N], uint16_t modelno)
{
    return std::find(std::begin(list), std::end(list), modelno) != std::end(list);
}

// The MX rows that know multi-turn and torque modes.
bool multiTurnModel(uint16_t modelno) { return modelno == 29 || modelno == 310 || modelno == 320 || modelno == 360; }

// Bit 10 is the sign and the low ten bits are the size: 1324 is 1024 + 300 and reads as -300.
// Higher bits are ignored.
int32_t signMagnitude(uint16_t raw) { return raw & kSignBit ? -(raw & 0x3FF) : raw & 0x3FF; }
int32_t signed16(uint16_t raw) { return static_cast<int16_t>(raw); }
int32_t signed32(uint32_t raw) { return static_cast<int32_t>(raw); }
} // namespace

// The protocol is part of the key: model 350 is XL320 under protocol 2 but None under protocol 1.
// A model in no group gets no mode and no goal item, so it cannot be jogged.
TJogGroup JogGroup(int protocol, uint16_t modelno)
{
    if (protocol == 1 && among(kClassic, modelno))
        return TJogGroup::Classic;
    if (protocol == 1 && modelno >= 16432 && modelno <= 16434)
        return TJogGroup::Board;
    if (protocol == 2 && modelno == 350)
        return TJogGroup::XL320;
    if (protocol == 2 && among(kPro, modelno))
        return TJogGroup::Pro;
    return TJogGroup::None;
}

TJogMode JogMode(int protocol, uint16_t modelno, const TDXAXRXMemoryMap& image)
{
    const uint16_t cw = image.u16(6), ccw = image.u16(8);
    const uint8_t op = image.Byte[11];
    switch (JogGroup(protocol, modelno)) {
    case TJogGroup::Classic:
        if (cw == 0 && ccw == 0)
            return jmSpeed;
        if (cw == 4095 && ccw == 4095)
            return jmMultiTurn;
        return cw < ccw ? jmPosition : jmNone;
    case TJogGroup::Board:
        return jmPosition;
    case TJogGroup::XL320:
        return op == 1 ? jmSpeed : op == 2 ? jmPosition
                                           : jmNone;
    case TJogGroup::Pro:
        switch (op) {
        case 0: return jmTorque;
        case 1: return jmSpeed;
        case 3: return jmPosition;
        case 4: return jmExtended;
        default: return jmNone;
        }
    case TJogGroup::None:
        break;
    }
    return jmNone;
}

// The mode alone does not settle the item: position lies at 30, 34 or 596 depending on the group.
// A combination without an item leaves its case by break and ends at nullopt, which callers take
// as "cannot be jogged".
std::optional<TJogItem> JogGoalItem(TJogMode mode, int protocol, uint16_t modelno)
{
    const TJogGroup group = JogGroup(protocol, modelno);
    switch (mode) {
    case jmPosition:
        if (group == TJogGroup::Classic || group == TJogGroup::XL320)
            return TJogItem{30, 2, TGoalCoding::Unsigned};
        if (group == TJogGroup::Board)
            return TJogItem{34, 2, TGoalCoding::Unsigned};
        if (group == TJogGroup::Pro)
            return TJogItem{596, 4, TGoalCoding::TwosComplement};
        break;
    case jmSpeed:
        if (group == TJogGroup::Classic || group == TJogGroup::XL320)
            return TJogItem{32, 2, TGoalCoding::SignMagnitude};
        if (group == TJogGroup::Pro)
            return TJogItem{600, 4, TGoalCoding::TwosComplement};
        break;
    case jmMultiTurn:
        // The limits can read as multi-turn on any Classic model, but only the models in
        // multiTurnModel get an item for it.
        if (group == TJogGroup::Classic && multiTurnModel(modelno))
            return TJogItem{30, 2, TGoalCoding::TwosComplement};
        break;
    case jmTorque:
        if (group == TJogGroup::Classic && multiTurnModel(modelno))
            return TJogItem{71, 2, TGoalCoding::SignMagnitude};
        if (group == TJogGroup::Pro)
            return TJogItem{604, 2, TGoalCoding::TwosComplement};
        break;
    case jmNone:
    case jmExtended:
        break;
    }
    return std::nullopt;
}

int32_t DecodeGoal(const TJogItem& item, uint32_t raw)
{
    switch (item.coding) {
    case TGoalCoding::SignMagnitude: return signMagnitude(static_cast<uint16_t>(raw));
    case TGoalCoding::TwosComplement: return item.width == 4 ? signed32(raw) : signed16(static_cast<uint16_t>(raw));
    case TGoalCoding::Unsigned: break;
    }
    // A two-byte unsigned goal is masked and never negative: raw 65535 stays 65535, where
    // TwosComplement would give -1.
    return item.width == 4 ? signed32(raw) : static_cast<int32_t>(raw & 0xFFFF);
}

uint32_t EncodeGoal(const TJogItem& item, int32_t value)
{
    if (item.coding == TGoalCoding::SignMagnitude) {
        // Sizes above 1023 are cut to 1023, because a larger one would spill into the sign bit.
        // Widening to 64 bits first keeps abs defined for the smallest int32_t. A goal of -300
        // becomes 300 | 1024 = 1324.
        const auto magnitude = static_cast<uint32_t>(std::min<int64_t>(std::abs(int64_t{value}), 0x3FF));
        return value < 0 ? magnitude | kSignBit : magnitude;
    }
    const auto raw = static_cast<uint32_t>(value);
    // The cast keeps the two's complement bits, so -1 in a two-byte item is sent as 65535.
    return item.width == 4 ? raw : raw & 0xFFFF;
}

TJogRanges JogRangesOf(const TDXDeviceInfo& row)
{
    const TFactoryDefault& f = row.FactoryDefault;
    TJogRanges r;
    r.position = {f.GoalPosition.max, f.GoalPosition.min};
    // MovingSpeedEx counts as present when either of its ends is not 0; an all-zero pair falls
    // back to MovingSpeed.
    const TMaxMin& speed = f.MovingSpeedEx.max != 0 || f.MovingSpeedEx.min != 0 ? f.MovingSpeedEx : f.MovingSpeed;
    r.speed = {speed.max, speed.min};
    r.torque = {f.GoalTorque.max, f.GoalTorque.min};
    return r;
}

// Position scales with the device's range, so the same wheel angle moves large and small ranges
// alike in proportion. With a maximum of 4095, a wheel value of 100 gives 4.095; in speed or
// torque mode it gives 1.
double ScaledWheel(TJogMode mode, double jogvalue, const TJogRanges& ranges)
{
    switch (mode) {
    case jmPosition: return jogvalue * ranges.position.max / 100000.0;
    case jmSpeed:
    case jmTorque: return jogvalue / 100.0;
    case jmMultiTurn: return jogvalue / kMultiTurnDivisor;
    case jmNone:
    case jmExtended: break;
    }
    return 0;
}

TJogRange ClampRange(TJogMode mode, const TJogRanges& ranges)
{
    switch (mode) {
    case jmPosition: return ranges.position;
    case jmSpeed: return ranges.speed;
    case jmTorque: return ranges.torque;
    case jmMultiTurn: return {kMultiTurnLimit, -kMultiTurnLimit};
    case jmNone:
    case jmExtended: break;
    }
    // An empty range has max equal to min, so Known() is false and JogStep refuses the mode.
    return {};
}

bool JogStep(TJogMode mode, double jogvalue, const TJogRanges& ranges, TJogAxis& axis)
{
    const TJogRange range = ClampRange(mode, ranges);
    if (!range.Known())
        return false;
    const double g = ScaledWheel(mode, jogvalue, ranges);
    axis.accumulator += g * std::abs(g);
    if (axis.accumulator > range.max) {
        axis.accumulator = range.max;
        axis.goal = range.max;
    } else if (axis.accumulator < range.min) {
        axis.accumulator = range.min;
        axis.goal = range.min;
    } else {
        axis.goal = static_cast<int32_t>(std::round(axis.accumulator)); // half away from zero
    }
    return true;
}

double Percent(double value, double max) { return max > 0 ? value * 100.0 / max : 0.0; }

// Each branch reads the addresses and codings of its own models, and values a branch does not set
// stay 0. The branches for single models must come before the plain protocol 1 branch, which takes
// whatever is left, including models that JogGroup does not know.
TJogSample JogSample(int protocol, uint16_t modelno, TJogMode mode, const TDXAXRXMemoryMap& m, const TJogRanges& r)
{
    TJogSample s;
    const double posMax = r.position.max, speedMax = r.speed.max, torqueMax = r.torque.max;
    if (protocol == 1 && multiTurnModel(modelno)) {
        const bool multiTurn = mode == jmMultiTurn;
        auto position = [&](uint16_t raw) {
            // In multi-turn mode the word is signed and measured against the fixed limit: raw
            // 51200 is -14336, which gives -50 percent. In other modes it is unsigned and measured
            // against the row's maximum.
            return multiTurn ? Percent(signed16(raw), kMultiTurnLimit) : Percent(raw, posMax);
        };
        s.positionGoal = position(m.u16(30));
        s.speedGoal = Percent(signMagnitude(m.u16(32)), speedMax);
        s.torqueGoal = Percent(signMagnitude(m.u16(71)), 1023);
        s.position = position(m.u16(36));
        s.speed = Percent(signMagnitude(m.u16(38)), speedMax);
        s.load = Percent(signMagnitude(m.u16(40)), 1023);
        // The raw current is centred on 2048, so 2048 gives 0 and 3072 gives 50 percent. Model 107
        // below does the same around 512.
        s.current = Percent(m.u16(68) - 2048, 2048);
    } else if (protocol == 1 && modelno == 107) {
        s.positionGoal = Percent(m.u16(30), posMax);
        s.speedGoal = Percent(signMagnitude(m.u16(32)), speedMax);
        s.position = Percent(m.u16(36), posMax);
        s.speed = Percent(signMagnitude(m.u16(38)), speedMax);
        s.load = Percent(signMagnitude(m.u16(40)), 1023);
        s.current = Percent(m.u16(56) - 512, 512);
    } else if (protocol == 1 && modelno >= 16432 && modelno <= 16434) {
        s.positionGoal = Percent(m.u16(34), posMax);
        s.position = Percent(m.u16(40), posMax);
        s.speed = Percent(signed16(m.u16(42)), speedMax);
        s.load = Percent(signed16(m.u16(44)), 1000);
    } else if (protocol == 1) {
        s.positionGoal = Percent(m.u16(30), posMax);
        s.speedGoal = Percent(signMagnitude(m.u16(32)), speedMax);
        s.position = Percent(m.u16(36), posMax);
        s.speed = Percent(signMagnitude(m.u16(38)), speedMax);
        // Load is divided by 1000 in this branch and by 1023 in the two above that use
        // sign-magnitude load.
        s.load = Percent(signMagnitude(m.u16(40)), 1000);
    } else if (protocol == 2 && modelno == 350) {
        s.positionGoal = Percent(m.u16(30), posMax);
        s.speedGoal = Percent(signMagnitude(m.u16(32)), speedMax);
        s.torqueGoal = Percent(signMagnitude(m.u16(35)), 1023);
        s.position = Percent(m.u16(37), posMax);
        s.speed = Percent(signMagnitude(m.u16(39)), speedMax);
        s.load = Percent(signMagnitude(m.u16(41)), 1023);
    } else if (protocol == 2 && JogGroup(protocol, modelno) == TJogGroup::Pro) {
        s.positionGoal = Percent(signed32(m.u32(596)), posMax);
        s.speedGoal = Percent(signed32(m.u32(600)), speedMax);
        s.torqueGoal = Percent(signed16(m.u16(604)), torqueMax);
        s.position = Percent(signed32(m.u32(611)), posMax);
        s.speed = Percent(signed32(m.u32(615)), speedMax);
        s.current = Percent(signed16(m.u16(621)), torqueMax);
    }
    return s;
}

std::array<double, 7> SensorSample(const TDXAXRXMemoryMap& image)
{
    std::array<double, 7> out{};
    // A byte of 51 gives 20 percent and 255 gives 100.
    for (size_t i = 0; i < kSensorAddresses.size(); ++i)
        out[i] = image.Byte[kSensorAddresses[i]] * 100.0 / 255.0;
    return out;
}

} // namespace tarvik
