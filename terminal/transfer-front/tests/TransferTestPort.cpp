/*
 * Runs a serial port for the tests: a reader thread polls it and posts copies of the received
 * bytes, and OnReceived gets them from the posted calls. Open starts the thread and Close joins
 * it.
 */
#include "TransferTestPort.h"

#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>
#include <memory>

#include <algorithm>

#include "testing/QtEnvironment.h"

namespace brisel::test {

namespace {

// The initializer runs before the tests start; GoogleTest takes ownership of the environment.
[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_test"));

} // namespace

bool TTransferTestPort::Open(const std::string& path)
{
    // Assigning to a thread that is still joinable would terminate the program, so the earlier
    // reader is joined first.
    Close();
    virelo::LineSettings settings;
    settings.baudRate = 115200;
    if (!port_.open(path, settings))
        return false;
    running_ = true;
    reader_ = std::thread([this] { ReadLoop(); });
    return true;
}

void TTransferTestPort::Close()
{
    // The flag is cleared first and the port closed last, so the reader has left its loop before
    // the port goes away.
    running_ = false;
    if (reader_.joinable())
        reader_.join();
    port_.close();
}

bool TTransferTestPort::Write(const uint8_t* data, size_t size)
{
    ++writes;
    return port_.isOpen() && port_.write(data, size) == static_cast<long>(size);
}

void TTransferTestPort::Purge(bool input, bool output) { port_.purge(input, output); }

size_t TTransferTestPort::OutputQueued()
{
    int n = port_.outputQueued();
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void TTransferTestPort::ReadLoop()
{
    std::vector<uint8_t> buffer(64 * 1024);
    while (running_) {
        long n = port_.read(buffer.data(), buffer.size(), 20);
        if (n <= 0) {
            // Only an error pauses; a read without data simply tries again.
            if (n < 0)
                QThread::msleep(20);
            continue;
        }
        // The copy lets the buffer be reused while the chunk waits.
        QByteArray chunk(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(n));
        posted_.Post([this, chunk] {
            if (OnReceived)
                OnReceived(chunk);
        });
    }
}

int TRecordingSound::Count(TSound kind) const
{
    return static_cast<int>(std::count(sounds.begin(), sounds.end(), kind));
}

void TRecordingStatus::ShowMessage(const QString& text, std::optional<TMessageIcon> newIcon)
{
    message = text;
    messages.push_back(text);
    icon = newIcon.value_or(icon);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return virelo::WaitUntil(done, timeoutMs);
}

} // namespace brisel::test
