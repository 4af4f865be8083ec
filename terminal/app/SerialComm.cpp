/*
 * Runs one serial port whose reader thread feeds Take. Take gives each chunk to the transfer sink
 * if one is set, otherwise to the hand-over, which rings the wakeup so that deliver passes the
 * bytes to OnRxBuf. Opening starts the reader last and closing stops it first, because the reader
 * works on the port.
 */
#include "SerialComm.h"

#include <cstdio>

namespace brisel {

TSerialComm::TSerialComm(QObject* parent)
    : QObject(parent)
    , wakeup_([this] { deliver(); })
    , handover_([this] { wakeup_.Ring(); })
    , reader_(port_, *this)
{
}

TSerialComm::~TSerialComm()
{
    // Unlike Close, this emits no Comm1Close.
    reader_.Stop();
    port_.close();
}

bool TSerialComm::Open(const QString& devicePath, const virelo::LineSettings& settings, bool dtr)
{
    Close();
    if (!port_.open(devicePath.toStdString(), settings))
        return Failed(port_.lastError());
    settings_ = settings;
    port_.setDtr(dtr);
    if (settings.flow != virelo::FlowControl::RtsCts)
        port_.setRts(false);
    // Reset has to precede Start, since the new reader thread may call Take at once.
    handover_.Reset();
    reader_.Start();
    emit Comm1Open();
    return true;
}

bool TSerialComm::Failed(const std::string& why)
{
    lastError_ = QString::fromStdString(why);
    std::fprintf(stderr, "brisel: %s\n", why.c_str());
    return false;
}

void TSerialComm::Close()
{
    if (!port_.isOpen())
        return;
    reader_.Stop();
    port_.close();
    emit Comm1Close();
}

bool TSerialComm::Apply(const virelo::LineSettings& settings)
{
    if (!port_.isOpen()) {
        // Taken at the next open; refused now when the line could never carry it.
        const std::string why = virelo::UnsupportedLineSettings(settings);
        if (!why.empty())
            return Failed(why);
        settings_ = settings;
        return true;
    }
    // settings_ changes only after the port accepts, so a refusal leaves Settings() at the
    // previous values.
    if (!port_.apply(settings))
        return Failed(port_.lastError());
    settings_ = settings;
    if (settings.flow != virelo::FlowControl::RtsCts)
        port_.setRts(false);
    return true;
}

long TSerialComm::Write(const char* data, qsizetype size)
{
    // The size check also keeps a negative count from turning into a huge size_t below.
    if (!port_.isOpen() || size <= 0)
        return -1;
    return port_.write(data, static_cast<size_t>(size), kWriteTimeoutMs);
}

void TSerialComm::Purge()
{
    if (port_.isOpen())
        port_.purge(true, true);
}

void TSerialComm::SetTransferSink(TransferSink sink)
{
    std::lock_guard lock(transferSinkMutex_);
    transferSink_ = std::move(sink);
}

size_t TSerialComm::Take(const uint8_t* data, size_t size)
{
    {
        // Held through the sink's call, which makes SetTransferSink wait for a running sink. A
        // sink must therefore not call SetTransferSink itself: the mutex is not recursive.
        std::lock_guard lock(transferSinkMutex_);
        if (transferSink_)
            return transferSink_(data, size);
    }
    // Outside the lock: the hand-over waits for the user-interface thread, which may be the one
    // setting a sink.
    return handover_.Take(data, size);
}

void TSerialComm::deliver()
{
    handover_.Deliver([this](const uint8_t* data, size_t size) {
        if (OnRxBuf)
            OnRxBuf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    });
}

} // namespace brisel
