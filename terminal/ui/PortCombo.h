#pragma once
// The two-column port list of the properties dialog and of the Baudrate toolbar: the port name,
// then the device behind it in bold on a tinted background, the drop-down wide enough for both.
#include <QString>

#include "ports/PortList.h"

class QComboBox;

namespace brisel {

// Gives the combo box its two-column drop-down; once, after creating it.
void MakePortCombo(QComboBox& box);
// Fills it with the rows, sizes the columns to their texts and selects the row named
// `selected` (none when it is not listed).
void FillPortCombo(QComboBox& box, const virelo::TPortList& list, const QString& selected);

} // namespace brisel
