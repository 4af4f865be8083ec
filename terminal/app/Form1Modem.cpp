// The modem lines of the open serial port: DTR and RTS toggles and "Send Break".
#include "Form1.h"

#include "ModemLines.h"
#include "SerialComm.h"

namespace brisel {

void TForm1::createModemActions()
{
    modem_ = std::make_unique<TModemLines>(comm_->Port());
    ActionDtr = makeAction("ActionDtr", QStringLiteral("DTR"));
    ActionRts = makeAction("ActionRts", QStringLiteral("RTS"));
    ActionSendBreak = makeAction("ActionSendBreak", QStringLiteral("Send Break"));
    ActionDtr->setCheckable(true);
    ActionRts->setCheckable(true);
    ActionDtr->setToolTip(QStringLiteral("Raise or drop DTR on the open port."));
    ActionRts->setToolTip(QStringLiteral("Raise or drop RTS on the open port."));
    ActionSendBreak->setToolTip(QStringLiteral("Send a 250 ms break."));
    for (QAction* a : {ActionDtr, ActionRts, ActionSendBreak})
        a->setEnabled(false);
    connect(ActionDtr, &QAction::triggered, this, &TForm1::ActionDtrExecute);
    connect(ActionRts, &QAction::triggered, this, &TForm1::ActionRtsExecute);
    connect(ActionSendBreak, &QAction::triggered, this, &TForm1::ActionSendBreakExecute);

    // After the open's own handler: the port is set up by then.
    connect(comm_.get(), &TSerialComm::Comm1Open, this, [this] {
        const bool driverRts = comm_->Settings().flow == virelo::FlowControl::RtsCts;
        modem_->Opened(Prop.DtrControl != 0, driverRts);
    });
    connect(comm_.get(), &TSerialComm::Comm1Close, modem_.get(), &TModemLines::Closed);
    connect(modem_.get(), &TModemLines::LinesChanged, this, &TForm1::ModemLinesChanged);
    connect(modem_.get(), &TModemLines::BreakFinished, this, [this](bool ok, const QString& why) {
        // A port closed meanwhile took the break with it; that is no failure to report.
        if (!ok && SerialOpen())
            ModemFailure(QStringLiteral("Break: ") + why);
        UpdateToolButton();
    });
}

void TForm1::ModemLinesChanged()
{
    ActionDtr->setChecked(modem_->Dtr());
    ActionRts->setChecked(modem_->Rts());
}

void TForm1::UpdateModemCommands(bool serialConnected)
{
    ActionDtr->setEnabled(serialConnected);
    // With RTS/CTS the driver owns RTS.
    ActionRts->setEnabled(serialConnected && comm_->Settings().flow != virelo::FlowControl::RtsCts);
    // A break inside a transfer would break its blocks.
    ActionSendBreak->setEnabled(serialConnected && !TransferExecuting && !modem_->BreakRunning());
}

void TForm1::ModemFailure(const QString& why)
{
    desktop_.Beep(TSound::Error);
    RestartFileNameTimer(false);
    SetMessage(PortName() + ": " + why, TMessageIcon::Failure);
}

void TForm1::ActionDtrExecute()
{
    if (!modem_->SetDtr(!modem_->Dtr()))
        ModemFailure(modem_->Error());
    ModemLinesChanged();
}

void TForm1::ActionRtsExecute()
{
    if (!modem_->SetRts(!modem_->Rts()))
        ModemFailure(modem_->Error());
    ModemLinesChanged();
}

void TForm1::ActionSendBreakExecute()
{
    if (!SerialOpen() || TransferExecuting)
        return;
    modem_->SendBreak();
    UpdateToolButton();
}

} // namespace brisel
