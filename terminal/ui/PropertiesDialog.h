#pragma once
// TForm2, the properties dialog: what to connect to, the serial line, the screen's look and
// size, the transfer protocol and the hex view's options.
#include <QDialog>

#include "PropertiesExtras.h"
#include "app/PropertyChoices.h"

class QComboBox;
class QSpinBox;
class QCheckBox;
class QPushButton;
class QLabel;
class QWidget;

namespace brisel {

class TForm1;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(TForm1& form, QWidget* parent = nullptr);
    // ComboUpdate: the port list and every field from TProp and the screen.
    void ComboUpdate();
    void ComboPortNumChange();
    TPropertyChoices Choices() const;
    // Button1Click: writes the choices; false when the dialog closes with cancel.
    bool Button1Click();

    QComboBox* ComboPortNum;
    QComboBox* ComboBaudrate;
    QComboBox* ComboDatabits;
    QComboBox* ComboStopbits;
    QComboBox* ComboParity;
    QComboBox* ComboFlowControl;
    QComboBox* ComboHost;
    QComboBox* ComboPort;
    QComboBox* ComboLineBreak;
    QComboBox* ComboFontSize;
    QComboBox* ComboProtocol;
    QPushButton* ButtonTextColor;
    QPushButton* ButtonBackColor;
    QSpinBox* SpinColumns;
    QSpinBox* SpinRows;
    QSpinBox* SpinMaxColumns;
    QCheckBox* CheckBothUpdate;
    TExtrasFields Extras;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Greys the data-bits and stop-bits entries this system cannot set, with the reason as
    // their hint; a stop-bits choice the new data bits rule out falls back to "1".
    void MarkLineChoices(bool dataBitsChanged);
    void pickColor(QPushButton* button, uint32_t& color);
    TForm1& form_;
    uint32_t textColor_ = 0, backColor_ = 0;
    QList<QWidget*> serialFields_;
    QList<QWidget*> telnetFields_;
    QLabel* connectLabel_;
    QPushButton* ok_;
};

} // namespace brisel
