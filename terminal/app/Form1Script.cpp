// Download scripts from the window: the script command, the reset command, the capture fed by
// the receive path and the reset-wait window.
#include <QFileInfo>

#include "Form1.h"
#include "Form1Transfer.h"

namespace brisel {

void TForm1::ActionExecScriptExecute()
{
    PushTransferState();
    Script().ActionExecScriptExecute();
    PullTransferState();
    UpdateToolButton();
}

void TForm1::ActionUSBResetExecute()
{
    PushTransferState();
    Script().ActionUSBResetExecute();
    UpdateToolButton();
    ActionUSBReset->setEnabled(Script().ResetEnabled());
}

bool TForm1::FtdiBound() const { return bridge_ && bridge_->Script().FTDI_CheckFWEntries(); }

void TForm1::CaptureReceived(const char* data, qsizetype size)
{
    if (bridge_)
        Script().CaptureReceived(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size));
}

void TForm1::SetResetWaitView(TResetWaitView* view) { Script().Form4().SetView(view); }

} // namespace brisel
