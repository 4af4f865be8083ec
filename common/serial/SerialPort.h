#pragma once
// A termios serial port: any line speed (termios2/BOTHER), raw 8-bit, purge, queue sizes and
// modem lines. Writes are safe from any thread; reads belong to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace virelo {

enum class Parity { None, Odd, Even, Mark, Space };
enum class FlowControl { None, RtsCts, XonXoff };

struct LineSettings {
    uint32_t baudRate = 115200;
    int dataBits = 8;          // 5..8
    Parity parity = Parity::None;
    int stopBits = 1;          // 1 or 2
    FlowControl flow = FlowControl::None;
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens a device path (not a COM name; see PortMap) in raw mode at the given settings.
    bool open(const std::string& path, const LineSettings& settings = {});
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    const std::string& lastError() const { return error_; }

    bool apply(const LineSettings& settings);
    bool setBaudRate(uint32_t baud);
    uint32_t baudRate() const { return settings_.baudRate; }
    // Kernel low-latency mode of real UARTs; ptys and some drivers refuse it, which is harmless.
    bool setLowLatency(bool on);

    // Writes every byte (waits while the kernel buffer is full); -1 on a port failure.
    long write(const void* data, size_t size);
    // Reads what is there, waiting at most timeoutMs for the first byte (0 = no wait, -1 = forever).
    // Returns the count, 0 on time-out, -1 on a port failure.
    long read(void* data, size_t size, int timeoutMs);
    // Waits until every byte written has left (tcdrain).
    bool drain();

    void purge(bool input, bool output);
    int inputQueued() const;   // bytes received and not read yet
    int outputQueued() const;  // bytes written and not sent yet

    bool setDtr(bool on);
    bool setRts(bool on);
    bool setBreak(bool on);
    bool cts() const;
    bool dsr() const;
    bool ring() const;
    bool dcd() const;

private:
    bool setModemBit(int bit, bool on);
    bool modemBit(int bit) const;
    bool fail(const std::string& what);

    int fd_ = -1;
    std::string path_;
    std::string error_;
    LineSettings settings_;
    std::mutex writeMutex_;
};

} // namespace virelo
