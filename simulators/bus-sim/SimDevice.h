#pragma once
// One simulated device: its control table built from the catalogue, the instructions it
// carries out, and the goal it moves towards.
#include "link/BusPort.h"
#include "link/Packet.h"
#include "bus-sim/DeviceProfile.h"

#include "catalogue/dxtypes.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace virelo::bus::sim {

// How a faulty device spoils its answers.
enum class Corruption : uint8_t { BadChecksum,
                                  Truncated,
                                  GarbageBefore,
                                  OtherId };

struct DeviceFaults {
    bool silent = false;       // never answers
    uint32_t corruptEvery = 0; // every n-th answer is spoilt; 0 = never
    Corruption corruption = Corruption::BadChecksum;
    bool refuseNextWrite = false; // the next write is answered with the range error, unwritten
    bool garbageNext = false;     // the next answer is replaced by bytes that are no packet
};

class SimDevice {
public:
    // A device of catalogue row `row` with this ID and line speed; nullopt (and *error) when
    // the model cannot have that speed or ID.
    static std::optional<SimDevice> create(int row, uint8_t id, uint32_t baudrate, std::string* error = nullptr);

    Protocol protocol() const { return protocol_; }
    uint8_t id() const { return table_[info_->address_id]; }
    uint32_t baudrate() const;
    const tarvik::TDXDeviceInfo& info() const { return *info_; }
    int row() const { return row_; }
    bool hasMap() const { return map_ != nullptr; }
    // Return delay in microseconds, as set in the table.
    std::chrono::microseconds returnDelay() const;

    std::span<const uint8_t> table() const { return table_; }
    // Sets table bytes directly, as the device's own firmware would (no checks).
    void poke(uint16_t address, std::span<const uint8_t> bytes);

    struct Answer {
        uint8_t error = 0;
        std::vector<uint8_t> params;
    };
    // Carries out an instruction addressed to this device or to all; the answer to send, if
    // any. Effects that change the ID or speed take hold after the answer is built.
    std::optional<Answer> handle(const Packet& packet, Clock::time_point now);
    // The answer to a packet for this device that failed its checksum.
    Answer checksumError() const;
    // Moves present values towards their goals in the device's control mode, and the
    // readings of a sensor module along.
    void advance(Clock::time_point now);
    DriveMode driveMode() const;
    // After a reboot, factory reset or system write the device is silent for a moment.
    bool restarting(Clock::time_point now) const;
    static constexpr std::chrono::milliseconds kRestartTime{300};

    DeviceFaults faults;
    uint64_t answersSent = 0; // for the corruption interval

private:
    SimDevice() = default;

    size_t itemWidth(size_t leading) const;
    std::vector<uint8_t> factoryImage(uint8_t id, uint8_t baudIndex) const;
    uint8_t rangeError() const;
    uint8_t accessError() const;
    uint8_t instructionError() const;
    uint8_t lengthError() const;
    int64_t tableValue(uint16_t address, uint8_t width, bool isSigned) const;
    void setTableValue(std::vector<uint8_t>& table, uint16_t address, uint8_t width, int64_t value) const;

    Answer read(std::span<const uint8_t> params);
    Answer write(std::span<const uint8_t> params, size_t addressBytes);
    uint8_t store(uint16_t address, std::span<const uint8_t> data);
    void syncWrite(std::span<const uint8_t> params);
    void factoryReset(uint8_t option, Clock::time_point now);
    void reboot();
    void restart(Clock::time_point now);
    bool fits(uint16_t address, uint8_t width) const;
    bool hasItem(uint16_t address) const;
    int64_t readDrive(uint16_t address, const Drive& drive) const;
    void writeDrive(uint16_t address, const Drive& drive, int64_t value);
    Drive positionDrive() const;
    void senseSurroundings(Clock::time_point now);
    bool answersTo(uint8_t inst) const;

    int row_ = -1;
    const tarvik::TDXDeviceInfo* info_ = nullptr;
    const tarvik::TMemMapInfo* map_ = nullptr;
    const DeviceProfile* profile_ = nullptr;
    Protocol protocol_ = Protocol::V1;
    std::vector<uint8_t> table_;
    std::vector<uint8_t> factory_;  // the table as shipped, ID and speed aside
    std::vector<uint16_t> leading_; // leading address of the item each address belongs to
    double position_ = 0;
    double speed_ = 0;
    std::optional<Clock::time_point> lastAdvance_;
    std::optional<Clock::time_point> restartUntil_;
};

// Baud-rate index of a speed for a catalogue row, if the row can run at that speed.
std::optional<uint8_t> baudIndexOf(const tarvik::TDXDeviceInfo& info, uint32_t baudrate);

} // namespace virelo::bus::sim
