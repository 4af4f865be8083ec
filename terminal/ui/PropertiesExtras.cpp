#include "PropertiesExtras.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>

#include "Form1.h"
#include "HistorySetting.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {

QFormLayout* ExtrasForm(QDialog& dialog, QBoxLayout& column)
{
    if (auto* group = dialog.findChild<QGroupBox*>(QStringLiteral("GroupExtras")))
        return static_cast<QFormLayout*>(group->layout());
    auto* group = new QGroupBox(QStringLiteral("Extras"));
    group->setObjectName("GroupExtras");
    auto* form = new QFormLayout(group);
    column.addWidget(group);
    return form;
}

QSpinBox* AddHistoryRowsField(QDialog& dialog, QBoxLayout& column)
{
    auto* spin = new QSpinBox;
    spin->setObjectName("SpinHistoryRows");
    spin->setRange(0, kMaxHistoryRows);
    spin->setSingleStep(1000);
    spin->setSpecialValueText(QStringLiteral("off"));
    spin->setToolTip(QStringLiteral("Rows kept after they scroll off the screen (0 keeps none)"));
    ExtrasForm(dialog, column)->addRow(QStringLiteral("History rows:"), spin);
    return spin;
}

void ApplyHistoryRows(TForm1& form, int rows)
{
    form.Screen().SetHistoryRows(rows);
    if (ReadHistoryRows(form.Ini()) == rows)
        return;
    const QString problem = WriteHistoryRows(form.Ini(), rows);
    if (!problem.isEmpty())
        form.SetMessage(QStringLiteral("History rows not saved: %1").arg(problem), TMessageIcon::Failure);
}

} // namespace brisel
