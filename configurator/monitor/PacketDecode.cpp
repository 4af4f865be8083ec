/*
 * Turns tap records into monitor rows. Noise, malformed and time-out records keep their raw bytes;
 * other records are split by the frame function of their protocol, which also checks the sum. A
 * sent packet is remembered under its handle, and a later answer or time-out on that handle takes
 * its instruction and reply time from it. Records must therefore reach the same decoder in the
 * order they happened.
 */
#include "PacketDecode.h"

#include <array>
#include <cstdio>

namespace tarvik {

namespace {

constexpr uint8_t kBroadcastId = 0xFE;
constexpr uint8_t kStatus2 = 0x55;

struct TNamed {
    uint8_t code;
    const char* name;
};

constexpr std::array kInstructions = {
    TNamed{0x01, "Ping"},
    TNamed{0x02, "Read"},
    TNamed{0x03, "Write"},
    TNamed{0x04, "Reg Write"},
    TNamed{0x05, "Action"},
    TNamed{0x06, "Factory Reset"},
    TNamed{0x08, "Reboot"},
    TNamed{0x0D, "System Write"},
    TNamed{0x10, "Clear"},
    TNamed{0x55, "Status"},
    TNamed{0x82, "Sync Read"},
    TNamed{0x83, "Sync Write"},
    TNamed{0x8A, "Fast Sync Read"},
    TNamed{0x92, "Bulk Read"},
    TNamed{0x93, "Bulk Write"},
    TNamed{0x9A, "Fast Bulk Read"},
};

// Each code is one bit, so several can be set at once: 0x24 reads as "Overheating, Overload".
constexpr std::array kAlarms1 = {
    TNamed{0x01, "Input Voltage"},
    TNamed{0x02, "Angle Limit"},
    TNamed{0x04, "Overheating"},
    TNamed{0x08, "Range"},
    TNamed{0x10, "Checksum"},
    TNamed{0x20, "Overload"},
    TNamed{0x40, "Instruction"},
    TNamed{0x80, "Bit 7"},
};

// Indexed by the error number, so the order matters. Number 0 means no error and its entry is not
// looked up.
constexpr std::array kErrors2 = {
    "",
    "Result Fail",
    "Instruction Error",
    "CRC Error",
    "Data Range Error",
    "Data Length Error",
    "Data Limit Error",
    "Access Error",
};

// Bitwise CRC with polynomial 0x8005, start value 0 and the highest bit first. The single byte
// 0x01 is shifted up to 0x8000 and then gives 0x8005.
uint16_t crc16(const std::vector<uint8_t>& bytes, size_t count)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// The fields of one framed packet, whichever its kind.
struct TFrame {
    bool complete = false;
    uint8_t id = 0;
    uint8_t code = 0;  // instruction, or protocol 1.0's error byte
    uint8_t error = 0; // protocol 2.0 status packets
    bool status2 = false;
    std::vector<uint8_t> params;
    bool checksumGood = false;
};

TFrame frame1(const std::vector<uint8_t>& b)
{
    TFrame f;
    // The length byte counts what follows it, so the whole packet is 4 bytes longer. FF FF 01 02
    // 01 FB has length 2 and size 6. The size is tested first, so that the bytes looked at exist.
    if (b.size() < 6 || b[0] != 0xFF || b[1] != 0xFF || b.size() != static_cast<size_t>(b[3]) + 4)
        return f;
    f.complete = true;
    f.id = b[2];
    f.code = b[4];
    f.params.assign(b.begin() + 5, b.end() - 1);
    unsigned sum = 0;
    for (size_t i = 2; i + 1 < b.size(); ++i)
        sum += b[i];
    // The sum runs from the ID to the last parameter and only its low byte counts: 01 + 02 + 01 is
    // 04, inverted FB.
    f.checksumGood = static_cast<uint8_t>(~sum) == b.back();
    return f;
}

TFrame frame2(const std::vector<uint8_t>& b)
{
    TFrame f;
    if (b.size() < 10 || b[0] != 0xFF || b[1] != 0xFF || b[2] != 0xFD || b[3] != 0x00)
        return f;
    // Low byte first. It counts the instruction, the parameters and the two CRC bytes, so 3 is the
    // least, and the 7 bytes before them are added for the whole size: a ping has length 3 and 10
    // bytes.
    const size_t length = b[5] | b[6] << 8;
    if (b.size() != 7 + length || length < 3)
        return f;
    f.complete = true;
    f.id = b[4];
    f.code = b[7];
    size_t first = 8;
    // A status packet has an error byte after its code, so its parameters start one byte later and
    // it needs at least 11 bytes.
    if (f.code == kStatus2 && b.size() >= 11) {
        f.status2 = true;
        f.error = b[8];
        first = 9;
    }
    // Undo the stuffing: FF FF FD FD carries FF FF FD.
    const size_t end = b.size() - 2;
    for (size_t i = first; i < end; ++i) {
        f.params.push_back(b[i]);
        const size_t n = f.params.size();
        // Looks back at the bytes already unpacked and skips the second FD: FF FF FD FD 01 becomes
        // FF FF FD 01. The test of n keeps the look back inside params.
        if (b[i] == 0xFD && i + 1 < end && b[i + 1] == 0xFD && n >= 3 && f.params[n - 2] == 0xFF && f.params[n - 3] == 0xFF)
            ++i;
    }
    // Taken over the bytes as sent, stuffing included, and not over the unpacked parameters. The
    // low byte comes first in the packet.
    const uint16_t crc = crc16(b, b.size() - 2);
    f.checksumGood = (crc & 0xFF) == b[b.size() - 2] && (crc >> 8) == b.back();
    return f;
}

// The position counts fields, not bytes: one byte each in protocol 1.0, two with the low byte
// first in 2.0. There 84 00 04 00 gives 132 for field 0 and 4 for field 1. A field that is not
// fully there gives -1.
int field(uint8_t protocol, const std::vector<uint8_t>& p, size_t at)
{
    if (protocol == 1)
        return at < p.size() ? p[at] : -1;
    const size_t i = at * 2;
    return i + 1 < p.size() ? p[i] | p[i + 1] << 8 : -1;
}

// Address and length where the instruction carries them.
void addressAndLength(uint8_t protocol, uint8_t instruction, const std::vector<uint8_t>& p, int& address, int& length)
{
    const int addressBytes = protocol == 1 ? 1 : 2;
    switch (instruction) {
    case 0x02: // Read
    case 0x82: // Sync Read
    case 0x83: // Sync Write: the item length
    case 0x8A:
        address = field(protocol, p, 0);
        length = field(protocol, p, 1);
        break;
    case 0x03: // Write, Reg Write: the data after the address
    case 0x04:
        if (p.size() >= static_cast<size_t>(addressBytes)) {
            address = field(protocol, p, 0);
            // What is left after the address is the data: in protocol 2.0 the parameters 74 00 01
            // give address 116 and length 1.
            length = static_cast<int>(p.size()) - addressBytes;
        }
        break;
    default:
        break;
    }
    // Both or neither: a read packet cut short after its address shows no address either.
    if (address < 0 || length < 0)
        address = length = -1;
}

} // namespace

std::string InstructionName(uint8_t instruction)
{
    for (const TNamed& n : kInstructions)
        if (n.code == instruction)
            return n.name;
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", instruction);
    return text;
}

// Built at the first call and kept, so the reference stays good for later callers. Status is left
// out, as it is an answer and not an instruction one sends.
const std::vector<uint8_t>& NamedInstructions()
{
    static const std::vector<uint8_t> codes = [] {
        std::vector<uint8_t> c;
        for (const TNamed& n : kInstructions)
            if (n.code != kStatus2)
                c.push_back(n.code);
        return c;
    }();
    return codes;
}

std::string StatusErrorText(uint8_t protocol, uint8_t error)
{
    std::string text;
    const auto add = [&text](const std::string& name) { text += (text.empty() ? "" : ", ") + name; };
    if (protocol == 1) {
        for (const TNamed& n : kAlarms1)
            if (error & n.code)
                add(n.name);
        return text;
    }
    // The low seven bits are a number and the top bit is a flag of its own: 0x83 reads as "CRC
    // Error, Alert", and 0x09, beyond the table, as "Error 9".
    const uint8_t number = error & 0x7F;
    if (number != 0)
        add(number < kErrors2.size() ? kErrors2[number] : "Error " + std::to_string(number));
    if (error & 0x80)
        add("Alert");
    return text;
}

std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string DirectionText(TPacketDirection direction)
{
    return direction == TPacketDirection::Sent ? "TX" : "RX";
}

std::string ChecksumText(TChecksumState state)
{
    switch (state) {
    case TChecksumState::Good: return "good";
    case TChecksumState::Bad: return "bad";
    case TChecksumState::None: break;
    }
    return {};
}

TMonitorRow TPacketDecoder::Decode(const TTapRecord& record)
{
    TMonitorRow row;
    row.timeMs = static_cast<double>(record.timeUs) / 1000.0;
    row.protocol = record.protocol;
    row.direction = record.kind == VBUS_TAP_SENT ? TPacketDirection::Sent : TPacketDirection::Received;
    const auto request = requests_.find(record.handle);
    // A request to the broadcast ID can be answered by a servo with any ID, so there the IDs need
    // not match.
    const auto answers = [&](int id) {
        return request != requests_.end() && (request->second.id == id || request->second.id == kBroadcastId);
    };
    // Reads the remembered request without a test, so callers must first make sure that there is
    // one.
    const auto pairWithRequest = [&] {
        const TRequest& r = request->second;
        row.instruction = r.instruction;
        if (r.instruction == 0x02 || r.instruction == 0x82) {
            row.address = r.address;
            row.length = r.length;
        }
        // The smaller of the two times is subtracted, so a record stamped before its request gives
        // 0 and not a negative or wrapped time.
        row.replyMs = static_cast<double>(record.timeUs - std::min(record.timeUs, r.timeUs)) / 1000.0;
    };

    switch (record.kind) {
    case VBUS_TAP_NOISE:
        row.error = "noise";
        row.params = record.bytes;
        return row;
    case VBUS_TAP_MALFORMED:
        row.error = "malformed";
        row.params = record.bytes;
        return row;
    case VBUS_TAP_TIMEOUT:
        row.error = record.bytes.empty() ? "time-out" : "time-out, incomplete";
        row.params = record.bytes;
        if (request != requests_.end()) {
            row.id = request->second.id;
            pairWithRequest();
            // No data was read, so the address and length just taken from the request are removed
            // again.
            row.length = -1;
            row.address = -1;
        }
        return row;
    default:
        break;
    }

    const TFrame f = record.protocol == 1 ? frame1(record.bytes) : frame2(record.bytes);
    // A packet that does not fit its frame keeps its raw bytes, and if it was sent it is not
    // remembered as a request.
    if (!f.complete) {
        row.error = "malformed";
        row.params = record.bytes;
        return row;
    }
    row.id = f.id;
    row.params = f.params;
    row.checksum = f.checksumGood ? TChecksumState::Good : TChecksumState::Bad;
    if (record.kind == VBUS_TAP_SENT) {
        row.instruction = f.code;
        addressAndLength(record.protocol, f.code, f.params, row.address, row.length);
        // Replaces the handle's earlier request. It is not removed by an answer, so several servos
        // answering one broadcast each find it, with their reply times counted from the same
        // sending.
        requests_[record.handle] = {f.id, f.code, row.address, row.length, record.timeUs};
        return row;
    }
    // A status packet: protocol 1.0 carries its error byte where the instruction would be.
    row.error = StatusErrorText(record.protocol, record.protocol == 1 ? f.code : f.error);
    if (answers(f.id)) {
        pairWithRequest();
        // Shows the number of bytes that came, not the number asked for: a read of 4 answered with
        // 2 shows 2.
        if (row.address >= 0)
            row.length = static_cast<int>(f.params.size());
    }
    return row;
}

} // namespace tarvik
