#pragma once
// The properties dialog's "Extras" group: settings of our own, kept in BRISEL.INI's [Extras].
class QBoxLayout;
class QDialog;
class QFormLayout;
class QSpinBox;

namespace brisel {

class TForm1;

// The group's form, made below the other groups of `column` on first use.
QFormLayout* ExtrasForm(QDialog& dialog, QBoxLayout& column);

// "History rows" (0 keeps none).
QSpinBox* AddHistoryRowsField(QDialog& dialog, QBoxLayout& column);
// OK: the screen keeps that many rows from now on and the count is stored; a file that cannot
// be written is named in the message field.
void ApplyHistoryRows(TForm1& form, int rows);

} // namespace brisel
