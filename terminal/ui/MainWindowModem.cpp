// The Monitor toolbar: DTR and RTS toggles, "Send Break" and the lamps of the peer's lines.
#include "MainWindow.h"

#include <QToolBar>

#include "LineLamp.h"
#include "app/ModemLines.h"

namespace brisel {

// Pairs a lamp with the ModemLines member it shows, so one loop can refresh the lamps whenever
// LinesChanged fires.
void TMainWindow::setUpModemLines(QToolBar& bar)
{
    TForm1& f = *form_;
    bar.addActions({f.ActionDtr, f.ActionRts, f.ActionSendBreak});
    bar.addSeparator();
    struct Line {
        const char* name;
        bool virelo::ModemLines::*state;
    };
    static constexpr Line kLines[] = {{"CTS", &virelo::ModemLines::cts}, {"DSR", &virelo::ModemLines::dsr}, {"RI", &virelo::ModemLines::ring}, {"DCD", &virelo::ModemLines::dcd}};
    QList<QPair<TLineLamp*, bool virelo::ModemLines::*>> lamps;
    for (const Line& line : kLines) {
        auto* lamp = new TLineLamp(QString::fromLatin1(line.name));
        bar.addWidget(lamp);
        lamps.append({lamp, line.state});
    }
    TModemLines& modem = f.ModemLines();
    // The lamp list is copied into the lambda because the local one ends with this method, while
    // modem is held by reference and must outlive the connection. An empty optional turns the
    // lamps Unknown; with cts true and ring false, CTS goes High and RI Low.
    connect(&modem, &TModemLines::LinesChanged, this, [&modem, lamps] {
        const std::optional<virelo::ModemLines>& now = modem.Lines();
        for (const auto& [lamp, state] : lamps)
            lamp->SetState(!now                ? TLineLamp::State::Unknown
                               : (*now).*state ? TLineLamp::State::High
                                               : TLineLamp::State::Low);
    });
}

} // namespace brisel
