#include "ModelTable.h"

#include "Decode.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

namespace tarvik {

namespace {

// Per-mode command ranges shared by groups of rows (members not given are zero).
struct ModeRanges {
    // The first number of a TMaxMin initializer is the maximum, the second the minimum and the
    // optional third the gain, so {1023, 0} means 0 to 1023.
    TMaxMin GoalPosition;
    // The position range UpdateModeDependentItems applies in multi-turn mode, in place of
    // GoalPosition.
    TMaxMin GoalPositionEx1;
    TMaxMin MovingSpeed;
    TMaxMin MovingSpeedEx;
    TMaxMin GoalTorque;
};

constexpr ModeRanges kRangesNone{};
constexpr ModeRanges kRangesAX{.GoalPosition = {1023, 0}, .MovingSpeed = {1023, 0}, .MovingSpeedEx = {1023, -1023}};
constexpr ModeRanges kRangesDX{.GoalPosition = {1023, 0}, .MovingSpeed = {1023, 0}};
constexpr ModeRanges kRangesMXTorque{.GoalPosition = {4095, 0}, .GoalPositionEx1 = {28672, -28672}, .MovingSpeed = {1023, 0}, .MovingSpeedEx = {1023, -1023}, .GoalTorque = {1023, -1023}};
constexpr ModeRanges kRangesEX{.GoalPosition = {4095, 0}, .MovingSpeed = {1023, 0}, .MovingSpeedEx = {1023, -1023}};
constexpr ModeRanges kRangesMX28{.GoalPosition = {4095, 0}, .GoalPositionEx1 = {28672, -28672}, .MovingSpeed = {1023, 0}, .MovingSpeedEx = {1023, -1023}};
constexpr ModeRanges kRangesX{.GoalPosition = {4095, 0}, .GoalPositionEx1 = {1048575, 0}, .MovingSpeed = {350, 0}, .MovingSpeedEx = {350, -350}, .GoalTorque = {1223, -1223}};
constexpr ModeRanges kRangesBoard{.GoalPosition = {4095, 0}};

// PRO families: symmetric position range (but L42) with its own gain; one speed gain.
constexpr ModeRanges pro(int32_t lo, int32_t hi, double positionGain, double speedGain)
{
    // The parameters come as low, high but TMaxMin wants the maximum first, hence the swap. The
    // speed minimum is -2147483647, one above the lowest 32-bit value, which keeps the range
    // symmetric. GoalPositionEx1 and GoalTorque stay zero.
    return {.GoalPosition = {hi, lo, positionGain},
            .MovingSpeed = {2147483647, 0, speedGain},
            .MovingSpeedEx = {2147483647, -2147483647, speedGain}};
}
// The position gain is degrees per count, so the ends of the range can be checked by hand: 250961
// * 0.00071724149 is about 180 degrees. Changing the range without its gain would break that
// relation.
constexpr ModeRanges kRangesH54 = pro(-250961, 250961, 0.0007172414892324121, 0.0019924287706714486);
constexpr ModeRanges kRangesH42 = pro(-151875, 151875, 0.0011851851851851852, 0.0032916392363396972);
constexpr ModeRanges kRangesM54 = pro(-125708, 125708, 0.001431884081028729, 0.003977724741447892);
constexpr ModeRanges kRangesM42 = pro(-131593, 131593, 0.001367848715932018, 0.0038910505836575876);
constexpr ModeRanges kRangesL54_50_S290 = pro(-103846, 103846, 0.0017333359012383723, 0.0034662045060658577);
constexpr ModeRanges kRangesL54_50_S500 = pro(-180692, 180692, 0.000996170278706307, 0.0019924287706714486);
constexpr ModeRanges kRangesL54_30_S400 = pro(-144197, 144197, 0.0012482879384177951, 0.0024968789013732834);
constexpr ModeRanges kRangesL54_30_S500 = pro(-180692, 180692, 0.0011378577930615961, 0.0019924287706714486);
// The one uneven range: 2048 * 0.087890625 is exactly 180 degrees, while the low end of -2047
// stops one count short of -180.
constexpr ModeRanges kRangesL42 = pro(-2047, 2048, 0.087890625, 0.0032916392363396972);

// The compact form of one catalogue entry, kept constexpr so the table needs no start-up code. It
// names its map by enumerator instead of by pointer, because the maps are only built at run time;
// makeDeviceInfo turns the name into a pointer.
struct ModelRow {
    // Identifies a device only together with protocol: 1060, for example, has one row for protocol
    // 1 and another for protocol 2, with different maps.
    uint16_t modelno;
    // Not a unique key, as the same text can stand on several rows. A search by name returns the
    // first row that fits.
    const char* name;
    int32_t protocol;
    uint8_t resetId;
    // In bits per second, not the index byte the device stores. 57143 is what index 34 decodes to
    // with bdTypeDX, while 57600 is index 1 with bdTypeX.
    uint32_t resetBaud;
    // The address of the ID byte does not follow from the protocol, so it is given per row: XL-320
    // speaks protocol 2 but has it at 3, and the protocol 1 row of XL430-W250-T has it at 7.
    uint16_t addressId;
    uint16_t addressBaud;
    // Selects how the speed index at addressBaud is decoded. It must suit the device, since the
    // same index means different speeds: 1 is 1000000 for bdTypeDX but 57600 for bdTypeX.
    TDXBaudrateType baud;
    // Tells DeriveCtrlMode which bytes of the image hold the operating mode and how to read them.
    TDXCtrlModeType mode;
    // Many rows can share one map, and an edit to a map item shows in all of them. The four maps
    // UpdateModeDependentItems edits, those of MX-12W, MX-28, MX-64 and MX-106, each belong to a
    // single row.
    TMemMapName map;
    // Must not be null. A row that omits it, or a table shorter than kDXDeviceInfoCount, would
    // compile with a null pointer here and fail when makeDeviceInfo reads it.
    const ModeRanges* ranges;
};

using M = TMemMapName;

// Order matters: lookups take the first match.
constexpr ModelRow kModelRows[kDXDeviceInfoCount] = {
    {.modelno = 0, .name = "Unknown", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapUnknown1, .ranges = &kRangesNone},                    // 0
    {.modelno = 0, .name = "Unknown", .protocol = 2, .resetId = 1, .resetBaud = 57143, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypeNONE, .map = M::MemMapUnknown2, .ranges = &kRangesNone},                   // 1
    {.modelno = 12, .name = "AX-12", .protocol = 1, .resetId = 1, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapAX, .ranges = &kRangesAX},                           // 2
    {.modelno = 300, .name = "AX-12W", .protocol = 1, .resetId = 1, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapAX, .ranges = &kRangesAX},                         // 3
    {.modelno = 360, .name = "MX-12W", .protocol = 1, .resetId = 1, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeMX, .mode = cmdTypeMX28, .map = M::MemMapMX12W, .ranges = &kRangesMXTorque},                // 4
    {.modelno = 18, .name = "AX-18", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapAX, .ranges = &kRangesAX},                             // 5
    {.modelno = 350, .name = "XL-320", .protocol = 2, .resetId = 1, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapXL320, .ranges = &kRangesAX},                       // 6
    {.modelno = 13, .name = "AX-S1", .protocol = 1, .resetId = 1, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapAXS1, .ranges = &kRangesNone},                       // 7
    {.modelno = 330, .name = "IR ARRAY", .protocol = 1, .resetId = 0, .resetBaud = 0, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapIRArray, .ranges = &kRangesNone},                      // 8
    {.modelno = 113, .name = "DX-113", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeDX, .map = M::MemMapAX, .ranges = &kRangesDX},                             // 9
    {.modelno = 116, .name = "DX-116", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeDX, .map = M::MemMapAX, .ranges = &kRangesDX},                             // 10
    {.modelno = 117, .name = "DX-117", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeDX, .map = M::MemMapAX, .ranges = &kRangesDX},                             // 11
    {.modelno = 10, .name = "RX-10", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeRX, .map = M::MemMapAX, .ranges = &kRangesDX},                               // 12
    {.modelno = 24, .name = "RX-24", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeRX, .map = M::MemMapAX, .ranges = &kRangesAX},                               // 13
    {.modelno = 28, .name = "RX-28", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeRX, .map = M::MemMapAX, .ranges = &kRangesAX},                               // 14
    {.modelno = 64, .name = "RX-64", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeRX, .map = M::MemMapAX, .ranges = &kRangesAX},                               // 15
    {.modelno = 107, .name = "EX-106+", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeEX, .map = M::MemMapEX106, .ranges = &kRangesEX},                         // 16
    {.modelno = 29, .name = "MX-28", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeMX, .mode = cmdTypeMX28, .map = M::MemMapMX28, .ranges = &kRangesMX28},                         // 17
    {.modelno = 30, .name = "MX-28(1.0)", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                          // 18
    {.modelno = 30, .name = "MX-28(2.0)", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                          // 19
    {.modelno = 310, .name = "MX-64", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeMX, .mode = cmdTypeMX64, .map = M::MemMapMX64, .ranges = &kRangesMXTorque},                    // 20
    {.modelno = 311, .name = "MX-64(1.0)", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                         // 21
    {.modelno = 311, .name = "MX-64(2.0)", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                         // 22
    {.modelno = 320, .name = "MX-106", .protocol = 1, .resetId = 1, .resetBaud = 57143, .addressId = 3, .addressBaud = 4, .baud = bdTypeMX, .mode = cmdTypeMX106, .map = M::MemMapMX106, .ranges = &kRangesMXTorque},                 // 23
    {.modelno = 321, .name = "MX-106(1.0)", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                        // 24
    {.modelno = 321, .name = "MX-106(2.0)", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                        // 25
    {.modelno = 1060, .name = "XL430-W250-T", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                      // 26
    {.modelno = 1060, .name = "XL430-W250-T", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                      // 27
    {.modelno = 1090, .name = "2XL430-W250-T", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                     // 28
    {.modelno = 1090, .name = "2XL430-W250-T", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                     // 29
    {.modelno = 1070, .name = "XC430-W150-T", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                      // 30
    {.modelno = 1070, .name = "XC430-W150-T", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                      // 31
    {.modelno = 1080, .name = "XC430-W250-T", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                      // 32
    {.modelno = 1080, .name = "XC430-W250-T", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                      // 33
    {.modelno = 1160, .name = "2XC430-W250-T", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                     // 34
    {.modelno = 1160, .name = "2XC430-W250-T", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                     // 35
    {.modelno = 1030, .name = "XM430-W210", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                        // 36
    {.modelno = 1030, .name = "XM430-W210", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                        // 37
    {.modelno = 1010, .name = "XH430-W210", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                        // 38
    {.modelno = 1010, .name = "XH430-W210", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                        // 39
    {.modelno = 1050, .name = "XH430-V210", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                        // 40
    {.modelno = 1050, .name = "XH430-V210", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                        // 41
    {.modelno = 1020, .name = "XM430-W350", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                        // 42
    {.modelno = 1020, .name = "XM430-W350", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                        // 43
    {.modelno = 1000, .name = "XH430-W350", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                        // 44
    {.modelno = 1000, .name = "XH430-W350", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                        // 45
    {.modelno = 1040, .name = "XH430-V350", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                        // 46
    {.modelno = 1040, .name = "XH430-V350", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                        // 47
    {.modelno = 1130, .name = "XM540_W150", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                        // 48
    {.modelno = 1130, .name = "XM540_W150", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                        // 49
    {.modelno = 1120, .name = "XM540_W270", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                        // 50
    {.modelno = 1120, .name = "XM540_W270", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                        // 51
    {.modelno = 1180, .name = "XW540-T140", .protocol = 1, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX1, .ranges = &kRangesX},                        // 52
    {.modelno = 1170, .name = "XW540-T260", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapX2, .ranges = &kRangesX},                        // 53
    {.modelno = 54024, .name = "H54-200-S500-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesH54},               // 54
    {.modelno = 53768, .name = "H54-100-S500-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesH54},               // 55
    {.modelno = 51200, .name = "H42-20-S300-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesH42},                // 56
    {.modelno = 46352, .name = "M54-60-S250-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesM54},                // 57
    {.modelno = 46096, .name = "M54-40-S250-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesM54},                // 58
    {.modelno = 43288, .name = "M42-10-S260-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesM42},                // 59
    {.modelno = 38176, .name = "L54-50-S290-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesL54_50_S290},        // 60
    {.modelno = 38152, .name = "L54-50-S500-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesL54_50_S500},        // 61
    {.modelno = 37928, .name = "L54-30-S400-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesL54_30_S400},        // 62
    {.modelno = 37896, .name = "L54-30-S500-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesL54_30_S500},        // 63
    {.modelno = 35072, .name = "L42-10-S300-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPRO, .ranges = &kRangesL42},                // 64
    {.modelno = 2020, .name = "H54P-200-S500-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},              // 65
    {.modelno = 2010, .name = "H54P-100-S500-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},              // 66
    {.modelno = 2000, .name = "H42P-020-S300-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},              // 67
    {.modelno = 2120, .name = "M54P-60-S250-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},               // 68
    {.modelno = 2110, .name = "M54P-40-S250-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},               // 69
    {.modelno = 2100, .name = "M42P-10-S260-R", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},               // 70
    {.modelno = 53769, .name = "H54P-200-S500-RA", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},            // 71
    {.modelno = 54025, .name = "H54P-200-S500-RA", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},            // 72
    {.modelno = 51201, .name = "H54P-200-S500-RA", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},            // 73
    {.modelno = 46353, .name = "H54P-200-S500-RA", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},            // 74
    {.modelno = 46097, .name = "H54P-200-S500-RA", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},            // 75
    {.modelno = 43289, .name = "H54P-200-S500-RA", .protocol = 2, .resetId = 1, .resetBaud = 57600, .addressId = 7, .addressBaud = 8, .baud = bdTypePRO, .mode = cmdTypePRO, .map = M::MemMapPROP, .ranges = &kRangesH54},            // 76
    {.modelno = 16416, .name = "Morvane", .protocol = 1, .resetId = 200, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapMorvane1, .ranges = &kRangesBoard},           // 77
    {.modelno = 16416, .name = "Morvane", .protocol = 2, .resetId = 200, .resetBaud = 1000000, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapMorvane2, .ranges = &kRangesBoard},            // 78
    {.modelno = 16419, .name = "MorvanewithIMU", .protocol = 1, .resetId = 200, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapMorvaneIMU1, .ranges = &kRangesBoard}, // 79
    {.modelno = 16419, .name = "MorvanewithIMU", .protocol = 2, .resetId = 200, .resetBaud = 1000000, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapMorvaneIMU2, .ranges = &kRangesBoard},  // 80
    {.modelno = 16405, .name = "Pelliq", .protocol = 1, .resetId = 100, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapPelliq1, .ranges = &kRangesNone},              // 81
    {.modelno = 16405, .name = "Pelliq", .protocol = 2, .resetId = 100, .resetBaud = 1000000, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapPelliq2, .ranges = &kRangesNone},               // 82
    {.modelno = 20531, .name = "Quellin", .protocol = 2, .resetId = 200, .resetBaud = 1000000, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapQuellin2, .ranges = &kRangesNone},             // 83
    {.modelno = 20532, .name = "Tessiro", .protocol = 1, .resetId = 100, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapTessiro1, .ranges = &kRangesNone},            // 84
    {.modelno = 20533, .name = "Tessiro", .protocol = 2, .resetId = 100, .resetBaud = 1000000, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapTessiro2, .ranges = &kRangesNone},             // 85
    {.modelno = 16434, .name = "Z233", .protocol = 1, .resetId = 1, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapZ233, .ranges = &kRangesBoard},                    // 86
    {.modelno = 16436, .name = "Z268", .protocol = 1, .resetId = 1, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapZ268, .ranges = &kRangesBoard},                    // 87
    {.modelno = 16418, .name = "Z285", .protocol = 1, .resetId = 200, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapZ285, .ranges = &kRangesBoard},                  // 88
    {.modelno = 16437, .name = "#40917263", .protocol = 1, .resetId = 100, .resetBaud = 1000000, .addressId = 3, .addressBaud = 4, .baud = bdTypeDX, .mode = cmdTypeNONE, .map = M::MemMapEncoder1, .ranges = &kRangesNone},          // 89
    {.modelno = 16437, .name = "#40917263", .protocol = 2, .resetId = 100, .resetBaud = 1000000, .addressId = 7, .addressBaud = 8, .baud = bdTypeX, .mode = cmdTypeNONE, .map = M::MemMapEncoder2, .ranges = &kRangesNone},           // 90
};

// Expands a compact row into the record the rest of the program uses. The ranges are copied, but
// the map is only pointed to, so copies of the record all reach the same items.
TDXDeviceInfo makeDeviceInfo(const ModelRow& r)
{
    TDXDeviceInfo info;
    info.modelno = r.modelno;
    info.name = r.name;
    info.protocol = r.protocol;
    info.FactoryDefault.ID = r.resetId;
    info.FactoryDefault.Baudrate = r.resetBaud;
    info.FactoryDefault.GoalPosition = r.ranges->GoalPosition;
    info.FactoryDefault.GoalPositionEx1 = r.ranges->GoalPositionEx1;
    info.FactoryDefault.MovingSpeed = r.ranges->MovingSpeed;
    info.FactoryDefault.MovingSpeedEx = r.ranges->MovingSpeedEx;
    info.FactoryDefault.GoalTorque = r.ranges->GoalTorque;
    info.address_id = r.addressId;
    info.address_baudrate = r.addressBaud;
    info.DXBaudrateType = r.baud;
    info.CtrlModeType = r.mode;
    // Has to be a reference: with a copy of the vector, the pointer stored below would dangle as
    // soon as this function returned. The first call also builds every map in the catalogue.
    auto& map = CatalogueMap(r.map);
    info.MemMapInfo = map.data();
    // Map entries are indexed by address, so this length is also the first address past the end of
    // the map.
    info.MemMapInfoLength = static_cast<int32_t>(map.size());
    return info;
}

} // namespace

// Returns the full records, in the same order as kModelRows, so a row number is valid for both.
// The records are const, but the map items behind their MemMapInfo pointers are not.
const std::array<TDXDeviceInfo, kDXDeviceInfoCount>& DXDeviceInfoTable()
{
    // A function-local static is initialized once even when several threads arrive together. It
    // also ensures that the maps are built before any record points into them, whichever source
    // file asks first.
    static const std::array<TDXDeviceInfo, kDXDeviceInfoCount> table = [] {
        std::array<TDXDeviceInfo, kDXDeviceInfoCount> rows;
        for (int i = 0; i < kDXDeviceInfoCount; ++i)
            rows[static_cast<size_t>(i)] = makeDeviceInfo(kModelRows[i]);
        return rows;
    }();
    return table;
}

// Reads the constant rows directly, so it builds neither the records nor the maps. A row outside
// the table is clamped: the -1 of a failed lookup gives MemMapUnknown1 from row 0, and a row past
// the end gives the map of the last row.
TMemMapName DeviceInfoMapName(int row)
{
    return kModelRows[std::clamp(row, 0, kDXDeviceInfoCount - 1)].map;
}

// Both fields must match. Model 30 gives row 18 for protocol 1 and row 19 for protocol 2, while
// 350 with protocol 1 gives -1 because XL-320 is listed for protocol 2 only. Model number 0 is a
// real entry, so it finds one of the Unknown rows for protocol 1 or 2.
int FindDeviceInfoRow(uint16_t modelno, int protocol)
{
    const auto& table = DXDeviceInfoTable();
    for (int i = 0; i < kDXDeviceInfoCount; ++i)
        if (table[static_cast<size_t>(i)].modelno == modelno && table[static_cast<size_t>(i)].protocol == protocol)
            return i;
    return -1;
}

// Accepts a model name in any letter case or a decimal model number, and tries the names first.
// Protocol 0 means either protocol, so "xl430-w250-t" and "1060" both give row 26, the protocol 1
// entry. Returns -1 when neither reading fits, which includes empty text.
int FindDeviceInfoRowByModel(std::string_view model, int protocol)
{
    const auto& table = DXDeviceInfoTable();
    for (int i = 0; i < kDXDeviceInfoCount; ++i) {
        const auto& row = table[static_cast<size_t>(i)];
        // The lengths are compared first so that a prefix cannot match: "MX-28" finds its own row
        // and not "MX-28(1.0)". Equal lengths also bound the comparison, which matters because a
        // string_view need not end in a null character.
        if ((protocol == 0 || row.protocol == protocol) && row.name.size() == model.size()
            && strncasecmp(row.name.data(), model.data(), model.size()) == 0)
            return i;
    }
    // Wider than 16 bits on purpose, so that too large a number can be seen before the cast.
    // Without the check below, 70000 would wrap to 4464.
    unsigned modelno = 0;
    const auto [end, ec] = std::from_chars(model.data(), model.data() + model.size(), modelno);
    // The whole text must be digits: "12abc" stops at the a and is refused, and "-1" fails because
    // the target is unsigned.
    if (ec != std::errc() || end != model.data() + model.size() || modelno > 0xFFFF)
        return -1;
    // With protocol 0 the number is tried under protocol 1 and then 2, so "350" misses once and
    // then finds row 6. With a given protocol only that one is tried.
    for (int p : {1, 2})
        if (protocol == 0 || protocol == p)
            if (const int row = FindDeviceInfoRow(static_cast<uint16_t>(modelno), p); row >= 0)
                return row;
    return -1;
}

void UpdateModeDependentItems(TCurrentDevice& device)
{
    const TDXDeviceInfo& row = device.DeviceInfo;
    if (row.modelno != 29 && row.modelno != 310 && row.modelno != 320 && row.modelno != 360)
        return;
    const TMaxMin* range = nullptr;
    if (device.DXCtrlMode == mdJoint || device.DXCtrlMode == mdWheel)
        range = &row.FactoryDefault.GoalPosition;
    else if (device.DXCtrlMode == mdMultiTurn)
        range = &row.FactoryDefault.GoalPositionEx1;
    if (!range)
        return;
    for (size_t address : {30u, 36u}) {
        if (address >= device.Items.size())
            continue;
        TMemMapInfo& item = device.Items[address];
        item.EditType = edSint;
        item.MinValue = range->min;
        item.MaxValue = range->max;
        // These rows carry no gain of their own; the item keeps its degrees per count.
        if (range->EUConvGain != 0)
            item.EUConvGain = range->EUConvGain;
    }
}

bool SelectCurrentDevice(TCurrentDevice& device, int protocol, uint16_t force_modelno)
{
    if (force_modelno != 0)
        device.CtrlTable.setU16(0, force_modelno);
    const int row = FindDeviceInfoRow(device.CtrlTable.u16(0), protocol);
    if (row < 0)
        return false;
    const TDXDeviceInfo& info = DXDeviceInfoTable()[static_cast<size_t>(row)];
    // Another map starts from the catalogue; the same map keeps its rows and mode limits.
    if (device.Items.empty() || device.DeviceInfo.MemMapInfo != info.MemMapInfo)
        device.Items.assign(info.MemMapInfo, info.MemMapInfo + info.MemMapInfoLength);
    device.DeviceInfo = info;
    device.ID = device.CtrlTable.Byte[info.address_id];
    device.Baudrate = BaudIndToRealbaudrate(info, device.CtrlTable.Byte[info.address_baudrate]);
    device.DXCtrlMode = DeriveCtrlMode(info.CtrlModeType, device.CtrlTable);
    UpdateModeDependentItems(device);
    return true;
}

// Returns the device to the Unknown row of the given protocol instead of leaving it without a
// description. The ID becomes 0, but the speed does not have to: for protocol 1 the zero index
// decodes as 2000000.
void ClearCurrentDevice(TCurrentDevice& device, int protocol)
{
    // Zeroing the image is what selects the Unknown row, since the model number then reads as 0.
    // Passing 0 as the forced number below leaves it that way.
    device.CtrlTable.Byte.fill(0);
    SelectCurrentDevice(device, protocol, 0);
}

// Identifies a device from the first bytes of its control table without changing the current
// device. With protocol 2, the leading bytes 0x24 0x04 form 0x0424, which is 1060 and gives row
// 27; the ID is then taken from address 7 and the speed index from 8. Returns the row, or -1 with
// out untouched.
int CheckDeviceByHeader(const uint8_t* header, size_t size, int protocol, THeaderIdentity& out)
{
    // Bytes past the end of a short header read as 0 instead of running outside the buffer. An
    // empty header thus counts as model 0 and matches an Unknown row, and a header of two bytes is
    // identified with an ID of 0.
    auto at = [&](size_t address) -> uint8_t { return address < size ? header[address] : 0; };
    // The low byte comes first. The shift binds tighter than the or, and it works on an int, so
    // the high byte is not lost.
    const auto modelno = static_cast<uint16_t>(at(0) | at(1) << 8);
    const int row = FindDeviceInfoRow(modelno, protocol);
    if (row < 0)
        return -1;
    const TDXDeviceInfo& info = DXDeviceInfoTable()[static_cast<size_t>(row)];
    out.modelno = modelno;
    out.id = at(info.address_id);
    // The raw index is kept beside the decoded speed, so a caller can still see which index was
    // read when the speed comes out as 0.
    out.baudIndex = at(info.address_baudrate);
    out.baudrate = BaudIndToRealbaudrate(info, out.baudIndex);
    out.name = info.name;
    return row;
}

} // namespace tarvik
