/*
 * Simulates one bus device as a byte table laid out from its catalogue row. SimDevice::create()
 * builds the table, the factory image and the map from address to item; handle() first moves the
 * drive up to the given time and then carries out the instruction on the table. Writes are checked
 * on a copy, which replaces the table when it passes. The motion code reads goals and mode from
 * the table and writes present values back, so bus reads see the movement. Nothing here takes a
 * lock: calls on one device must be serialised from outside.
 */
#include "bus-sim/SimDevice.h"

#include "catalogue/Decode.h"
#include "catalogue/ModelTable.h"
#include "link/SystemWrite.h"

#include <algorithm>
#include <cmath>

namespace virelo::bus::sim {

using tarvik::TMemMapInfo;

constexpr int kMultiTurnLimit = 28672;

// Inverts the catalogue's index-to-speed function by trying the 256 possible indices; if several
// give the same speed, the lowest wins. Speed 0 is refused, so an index that the catalogue maps to
// 0 is not taken for a match.
std::optional<uint8_t> baudIndexOf(const tarvik::TDXDeviceInfo& info, uint32_t baudrate)
{
    // The counter is wider than a byte: a uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (unsigned i = 0; i <= 0xFF; ++i)
        if (baudrate != 0 && tarvik::BaudIndToRealbaudrate(info, static_cast<uint8_t>(i)) == baudrate)
            return static_cast<uint8_t>(i);
    return std::nullopt;
}

// Checks row, ID and speed before it builds anything. The fields are then filled in the order the
// helpers need them: itemWidth() uses map_, and factoryImage() uses map_, profile_, info_ and the
// size of table_.
std::optional<SimDevice> SimDevice::create(int row, uint8_t id, uint32_t baudrate, std::string* error)
{
    auto fail = [&](const std::string& text) -> std::optional<SimDevice> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (row < 0 || row >= tarvik::kDXDeviceInfoCount)
        return fail("no such catalogue row");
    const tarvik::TDXDeviceInfo& info = tarvik::DXDeviceInfoTable()[static_cast<size_t>(row)];
    if (id > kMaxDeviceId)
        return fail("ID " + std::to_string(id) + " is outside 0..253");
    const auto baudIndex = baudIndexOf(info, baudrate);
    if (!baudIndex)
        return fail(info.name + " cannot run at " + std::to_string(baudrate) + " bps");
    // The catalogue's default speed may have no index; the factory image then takes the requested
    // speed instead.
    const auto factoryIndex = baudIndexOf(info, info.FactoryDefault.Baudrate);

    SimDevice d;
    d.row_ = row;
    d.info_ = &info;
    d.protocol_ = info.protocol == 2 ? Protocol::V2 : Protocol::V1;
    const tarvik::TMemMapName mapName = tarvik::DeviceInfoMapName(row);
    d.profile_ = &deviceProfile(mapName);
    const std::vector<TMemMapInfo>& map = tarvik::CatalogueMap(mapName);
    size_t length = static_cast<size_t>(fallbackTableLength(mapName));
    // A map too short to hold the header is no use; the family's plain table stands in.
    if (map.size() > info.address_baudrate) {
        d.map_ = map.data();
        length = map.size();
    }
    // Raises a short fallback length so that the speed item lies inside the table, because
    // baudrate() indexes it without a bounds check. A map accepted above is long enough already.
    length = std::max<size_t>(length, info.address_baudrate + 1);
    d.leading_.resize(length);
    // Gives each byte the address where its item starts: a two-byte item at 30 sets entries 30 and
    // 31 to 30, and the walk goes on at 32. The inner bound cuts off a last item that would run
    // past the end.
    for (size_t a = 0; a < length;) {
        const size_t width = d.itemWidth(a);
        for (size_t k = 0; k < width && a + k < length; ++k)
            d.leading_[a + k] = static_cast<uint16_t>(a);
        a += width;
    }
    // Must come before factoryImage(), which sizes its result by table_.
    d.table_.assign(length, 0);
    d.factory_ = d.factoryImage(info.FactoryDefault.ID, factoryIndex.value_or(*baudIndex));
    d.table_ = d.factoryImage(id, *baudIndex);
    // Sets the goal to the present position, so a new device starts at rest. Calling reboot() and
    // not restart() lets it answer at once, without the silent time.
    d.reboot();
    return d;
}

// MargeNext counts the bytes that follow the first one of an item: 1 means a width of 2. Negative
// counts are taken as 0, so the width is at least 1 and loops that step by it move forward. The
// argument must be a leading address inside the map.
size_t SimDevice::itemWidth(size_t leading) const
{
    return map_ ? static_cast<size_t>(std::max<int16_t>(map_[leading].MargeNext, 0)) + 1 : 1;
}

// Builds the image in layers, the later ones overwriting the earlier: map values, profile values,
// then model number, firmware, ID and speed. The identity therefore holds whatever the map or the
// profile says.
std::vector<uint8_t> SimDevice::factoryImage(uint8_t id, uint8_t baudIndex) const
{
    std::vector<uint8_t> t(table_.size(), 0);
    // Every item starts at the allowed value nearest to 0, then the family's own values.
    if (map_) {
        for (size_t a = 0; a < t.size(); a += itemWidth(a)) {
            const TMemMapInfo& item = map_[a];
            if (item.nonsense || item.EditType == tarvik::edFloat32)
                continue;
            // Limits of 5..10 give 5, -10..-3 give -3, and 0..1023 give 0. The inner max keeps the
            // upper bound from falling below the lower one, which std::clamp requires.
            int64_t v = std::clamp<int64_t>(0, item.MinValue, std::max(item.MinValue, item.MaxValue));
            // Where an item lists its permitted values and the clamped one is not among them, the
            // smallest listed value is used.
            if (item.SetConcrete.any() && (v < 0 || v > 255 || !item.SetConcrete[static_cast<size_t>(v)]))
                for (size_t k = 0; k < item.SetConcrete.size(); ++k)
                    if (item.SetConcrete[k]) {
                        v = static_cast<int64_t>(k);
                        break;
                    }
            setTableValue(t, static_cast<uint16_t>(a), static_cast<uint8_t>(itemWidth(a)), v);
        }
    }
    for (const InitialValue& iv : profile_->initial)
        setTableValue(t, iv.address, iv.width, iv.value);
    setTableValue(t, 0, 2, info_->modelno);
    // The firmware byte sits just below the ID; the protocol 2.0 ping answer reads it from the
    // same place.
    const uint16_t firmware = static_cast<uint16_t>(info_->address_id - 1);
    setTableValue(t, firmware, 1, 38);
    setTableValue(t, info_->address_id, 1, id);
    setTableValue(t, info_->address_baudrate, 1, baudIndex);
    return t;
}

uint32_t SimDevice::baudrate() const
{
    return tarvik::BaudIndToRealbaudrate(*info_, table_[info_->address_baudrate]);
}

// The delay byte follows the speed item and counts steps of 2 microseconds: 250 gives 500. A table
// that ends before it gives no delay.
std::chrono::microseconds SimDevice::returnDelay() const
{
    const size_t address = info_->address_baudrate + 1u;
    return std::chrono::microseconds(address < table_.size() ? 2 * table_[address] : 0);
}

// Bytes past the end of the table are dropped. On a device with a drive, advance() keeps position
// and speed in members of its own, so present values set here are overwritten on its next call,
// unless that is the first one after a reboot.
void SimDevice::poke(uint16_t address, std::span<const uint8_t> bytes)
{
    for (size_t i = 0; i < bytes.size() && address + i < table_.size(); ++i)
        table_[address + i] = bytes[i];
}

uint8_t SimDevice::rangeError() const { return protocol_ == Protocol::V1 ? error1::Range : error2::DataRange; }
// Protocol 1.0 answers here with its range error, where 2.0 has a separate access code.
uint8_t SimDevice::accessError() const { return protocol_ == Protocol::V1 ? error1::Range : error2::Access; }
uint8_t SimDevice::instructionError() const
{
    return protocol_ == Protocol::V1 ? error1::Instruction : error2::Instruction;
}
// Protocol 1.0 reports a wrong parameter count as an instruction error.
uint8_t SimDevice::lengthError() const { return protocol_ == Protocol::V1 ? error1::Instruction : error2::DataLength; }

// Reads low byte first: 0x34 0x12 gives 0x1234. Bytes past the end count as 0. A signed read needs
// a width of at least 1, which readDrive() ensures through fits().
int64_t SimDevice::tableValue(uint16_t address, uint8_t width, bool isSigned) const
{
    uint64_t raw = 0;
    for (unsigned k = 0; k < width && address + k < table_.size(); ++k)
        raw |= static_cast<uint64_t>(table_[address + k]) << (8 * k);
    // Sign extension: the word 0xFFFE is 65534, less 65536 is -2. Eight-byte values are left to
    // the cast below, since a shift by 64 bits is undefined.
    if (isSigned && width < 8 && (raw >> (8 * width - 1)) & 1)
        return static_cast<int64_t>(raw) - (int64_t{1} << (8 * width));
    return static_cast<int64_t>(raw);
}

// Stores low byte first and drops the bits beyond the width. The table is a parameter so that
// factoryImage() can fill one that is not yet the device's own.
void SimDevice::setTableValue(std::vector<uint8_t>& table, uint16_t address, uint8_t width, int64_t value) const
{
    const auto raw = static_cast<uint64_t>(value);
    for (unsigned k = 0; k < width && address + k < table.size(); ++k)
        table[address + k] = static_cast<uint8_t>(raw >> (8 * k));
}

// Address 0 in the profile means the model has no such item, and the device then answers as at
// level 2. Level 0 leaves ping alone, level 1 adds reads, and level 2 adds the rest.
bool SimDevice::answersTo(uint8_t inst) const
{
    const uint16_t at = profile_->statusReturnLevel;
    const int level = at != 0 && at < table_.size() ? table_[at] : 2;
    if (inst == instruction::Ping)
        return true;
    return inst == instruction::Read ? level >= 1 : level >= 2;
}

// The instruction is carried out even when no answer goes back, as with a broadcast write. The
// packet's ID is compared with the broadcast ID alone, and restarting() is not consulted here.
std::optional<SimDevice::Answer> SimDevice::handle(const Packet& packet, Clock::time_point now)
{
    // Comes first so that a read sees positions as of now, and a new goal or mode does not act on
    // time that has already passed.
    advance(now);
    const uint8_t inst = packet.instruction;
    const bool broadcast = packet.id == kBroadcastId;
    // Decided before the instruction runs: a reset may change the status return level.
    const bool broadcastPing = inst == instruction::Ping && protocol_ == Protocol::V2;
    const bool answering = answersTo(inst) && (!broadcast || broadcastPing);
    Answer answer;
    switch (inst) {
    case instruction::Ping:
        if (protocol_ == Protocol::V2)
            answer.params = {table_[0], table_[1], table_[static_cast<size_t>(info_->address_id - 1)]};
        break;
    case instruction::Read:
        if (!broadcast)
            answer = read(packet.params);
        break;
    case instruction::Write:
        // The fault is used up by one write, a broadcast included. A system write uses it up too,
        // but a sync write does not.
        if (faults.refuseNextWrite) {
            faults.refuseNextWrite = false;
            answer.error = rangeError();
        } else {
            answer = write(packet.params, protocol_ == Protocol::V1 ? 1 : 2);
        }
        break;
    case instruction::FactoryReset: {
        // 2.0 says what to keep: 0xFF nothing, 0x01 the ID, 0x02 the ID and the speed.
        const uint8_t option = packet.params.empty() ? 0xFF : packet.params[0];
        // Protocol 1.0 options are not refused; factoryReset() treats values other than 0x01 and
        // 0x02 like 0xFF.
        if (protocol_ == Protocol::V2 && option != 0xFF && option != 0x01 && option != 0x02)
            answer.error = rangeError();
        else
            factoryReset(option, now);
        break;
    }
    case instruction::Reboot:
        restart(now);
        break;
    case instruction::SystemWrite:
        // The firmware carries it out only with its own parameter block.
        if (faults.refuseNextWrite) {
            faults.refuseNextWrite = false;
            answer.error = rangeError();
        } else if (std::ranges::equal(packet.params, kSystemWriteBlock)) {
            restart(now);
        } else {
            answer.error = instructionError();
        }
        break;
    case instruction::SyncWrite:
        syncWrite(packet.params);
        return std::nullopt; // never answered
    default:
        answer.error = instructionError();
        break;
    }
    if (!answering)
        return std::nullopt;
    return answer;
}

SimDevice::Answer SimDevice::checksumError() const
{
    return {protocol_ == Protocol::V1 ? error1::Checksum : error2::Crc, {}};
}

// The parameters are address and length, one byte each in protocol 1.0 and two bytes, low first,
// in 2.0: 84 00 04 00 in hex reads 4 bytes from address 132. A span that is empty or passes the
// end of the table is refused whole.
SimDevice::Answer SimDevice::read(std::span<const uint8_t> params)
{
    const size_t fieldBytes = protocol_ == Protocol::V1 ? 1 : 2;
    if (params.size() != 2 * fieldBytes)
        return {lengthError(), {}};
    size_t address = params[0];
    size_t length = params[fieldBytes];
    if (fieldBytes == 2) {
        address |= static_cast<size_t>(params[1]) << 8;
        length |= static_cast<size_t>(params[3]) << 8;
    }
    if (length == 0 || address + length > table_.size())
        return {rangeError(), {}};
    const auto first = table_.begin() + static_cast<std::ptrdiff_t>(address);
    return {0, std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(length))};
}

SimDevice::Answer SimDevice::write(std::span<const uint8_t> params, size_t addressBytes)
{
    // At least one data byte must follow the address. The check also guarantees that params[1]
    // exists for a two-byte address.
    if (params.size() <= addressBytes)
        return {lengthError(), {}};
    uint16_t address = params[0];
    if (addressBytes == 2)
        address = static_cast<uint16_t>(address | params[1] << 8);
    return {store(address, params.subspan(addressBytes)), {}};
}

// The new bytes are merged into a copy first, so a write that covers part of an item is judged by
// the whole resulting value. With 0xFF in the low byte and a limit of 1023, writing 4 to the high
// byte makes 1279 and is refused.
uint8_t SimDevice::store(uint16_t address, std::span<const uint8_t> data)
{
    if (address + data.size() > table_.size())
        return rangeError();
    std::vector<uint8_t> next = table_;
    std::copy(data.begin(), data.end(), next.begin() + address);
    // Every item the write touches must be writable and stay within its limits; otherwise
    // nothing is written.
    for (size_t a = address; a < address + data.size();) {
        // Starts from the item's first byte, which may lie before the written address. The
        // position moves on before the checks, so each continue below goes to the next item.
        const uint16_t lead = leading_[a];
        const size_t width = itemWidth(lead);
        a = lead + width;
        // Without a map there are no limits to check: addresses from the ID upwards are accepted,
        // subject to the ID check at the end.
        if (!map_) {
            if (lead < info_->address_id) // model number and firmware
                return accessError();
            continue;
        }
        const TMemMapInfo& item = map_[lead];
        // A multi-turn goal is a two's complement word of -28672..28672, beyond the map's limits.
        if (lead == profile_->motion.position.goal && driveMode() == DriveMode::ExtendedPosition && width == 2) {
            // The word 0xF000 is -4096 here and is accepted. The mode is read from the table as it
            // was before this write.
            const auto goal = static_cast<int16_t>(next[lead] | next[lead + 1u] << 8);
            if (goal < -kMultiTurnLimit || goal > kMultiTurnLimit)
                return rangeError();
            continue;
        }
        // Skipping instead of refusing lets one write span the items on both sides of a reserved
        // byte.
        if (item.nonsense) { // reserved bytes keep their value
            next[lead] = table_[lead];
            continue;
        }
        if (item.ItemsDest == tarvik::dsROM)
            return accessError();
        uint64_t raw = 0;
        for (size_t k = 0; k < width && lead + k < next.size(); ++k)
            raw |= static_cast<uint64_t>(next[lead + k]) << (8 * k);
        const tarvik::TDecodedValue v = tarvik::DecodeItem(item, raw);
        // Two limits of 0 mean that the item has none. Floating-point items are not range-checked.
        const bool limited = item.MinValue != 0 || item.MaxValue != 0;
        if (!v.isFloat && limited && (v.integer < item.MinValue || v.integer > item.MaxValue))
            return rangeError();
        // The permitted set is indexed by the raw value, so anything above 255 must be refused
        // before the lookup.
        if (item.SetConcrete.any() && (raw > 255 || !item.SetConcrete[static_cast<size_t>(raw)]))
            return rangeError();
    }
    // Holds even without a map, and keeps the broadcast ID and other values above the maximum from
    // becoming this device's ID.
    if (next[info_->address_id] > kMaxDeviceId)
        return rangeError();
    table_ = std::move(next);
    return 0;
}

// After address and length come records of one ID byte and `length` data bytes: with length 2, six
// bytes serve two devices. A malformed packet is dropped silently, because a sync write has no
// answer.
void SimDevice::syncWrite(std::span<const uint8_t> params)
{
    const size_t fieldBytes = protocol_ == Protocol::V1 ? 1 : 2;
    if (params.size() < 2 * fieldBytes)
        return;
    size_t address = params[0];
    size_t length = params[fieldBytes];
    if (fieldBytes == 2) {
        address |= static_cast<size_t>(params[1]) << 8;
        length |= static_cast<size_t>(params[3]) << 8;
    }
    const std::span<const uint8_t> records = params.subspan(2 * fieldBytes);
    if (length == 0 || records.size() % (length + 1) != 0)
        return;
    for (size_t r = 0; r < records.size(); r += length + 1)
        if (records[r] == id()) {
            // The result of store() is dropped, as there is no answer to carry it; a refused
            // record leaves the table unchanged. The first record with this ID is the one that
            // counts.
            store(static_cast<uint16_t>(address), records.subspan(r + 1, length));
            return;
        }
}

// The ID and speed are saved before the factory image overwrites them, then put back as the option
// asks.
void SimDevice::factoryReset(uint8_t option, Clock::time_point now)
{
    const uint8_t keepId = id();
    const uint8_t keepBaud = table_[info_->address_baudrate];
    table_ = factory_;
    if (option == 0x01 || option == 0x02)
        table_[info_->address_id] = keepId;
    if (option == 0x02)
        table_[info_->address_baudrate] = keepBaud;
    restart(now);
}

void SimDevice::reboot()
{
    // Volatile items come back with their power-on values; the position stays where it is.
    const Drive& p = profile_->motion.position;
    // Saved before the loop below overwrites the volatile items, among which the present position
    // may be.
    const int64_t present = p.width ? readDrive(p.present, p) : 0;
    if (map_)
        for (size_t a = 0; a < table_.size(); ++a)
            if (map_[leading_[a]].ItemsDest == tarvik::dsRAM && !map_[leading_[a]].nonsense)
                table_[a] = factory_[a];
    // The goal is set to the present position as well; otherwise the drive would set off towards
    // its power-on goal.
    if (p.width) {
        writeDrive(p.present, p, present);
        writeDrive(p.goal, p, present);
        position_ = static_cast<double>(present);
    }
    speed_ = 0;
    // Makes the next advance() start with no elapsed time and load position and speed from the
    // table again, so the time spent restarting does not count as movement.
    lastAdvance_.reset();
}

void SimDevice::restart(Clock::time_point now)
{
    reboot();
    restartUntil_ = now + kRestartTime;
}

bool SimDevice::restarting(Clock::time_point now) const { return restartUntil_ && now < *restartUntil_; }

// A width of 0 marks an item the model lacks, so reads of it give 0 and writes do nothing. The sum
// is computed as int and cannot wrap at 16 bits.
bool SimDevice::fits(uint16_t address, uint8_t width) const { return width && address + width <= table_.size(); }

int64_t SimDevice::readDrive(uint16_t address, const Drive& drive) const
{
    if (!fits(address, drive.width))
        return 0;
    if (drive.encoding == Encoding::SignMagnitude) {
        const int64_t raw = tableValue(address, drive.width, false);
        // Bit 10 is the direction and the ten bits below it the magnitude: 0x405 is -5.
        return raw & 0x400 ? -(raw & 0x3FF) : raw & 0x3FF;
    }
    return tableValue(address, drive.width, drive.encoding == Encoding::Signed);
}

// The reverse of readDrive(): -5 becomes 0x405. Sign-magnitude values saturate at 1023, so -2000
// becomes 0x7FF; the other encodings are cut to the width.
void SimDevice::writeDrive(uint16_t address, const Drive& drive, int64_t value)
{
    if (!fits(address, drive.width))
        return;
    if (drive.encoding == Encoding::SignMagnitude)
        value = value < 0 ? (std::min<int64_t>(-value, 0x3FF) | 0x400) : std::min<int64_t>(value, 0x3FF);
    setTableValue(table_, address, drive.width, value);
}

// Worked out from the table on each call, so a write to the mode item or the limits takes effect
// at the next step with no state to update.
DriveMode SimDevice::driveMode() const
{
    const Motion& m = profile_->motion;
    if (!m.position.width)
        return DriveMode::None;
    if (m.rule == ModeRule::OperatingMode) {
        const int mode = table_.size() > 11 ? table_[11] : -1;
        if (mode == m.opPosition || mode == m.opPosition2)
            return DriveMode::Position;
        if (mode == m.opExtended)
            return DriveMode::ExtendedPosition;
        if (mode == m.opSpeed)
            return DriveMode::Speed;
        if (mode == m.opTorque)
            return DriveMode::Torque;
        return DriveMode::None;
    }
    // Here the mode follows from the two angle limits at 6 and 8. Both 0 mean speed control, and
    // both 4095 on a 4096-step turn mean multi-turn; these are tested before the torque switch and
    // so win over it.
    const int64_t cw = tableValue(6, 2, false), ccw = tableValue(8, 2, false);
    if (cw == 0 && ccw == 0)
        return DriveMode::Speed;
    if (cw == 4095 && ccw == 4095 && m.positionTurn == 4096)
        return DriveMode::ExtendedPosition; // multi-turn
    if (m.torqueControl && hasItem(m.torqueControl) && table_[m.torqueControl] == 1)
        return DriveMode::Torque;
    return DriveMode::Position;
}

// The bounds test must come first, as it guards the lookups in leading_ and the map.
bool SimDevice::hasItem(uint16_t address) const
{
    return address < table_.size() && (!map_ || !map_[leading_[address]].nonsense);
}

// Returns a copy, so the changed encoding applies to the current step and the shared profile stays
// as it is.
Drive SimDevice::positionDrive() const
{
    Drive p = profile_->motion.position;
    // Multi-turn goals of protocol 1.0 are two's complement words.
    if (driveMode() == DriveMode::ExtendedPosition && p.width == 2)
        p.encoding = Encoding::Signed;
    return p;
}

// Moves the drive by the time since the last call. Position and speed are kept as doubles because
// the table holds whole units: at 100 units per second, a 1 ms step is 0.1 and would be rounded
// away each time.
void SimDevice::advance(Clock::time_point now)
{
    const double dt = lastAdvance_ ? std::chrono::duration<double>(now - *lastAdvance_).count() : 0.0;
    // Done before the early return below, so a sensor module without a drive still gets fresh
    // readings.
    if (profile_->sensors)
        senseSurroundings(now);
    const Motion& m = profile_->motion;
    const Drive p = positionDrive();
    if (!fits(p.goal, p.width) || !fits(p.present, p.width)) {
        lastAdvance_ = now;
        return;
    }
    if (!lastAdvance_) {
        position_ = static_cast<double>(readDrive(p.present, p));
        speed_ = static_cast<double>(readDrive(m.speed.present, m.speed));
    }
    lastAdvance_ = now;
    // Moves by at most rate times dt and stops at the goal: from 100 towards 130 at 200 per
    // second, 0.1 s gives 120 and the next 0.1 s gives 130.
    auto chase = [dt](double present, double goal, double rate) {
        const double step = rate * dt;
        return goal > present ? std::min(goal, present + step) : std::max(goal, present - step);
    };
    const DriveMode mode = driveMode();
    bool moving = false;
    double load = 0;
    switch (mode) {
    case DriveMode::Position:
    case DriveMode::ExtendedPosition: {
        const auto goal = static_cast<double>(readDrive(p.goal, p));
        const double before = position_;
        position_ = chase(position_, goal, p.ratePerSecond);
        moving = position_ != goal;
        // The speed it moves at, in the family's speed units, with the direction's sign.
        speed_ = dt > 0 && m.positionPerSpeed > 0 ? (position_ - before) / dt / m.positionPerSpeed : 0;
        // There is no mechanical model: load is a quarter of the speed and so carries its sign.
        load = speed_ / 4;
        break;
    }
    case DriveMode::Speed: {
        const auto goal = static_cast<double>(readDrive(m.speed.goal, m.speed));
        speed_ = chase(speed_, goal, m.speed.ratePerSecond);
        position_ += speed_ * m.positionPerSpeed * dt;
        if (m.positionTurn) {
            // Keeps the position within one turn. std::fmod keeps the sign of its first argument,
            // so -10 on a 4096-step turn stays -10 and needs a turn added to become 4086.
            position_ = std::fmod(position_, m.positionTurn);
            if (position_ < 0)
                position_ += m.positionTurn;
        }
        moving = speed_ != 0;
        load = speed_ / 4;
        break;
    }
    case DriveMode::Torque: {
        // Without a torque goal item the goal is 0 and the load fades out; the position stays
        // where it is in this mode.
        const double goal = m.torque.goal ? static_cast<double>(readDrive(m.torque.goal, m.torque)) : 0;
        load = chase(static_cast<double>(readDrive(m.torque.present, m.torque)), goal, m.torque.ratePerSecond);
        speed_ = 0;
        break;
    }
    case DriveMode::None:
        speed_ = 0;
        break;
    }
    // Shared by all modes. writeDrive() skips speed or torque items the model lacks.
    writeDrive(p.present, p, std::llround(position_));
    writeDrive(m.speed.present, m.speed, std::llround(speed_));
    writeDrive(m.torque.present, m.torque, std::llround(load));
    if (m.moving && m.moving < table_.size())
        table_[m.moving] = moving ? 1 : 0;
}

// The readings depend on the clock alone, so they do not change with how often advance() is
// called.
void SimDevice::senseSurroundings(Clock::time_point now)
{
    // Slow waves with their own periods and phases, so each plotted line moves on its own:
    // infrared 26-28, light 29-31, sound 35 (127 is silence).
    const double t = std::chrono::duration<double>(now.time_since_epoch()).count();
    constexpr double kTwoPi = 6.283185307179586;
    for (int k = 0; k < 6; ++k) {
        // The periods run from 4 to 11.5 seconds in steps of 1.5. Below, 127.5 plus or minus 127.5
        // fills the byte from 0 to 255 without overflow.
        const double period = 4.0 + 1.5 * k;
        const double wave = std::sin(kTwoPi * t / period + k);
        if (fits(static_cast<uint16_t>(26 + k), 1))
            table_[26 + static_cast<size_t>(k)] = static_cast<uint8_t>(std::lround(127.5 + 127.5 * wave));
    }
    // A 0.7-second wave swells and fades with a 9-second one, which keeps the value within
    // 27..227.
    if (fits(35, 1))
        table_[35] = static_cast<uint8_t>(std::lround(127 + 100 * std::sin(kTwoPi * t / 0.7) * std::sin(kTwoPi * t / 9)));
}

} // namespace virelo::bus::sim
