/*
 * Runs a single-file XMODEM transfer on a thread that copies the component's file name and start
 * character, then leaves the blocks to TXfXYModemThread.
 */
#include "XfXYModem.h"

namespace brisel {

namespace {

class TXfXModemThread : public TXfXYModemThread {
public:
    TXfXModemThread(TXfXModem& owner)
        : TXfXYModemThread(owner, xy::kXStart[static_cast<int>(owner.Protocol)])
        , fileName_(owner.FileName)
    {
    }

protected:
    int32_t Transmit() override
    {
        TransmitFile(fileName_);
        return xf::Success;
    }
    int32_t Receive() override
    {
        // XMODEM announces no file size, so -1 keeps the last block's padding.
        ReceiveFile(fileName_, -1, protocolStart_);
        return xf::Success;
    }

private:
    const std::string fileName_;
};

} // namespace

std::shared_ptr<TXfProtocolThread> TXfXModem::CreateThread()
{
    return std::make_shared<TXfXModemThread>(*this);
}

} // namespace brisel
