#pragma once
// The properties dialog's "Extras" group: the choices kept in BRISEL.INI's [Extras] section.
#include "app/Extras.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QSpinBox;

namespace brisel {

struct TExtrasFields {
    QGroupBox* Box = nullptr;
    QFormLayout* Form = nullptr;
    QComboBox* ComboEnterSends = nullptr;
    QComboBox* ComboPasteLineEnds = nullptr;
    QCheckBox* CheckLogTimestamps = nullptr;
    QCheckBox* CheckLogAppend = nullptr;
    QCheckBox* CheckVt220Keys = nullptr;
    QSpinBox* SpinHistoryRows = nullptr;
};

TExtrasFields BuildExtrasGroup();
void ShowExtras(const TExtrasFields& fields, const TExtras& extras);
void TakeExtras(const TExtrasFields& fields, TExtras& extras);

} // namespace brisel
