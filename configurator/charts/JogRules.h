#pragma once
// The jog and trend windows' reading of a device: its jog mode, the goal item a mode moves,
// the six jog ranges taken from its catalogue row, the wheel's square law and the chart's
// percentages. Plain functions of the control-table image, so every rule is testable alone.
#include "catalogue/dxtypes.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tarvik {

// 0 no jog, 1 position, 2 speed, 3 multi-turn position, 4 torque, 5 extended position.
enum TJogMode : int { jmNone = 0,
                      jmPosition = 1,
                      jmSpeed = 2,
                      jmMultiTurn = 3,
                      jmTorque = 4,
                      jmExtended = 5 };

enum class TJogGroup { None,
                       Classic,
                       XL320,
                       Board,
                       Pro };
TJogGroup JogGroup(int protocol, uint16_t modelno);

TJogMode JogMode(int protocol, uint16_t modelno, const TDXAXRXMemoryMap& image);

// How a goal is kept in the table.
enum class TGoalCoding { Unsigned,
                         SignMagnitude,
                         TwosComplement };
struct TJogItem {
    uint16_t address = 0;
    int width = 2; // 2 or 4 bytes
    TGoalCoding coding = TGoalCoding::Unsigned;
};
// The goal item a mode reads and writes for this model; nullopt where the model has none.
std::optional<TJogItem> JogGoalItem(TJogMode mode, int protocol, uint16_t modelno);

// Sign-magnitude words carry the sign in bit 10.
constexpr uint16_t kSignBit = 0x400;
int32_t DecodeGoal(const TJogItem& item, uint32_t raw);
uint32_t EncodeGoal(const TJogItem& item, int32_t value);

struct TJogRange {
    int32_t max = 0, min = 0;
    // Unknown while the catalogue gives none: nothing is commanded and nothing divided by it.
    bool Known() const { return max > min; }
};
struct TJogRanges {
    TJogRange position, speed, torque;
};
// From the catalogue row: GoalPosition; MovingSpeedEx where the row has it (the signed speed
// a wheel goal takes), else MovingSpeed; GoalTorque.
TJogRanges JogRangesOf(const TDXDeviceInfo& row);

// Multi-turn goals run within a fixed range, whatever the row says.
constexpr int32_t kMultiTurnLimit = 28672;
constexpr double kMultiTurnDivisor = 100000.0 / kMultiTurnLimit; // 3.4877232142857144

// One axis of the jog thread: the accumulator follows the square of the scaled wheel value.
struct TJogAxis {
    double accumulator = 0;
    int32_t goal = 0;
};
// The wheel value scaled for the mode.
double ScaledWheel(TJogMode mode, double jogvalue, const TJogRanges& ranges);
// The range a mode clamps to (multi-turn: the fixed one).
TJogRange ClampRange(TJogMode mode, const TJogRanges& ranges);
// One 5 ms step; false (axis untouched) for a mode without a known range.
bool JogStep(TJogMode mode, double jogvalue, const TJogRanges& ranges, TJogAxis& axis);

// value x 100 / max, 0 while max is unknown.
double Percent(double value, double max);

// One point of each jog-chart series, as percentages of the device's ranges.
struct TJogSample {
    double positionGoal = 0, speedGoal = 0, torqueGoal = 0;
    double position = 0, speed = 0, load = 0, current = 0;
};
TJogSample JogSample(int protocol, uint16_t modelno, TJogMode mode, const TDXAXRXMemoryMap& image,
                     const TJogRanges& ranges);

// The AX-S1's seven sensor bytes (infrared left, centre, right; light left, centre, right;
// sound) and their percentages of the byte range.
constexpr std::array<uint16_t, 7> kSensorAddresses{26, 27, 28, 29, 30, 31, 35};
std::array<double, 7> SensorSample(const TDXAXRXMemoryMap& image);

} // namespace tarvik
