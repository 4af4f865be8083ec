// Fuzz target: the bus operations against a device that answers anything. The first bytes pick
// the protocol, the operation and its ID and length; the rest is what the line carries back
// after the request, on a real pty. No answer may make an operation touch memory it does not
// own (AddressSanitizer) or report more than it was given, nor the packet tap more bytes outside
// packets than came.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "link/Operations.h"
#include "link/Tap.h"

namespace {

using namespace virelo::bus;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The device end of a pty: answers the next request with the bytes it was given.
class TLine {
public:
    TLine()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        Check(master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0);
        path_ = ptsname(master_);
        thread_ = std::thread([this] { Serve(); });
    }
    const std::string& path() const { return path_; }
    void AnswerNextWith(std::vector<uint8_t> bytes)
    {
        std::lock_guard lock(mutex_);
        answer_ = std::move(bytes);
    }

private:
    void Serve()
    {
        for (;;) {
            pollfd pfd{master_, POLLIN, 0};
            if (poll(&pfd, 1, 100) <= 0)
                continue;
            uint8_t request[4096];
            if (read(master_, request, sizeof request) <= 0)
                continue;
            std::vector<uint8_t> answer;
            {
                std::lock_guard lock(mutex_);
                answer.swap(answer_);
            }
            if (!answer.empty())
                [[maybe_unused]]
                ssize_t n = write(master_, answer.data(), answer.size());
        }
    }

    int master_ = -1;
    std::string path_;
    std::mutex mutex_;
    std::vector<uint8_t> answer_;
    std::thread thread_; // serves for the life of the process
};

// What the tap saw of one input: nothing it reports as received is longer than the answer.
struct TTapCheck {
    size_t answer = 0;
    size_t noise = 0;
};

void TapCheck(void* context, const VBUS_TapRecord* record)
{
    auto* check = static_cast<TTapCheck*>(context);
    Check(record->length >= 0 && (record->length == 0 || record->bytes != nullptr));
    if (record->kind == VBUS_TAP_SENT)
        return;
    Check(static_cast<size_t>(record->length) <= check->answer);
    if (record->kind == VBUS_TAP_NOISE)
        check->noise += static_cast<size_t>(record->length);
    Check(check->noise <= check->answer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TLine* line = new TLine;
    if (size < 3)
        return 0;
    const Protocol protocol = (data[0] & 1) ? Protocol::V2 : Protocol::V1;
    const int operation = (data[0] >> 1) % 6;
    const uint8_t id = data[1] % (kMaxDeviceId + 1);
    const size_t length = 1 + data[2] % 64;
    line->AnswerNextWith(std::vector<uint8_t>(data + 3, data + size));

    BusPort port(protocol);
    if (!port.open(line->path(), 1000000))
        return 0;
    TTapCheck tapCheck{size - 3, 0};
    PacketTap::set(&TapCheck, &tapCheck);
    port.setTimeOutOffset(std::chrono::milliseconds(3));
    constexpr uint8_t kGuard = 0xA5;
    std::vector<uint8_t> buffer(length + 1, kGuard);
    switch (operation) {
    case 0: {
        uint16_t model = 0;
        ping(port, id, &model);
        break;
    }
    case 1:
        readBlock(port, id, 0x10, std::span<uint8_t>(buffer.data(), length));
        break;
    case 2:
        writeBlock(port, id, 0x10, std::span<const uint8_t>(buffer.data(), length));
        break;
    case 3:
        factoryReset(port, id);
        break;
    case 4: {
        size_t received = 0;
        rxPacket(port, std::span<uint8_t>(buffer.data(), length), received, std::chrono::milliseconds(5));
        Check(received <= length);
        break;
    }
    default:
        // A protocol 1.0 search pings every ID, one time-out each: only the broadcast one here.
        if (protocol == Protocol::V2) {
            std::vector<PingAnswer> found;
            findDevices(port, length, found);
            Check(found.size() <= length);
        }
        break;
    }
    Check(buffer[length] == kGuard);
    port.close();
    PacketTap::set(nullptr, nullptr);
    line->AnswerNextWith({});
    return 0;
}
