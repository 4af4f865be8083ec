/*
 * Builds the "Extras" group and copies its values both ways. BuildExtrasGroup creates the widgets
 * and returns their pointers in a TExtrasFields, ShowExtras loads them from a TExtras, and
 * TakeExtras writes them back. The dialog edits only the widgets, so nothing reaches the TExtras
 * until TakeExtras is called.
 */
#include "PropertiesExtras.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

namespace brisel {
namespace {

// A named label, so the language files can caption it.
QLabel* label(const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

} // namespace

// The fields become children of Box through its form layout, but Box itself has no parent yet: the
// caller must put it into a layout or delete it. Copies of the struct share the same widgets.
TExtrasFields BuildExtrasGroup()
{
    TExtrasFields f;
    f.Box = new QGroupBox(QStringLiteral("Extras"));
    f.Box->setObjectName("GroupExtras");
    f.Form = new QFormLayout(f.Box);
    f.ComboEnterSends = new QComboBox;
    f.ComboEnterSends->setObjectName("ComboEnterSends");
    f.ComboEnterSends->addItems(EnterLineEndTexts());
    f.ComboPasteLineEnds = new QComboBox;
    f.ComboPasteLineEnds->setObjectName("ComboPasteLineEnds");
    f.ComboPasteLineEnds->addItems(PasteLineEndTexts());
    f.CheckLogTimestamps = new QCheckBox(QStringLiteral("Text log with timestamps"));
    f.CheckLogTimestamps->setObjectName("CheckLogTimestamps");
    f.CheckLogTimestamps->setToolTip(QStringLiteral("The local time each line began in front of it; off: the raw bytes."));
    f.CheckLogAppend = new QCheckBox(QStringLiteral("Append to an existing log"));
    f.CheckLogAppend->setObjectName("CheckLogAppend");
    f.CheckVt220Keys = new QCheckBox(QStringLiteral("VT220 keys (Home, End, PgUp, PgDn, Insert, F1-F12)"));
    f.CheckVt220Keys->setObjectName("CheckVt220Keys");
    f.CheckVt220Keys->setToolTip(QStringLiteral("Off: these keys send nothing, for boards that want nothing."));
    f.Form->addRow(label("LabelEnterSends", QStringLiteral("Enter sends:"), f.ComboEnterSends), f.ComboEnterSends);
    f.Form->addRow(label("LabelPasteLineEnds", QStringLiteral("Pasted line ends:"), f.ComboPasteLineEnds),
                   f.ComboPasteLineEnds);
    f.Form->addRow(f.CheckLogTimestamps);
    f.Form->addRow(f.CheckLogAppend);
    f.Form->addRow(f.CheckVt220Keys);
    f.SpinHistoryRows = new QSpinBox;
    f.SpinHistoryRows->setObjectName("SpinHistoryRows");
    f.SpinHistoryRows->setRange(0, kMaxHistoryRows);
    f.SpinHistoryRows->setSingleStep(1000);
    // The special text replaces the minimum, so 0 is shown as "off" while value() still returns 0.
    f.SpinHistoryRows->setSpecialValueText(QStringLiteral("off"));
    f.SpinHistoryRows->setToolTip(QStringLiteral("Rows kept after they scroll off the screen (0 keeps none)."));
    f.Form->addRow(label("LabelHistoryRows", QStringLiteral("History rows:"), f.SpinHistoryRows), f.SpinHistoryRows);
    return f;
}

void ShowExtras(const TExtrasFields& f, const TExtras& e)
{
    // The enum's number is used as the row, so the texts from EnterLineEndTexts and
    // PasteLineEndTexts must stay in the order of TSendLineEnd.
    f.ComboEnterSends->setCurrentIndex(static_cast<int>(e.EnterSends));
    f.ComboPasteLineEnds->setCurrentIndex(static_cast<int>(e.PasteLineEnds));
    f.CheckLogTimestamps->setChecked(e.LogTimestamps);
    f.CheckLogAppend->setChecked(e.LogAppend);
    f.CheckVt220Keys->setChecked(e.Vt220Keys);
    // The spin box clamps to its range: a stored value above kMaxHistoryRows shows as
    // kMaxHistoryRows, and TakeExtras would return that.
    f.SpinHistoryRows->setValue(e.HistoryRows);
}

void TakeExtras(const TExtrasFields& f, TExtras& e)
{
    // The reverse of the cast in ShowExtras. An empty selection gives -1, and max(0, -1) makes it
    // the first entry instead of a number outside the enum.
    e.EnterSends = static_cast<TSendLineEnd>(std::max(0, f.ComboEnterSends->currentIndex()));
    e.PasteLineEnds = static_cast<TSendLineEnd>(std::max(0, f.ComboPasteLineEnds->currentIndex()));
    e.LogTimestamps = f.CheckLogTimestamps->isChecked();
    e.LogAppend = f.CheckLogAppend->isChecked();
    e.Vt220Keys = f.CheckVt220Keys->isChecked();
    e.HistoryRows = f.SpinHistoryRows->value();
}

} // namespace brisel
