#pragma once
// A termios serial port: any line speed (termios2/BOTHER), raw 8-bit, purge, queue sizes and
// modem lines. Writes are safe from any thread; reads belong to one thread at a time. close()
// may be called while another thread waits in write() or read(): it wakes them and waits for
// them to leave before the descriptor goes, so nobody writes to a closed or reused descriptor.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace virelo {

enum class Parity { None,
                    Odd,
                    Even,
                    Mark,
                    Space };
enum class FlowControl { None,
                         RtsCts,
                         XonXoff };
enum class StopBits { One,
                      OneAndHalf,
                      Two };

struct LineSettings {
    uint32_t baudRate = 115200;
    int dataBits = 8; // 5..8; Linux has no 4-bit characters
    Parity parity = Parity::None;
    // 1.5 exists only with 5 data bits, 2 only with 6..8 (CSTOPB means either).
    StopBits stopBits = StopBits::One;
    FlowControl flow = FlowControl::None;
};

// The modem lines as the driver reports them: our outputs and the peer's.
struct ModemLines {
    bool dtr = false;
    bool rts = false;
    bool cts = false;
    bool dsr = false;
    bool ring = false;
    bool dcd = false;
    bool operator==(const ModemLines&) const = default;
};

// Why the line cannot carry these settings, or an empty text when it can.
std::string UnsupportedLineSettings(const LineSettings& settings);

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens a device path (not a COM name; see PortMap) in raw mode at the given settings, for
    // this process alone: TIOCEXCL keeps other users out, a non-blocking flock keeps root out
    // too (TIOCEXCL does not stop root). A port another program holds fails with EBUSY.
    bool open(const std::string& path, const LineSettings& settings = {});
    // Wakes writers and readers waiting on the line, waits for them to leave, then closes.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // The reader thread and the owner may both meet failures, so the text is kept under a lock.
    std::string lastError() const;

    bool apply(const LineSettings& settings);
    bool setBaudRate(uint32_t baud);
    uint32_t baudRate() const { return baudRate_; }
    // Kernel low-latency mode of real UARTs; ptys and some drivers refuse it, which is harmless.
    bool setLowLatency(bool on);

    // Writes the bytes, waiting while the kernel buffer is full (flow control holding the line
    // back) for at most timeoutMs in all (-1: no deadline). Returns the count written, which is
    // short when the deadline passed or the port was closed meanwhile; -1 on a port failure.
    long write(const void* data, size_t size, int timeoutMs = -1);
    // Reads what is there, waiting at most timeoutMs for the first byte (0 = no wait, -1 = forever).
    // Returns the count, 0 on time-out or when the port is being closed, -1 on a port failure.
    long read(void* data, size_t size, int timeoutMs);
    // Waits until every byte written has left (tcdrain).
    bool drain();

    void purge(bool input, bool output);
    int inputQueued() const;  // bytes received and not read yet
    int outputQueued() const; // bytes written and not sent yet

    bool setDtr(bool on);
    bool setRts(bool on);
    bool setBreak(bool on);
    bool cts() const;
    bool dsr() const;
    bool ring() const;
    bool dcd() const;
    // Every modem line in one query; empty when the driver keeps no modem lines (a pty).
    std::optional<ModemLines> modemLines() const;
    // A break of 0.25 s after what is queued has left (tcsendbreak with duration 0). Writers
    // wait meanwhile, so no byte is lost inside the break.
    bool sendBreak();

private:
    bool setModemBit(int bit, bool on);
    bool modemBit(int bit) const;
    bool fail(const std::string& what);
    // Waits for `events` on the line or for close(); 0 on time-out, 1 ready, -1 failure, -2 closing.
    int waitLine(short events, int timeoutMs);

    std::atomic<int> fd_ = -1;
    std::atomic<bool> closing_ = false;
    int wakeFd_ = -1; // eventfd: close() makes it readable to wake waiting threads
    std::string path_;
    void setError(std::string text);

    mutable std::mutex errorMutex_;
    std::string error_;
    LineSettings settings_;
    std::atomic<uint32_t> baudRate_ = LineSettings{}.baudRate; // read by reader threads while the owner changes it
    std::mutex writeMutex_;
    std::mutex readMutex_;
};

} // namespace virelo
