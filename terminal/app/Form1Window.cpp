// The window's size as the logic sees it (columns, rows, font size), files dropped on the window
// and the port chosen from the Baudrate toolbar.
#include "Form1.h"

#include <QFileInfo>

#include "SerialComm.h"
#include "TelnetClient.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {

bool TForm1::ResizeScreen(TCellCount cells)
{
    if (cells.Columns == screen_.Columns() && cells.Rows == screen_.Rows())
        return false;
    // A selection's cells would no longer mean the same text.
    ScreenDeselect();
    SetMessage(QString(), TMessageIcon::None);
    screen_.SetColumns(cells.Columns);
    screen_.SetRows(cells.Rows);
    return true;
}

bool TForm1::MJWcrt1MouseWheel(bool up)
{
    if (!wheel_.Accept(up, getms()))
        return false;
    const int size = WheelFontSize(Prop.FontSize, up);
    if (size == Prop.FontSize)
        return false;
    Prop.FontSize = size;
    QFont font = screen_.font();
    font.setPointSize(size);
    screen_.setFont(font);
    emit FitWindowRequested();
    return true;
}

void TForm1::FilesDropped(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // The transfer commands and the script take it from here when they start.
    SetUploadFile(paths.first());
}

bool TForm1::PortChoiceOpen() const { return !Connected() && !ActionTelnetConnect->isChecked(); }

void TForm1::PortRowChosen(const QString& name)
{
    if (!PortChoiceOpen())
        return;
    if (name == QLatin1String("TELNET")) {
        Prop.PortNum = kTelnetPortNum;
    } else {
        bool ok = false;
        const uint n = name.startsWith(QLatin1String("COM")) ? name.mid(3).toUInt(&ok) : 0;
        if (!ok || n < 1 || n > 255) {
            desktop_.Beep(TSound::Error);
            return;
        }
        Prop.PortNum = n;
    }
    SetConnectionMode(HostModeOf(Prop.PortNum));
    ShowConnectionText();
    UpdateToolButton();
}

} // namespace brisel
