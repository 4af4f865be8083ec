/*
 * Builds the properties dialog and moves settings between its fields and the form. ComboUpdate
 * loads the fields from form_.Prop, form_.Extras and the screen; the user then edits only the
 * dialog's own copies, colours included. OK runs Button1Click, which gathers the fields through
 * Choices, has WritePropertyChoices store them in form_.Prop and then sets the screen size. The
 * constructor fills in no current values, so ComboUpdate must run before the dialog is shown.
 */
#include "PropertiesDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "DesktopQt.h"
#include "PortCombo.h"
#include "app/Form1.h"
#include "app/SerialComm.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {

namespace {

// The box keeps QComboBox's default model, a QStandardItemModel, which MarkLineChoices relies on
// when it casts.
QComboBox* FixedList(const QStringList& items)
{
    auto* box = new QComboBox;
    box->addItems(items);
    return box;
}

// The colour as a swatch icon: a style sheet's background would be shaded by the style.
void PaintColorButton(QPushButton* button, uint32_t color)
{
    const QSize size(48, 14);
    QPixmap swatch(size);
    // Red sits in the lowest byte, then green, then blue: 0x0000FF is pure red. pickColor packs
    // its result the same way.
    swatch.fill(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    QPainter edge(&swatch);
    edge.setPen(QColor(Qt::darkGray));
    // A one-pixel pen draws one pixel beyond the given width and height, so 47 by 13 puts the edge
    // on the last column and row of the 48 by 14 swatch.
    edge.drawRect(0, 0, size.width() - 1, size.height() - 1);
    // The painter must let go of the pixmap before the icon takes it.
    edge.end();
    button->setIconSize(size);
    button->setIcon(QIcon(swatch));
}

} // namespace

// Widgets are created without a parent here; the group boxes' and dialog's layouts adopt them, so
// Qt deletes them with the dialog.
TForm2::TForm2(TForm1& form, QWidget* parent)
    : QDialog(parent)
    , form_(form)
{
    setObjectName("TForm2");
    setWindowTitle(QStringLiteral("Property"));
    ComboPortNum = new QComboBox;
    ComboPortNum->setObjectName("ComboPortNum");
    MakePortCombo(*ComboPortNum);
    ComboBaudrate = FixedList(BaudrateTexts());
    // Editable, so a rate outside the list can be typed; Choices therefore passes the text on, not
    // an index.
    ComboBaudrate->setEditable(true);
    ComboDatabits = FixedList(DatabitsTexts());
    ComboStopbits = FixedList(StopbitsTexts());
    ComboParity = FixedList(ParityTexts());
    ComboFlowControl = FixedList(FlowControlTexts());
    ComboHost = new QComboBox;
    ComboHost->setEditable(true);
    ComboPort = new QComboBox;
    ComboPort->setEditable(true);
    ComboLineBreak = FixedList(LineBreakTexts());
    QStringList sizes;
    for (int i = 7; i <= 20; ++i)
        sizes << QString::number(i);
    ComboFontSize = FixedList(sizes);
    ComboProtocol = FixedList(ProtocolTexts());
    ButtonTextColor = new QPushButton;
    ButtonBackColor = new QPushButton;
    SpinColumns = new QSpinBox;
    SpinColumns->setRange(60, 512);
    SpinRows = new QSpinBox;
    SpinRows->setRange(10, 512);
    SpinMaxColumns = new QSpinBox;
    SpinMaxColumns->setRange(100, 50000);
    CheckBothUpdate = new QCheckBox(QStringLiteral("Both update"));

    auto* comm = new QGroupBox(QStringLiteral("Communication Settings"));
    auto* commForm = new QFormLayout(comm);
    connectLabel_ = new QLabel(QStringLiteral("Connect to"));
    commForm->addRow(connectLabel_, ComboPortNum);
    // Returns the wrapper, not the combo box, so that hiding a row hides its unit as well.
    auto withUnit = [](QWidget* w, const QString& unit) {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(w, 1);
        row->addWidget(new QLabel(unit));
        return box;
    };
    struct Row {
        const char* label;
        QWidget* field;
        bool serial;
    };
    const Row rows[] = {
        {"Baudrate:", withUnit(ComboBaudrate, "bps"), true},
        {"Databits:", withUnit(ComboDatabits, "bit"), true},
        {"Stopbits:", withUnit(ComboStopbits, "bit"), true},
        {"Parity:", ComboParity, true},
        {"Flow Control:", ComboFlowControl, true},
        {"Host:", ComboHost, false},
        {"Port:", ComboPort, false},
    };
    // The label and the field both go into the list, because ComboPortNumChange hides the widgets
    // one by one and a caption left out would stay visible.
    for (const Row& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.label));
        commForm->addRow(label, r.field);
        (r.serial ? serialFields_ : telnetFields_) << label << r.field;
    }
    auto* term = new QGroupBox(QStringLiteral("Terminal Settings"));
    auto* termForm = new QFormLayout(term);
    termForm->addRow(QStringLiteral("Line Break:"), ComboLineBreak);
    termForm->addRow(QStringLiteral("Text Color:"), ButtonTextColor);
    termForm->addRow(QStringLiteral("Back Color:"), ButtonBackColor);
    termForm->addRow(QStringLiteral("Font Size:"), ComboFontSize);
    auto* sizeRow = new QWidget;
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->addWidget(SpinColumns);
    sizeLayout->addWidget(SpinRows);
    termForm->addRow(QStringLiteral("Window Size (Col/Row):"), sizeRow);
    auto* trans = new QGroupBox(QStringLiteral("Transfer Setting"));
    auto* transForm = new QFormLayout(trans);
    transForm->addRow(QStringLiteral("Protocol"), ComboProtocol);
    auto* hex = new QGroupBox(QStringLiteral("Hex dump"));
    auto* hexForm = new QFormLayout(hex);
    hexForm->addRow(QStringLiteral("Max columns"), SpinMaxColumns);
    hexForm->addRow(CheckBothUpdate);

    auto* buttons = new QDialogButtonBox;
    ok_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&CANCEL"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    // Accepting depends on Button1Click: when it returns false, the dialog closes as rejected even
    // though OK was pressed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Button1Click())
            accept();
        else
            reject();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(comm);
    left->addWidget(trans);
    auto* right = new QVBoxLayout;
    right->addWidget(term);
    right->addWidget(hex);
    Extras = BuildExtrasGroup();
    right->addWidget(Extras.Box);
    top->addLayout(left);
    top->addLayout(right);
    layout->addLayout(top);
    layout->addWidget(buttons);

    // FillPortCombo blocks this signal while it refills the list, so ComboUpdate calls the slot
    // itself.
    connect(ComboPortNum, &QComboBox::currentIndexChanged, this, &TForm2::ComboPortNumChange);
    connect(ComboDatabits, &QComboBox::currentIndexChanged, this, [this] { MarkLineChoices(true); });
    connect(ButtonTextColor, &QPushButton::clicked, this, [this] { pickColor(ButtonTextColor, textColor_); });
    connect(ButtonBackColor, &QPushButton::clicked, this, [this] { pickColor(ButtonBackColor, backColor_); });
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Enter accepts at once: the focus left on a colour button would open its picker instead.
    ok_->setFocus();
}

// Changes only the dialog's copy of the colour and its swatch; form_.Prop is written when OK is
// pressed.
void TForm2::pickColor(QPushButton* button, uint32_t& color)
{
    // A cancelled picker returns an invalid colour, which leaves both the stored value and the
    // swatch as they were.
    QColor c = QColorDialog::getColor(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF), this);
    if (!c.isValid())
        return;
    // Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023, or 0x0080FF.
    color = static_cast<uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
    PaintColorButton(button, color);
}

void TForm2::ComboUpdate()
{
    form_.ComboUpdate();
    const TProp& prop = form_.Prop;
    // A spin box clamps what it is given: a screen of 50 columns shows as 60, and OK then applies
    // 60.
    SpinRows->setValue(form_.Screen().Rows());
    SpinColumns->setValue(form_.Screen().Columns());
    SpinMaxColumns->setValue(prop.MaxColCount);
    CheckBothUpdate->setChecked(prop.BothUpdate);
    ShowExtras(Extras, form_.Extras);
    // While the port choice is closed, the port row and the telnet fields are greyed; the serial
    // fields stay editable.
    const bool idle = form_.PortChoiceOpen();
    for (QWidget* w : QList<QWidget*>{ComboPortNum, connectLabel_} + telnetFields_)
        w->setEnabled(idle);

    FillPortCombo(*ComboPortNum, form_.PortList(), PortRowName(prop));

    ComboBaudrate->setCurrentText(QString::number(prop.Baudrate));
    // A stored value outside the list selects nothing (-1), and Choices later turns that into
    // entry 0. Data bits must be set before stop bits: their change signal runs
    // MarkLineChoices(true), which may reset the stop bits, and the next line then restores the
    // stored choice.
    ComboDatabits->setCurrentIndex(prop.Databits < 5 ? prop.Databits : -1);
    ComboStopbits->setCurrentIndex(prop.Stopbits < 3 ? prop.Stopbits : -1);
    ComboParity->setCurrentIndex(prop.Parity < 5 ? prop.Parity : -1);
    ComboFlowControl->setCurrentIndex(prop.FlowControl >= 0 && prop.FlowControl < 3 ? prop.FlowControl : -1);
    ComboLineBreak->setCurrentIndex(prop.LineBreak < 3 ? prop.LineBreak : -1);
    ComboProtocol->setCurrentIndex(prop.Protocol < 7 ? prop.Protocol : -1);
    // This box is not editable, so the text only selects a matching entry from 7 to 20; without a
    // match the selection stays as it was.
    ComboFontSize->setCurrentText(FontSizeEntry(prop.FontSize));
    textColor_ = prop.TextColor;
    backColor_ = prop.BackColor;
    PaintColorButton(ButtonTextColor, textColor_);
    PaintColorButton(ButtonBackColor, backColor_);
    ComboHost->clear();
    ComboHost->addItems(prop.TelnetHL);
    // Adding items to an empty box selects the first one, so the stored host has to be set after
    // them. The port below follows the same order.
    ComboHost->setCurrentText(prop.TelnetHP);
    ComboPort->clear();
    ComboPort->addItems(prop.TelnetPL);
    ComboPort->setCurrentText(prop.TelnetPP);
    ComboPortNumChange();
    // With false, entries are only greyed; the stop bits just loaded are kept even if this system
    // rules them out.
    MarkLineChoices(false);
    // Placed once its fields are shown or hidden, since they decide its size.
    if (QWidget* owner = parentWidget()) {
        adjustSize();
        CentreAndKeepInside(*owner, *this, 10);
    }
}

void TForm2::MarkLineChoices(bool dataBitsChanged)
{
    auto mark = [](QComboBox* box, int row, const QString& problem) {
        auto* model = static_cast<QStandardItemModel*>(box->model());
        QStandardItem* item = model->item(row);
        item->setEnabled(problem.isEmpty());
        item->setToolTip(problem);
    };
    // Data bits are judged together with stop-bits row 0, the same entry the fallback below
    // selects.
    for (int row = 0; row < ComboDatabits->count(); ++row)
        mark(ComboDatabits, row, LineChoiceProblem(row, 0));
    // The stop bits are judged against data bits this system has.
    const int databits = ComboDatabits->currentIndex();
    const bool dataBitsOk = databits >= 0 && LineChoiceProblem(databits, 0).isEmpty();
    // With no usable data bits there is nothing to judge against, so the empty text enables each
    // stop-bits entry.
    for (int row = 0; row < ComboStopbits->count(); ++row)
        mark(ComboStopbits, row, dataBitsOk ? LineChoiceProblem(databits, row) : QString());
    const int stopbits = ComboStopbits->currentIndex();
    if (dataBitsChanged && dataBitsOk && stopbits >= 0 && !LineChoiceProblem(databits, stopbits).isEmpty())
        ComboStopbits->setCurrentIndex(0);
}

// Shows either the serial or the telnet fields, matching the row's text exactly. With no row
// selected the text is empty and the serial fields show.
void TForm2::ComboPortNumChange()
{
    const bool telnet = ComboPortNum->currentText() == QLatin1String("TELNET");
    for (QWidget* w : serialFields_)
        w->setVisible(!telnet);
    for (QWidget* w : telnetFields_)
        w->setVisible(telnet);
}

// Reads the fields without changing anything. A list with no selection reports index -1, which
// becomes 0, so the indexes handed on are not negative.
TPropertyChoices TForm2::Choices() const
{
    TPropertyChoices c;
    c.Row = ComboPortNum->currentIndex() >= 0 ? ComboPortNum->currentText() : QString();
    c.Baudrate = ComboBaudrate->currentText();
    c.Databits = std::max(0, ComboDatabits->currentIndex());
    c.Stopbits = std::max(0, ComboStopbits->currentIndex());
    c.Parity = std::max(0, ComboParity->currentIndex());
    c.FlowControl = std::max(0, ComboFlowControl->currentIndex());
    c.LineBreak = std::max(0, ComboLineBreak->currentIndex());
    c.Protocol = std::max(0, ComboProtocol->currentIndex());
    c.FontSize = ComboFontSize->currentText();
    c.TextColor = textColor_;
    c.BackColor = backColor_;
    c.Host = ComboHost->currentText().trimmed();
    c.Port = ComboPort->currentText().trimmed();
    c.BothUpdate = CheckBothUpdate->isChecked();
    c.MaxColCount = SpinMaxColumns->value();
    return c;
}

bool TForm2::Button1Click()
{
    // Prop is updated by this call, so the rate named in the message below is the one Prop holds
    // afterwards, beside the text the user typed.
    TPropertyResult result = WritePropertyChoices(Choices(), form_.Prop);
    if (result.BadBaudrate) {
        QApplication::beep();
        // The rest of the dialog still applies; the beep alone may not be heard.
        form_.SetMessage(BadBaudrateText(ComboBaudrate->currentText(), form_.Prop.Baudrate), TMessageIcon::Failure);
    }
    TMJWcrt& screen = form_.Screen();
    screen.SetColumns(SpinColumns->value());
    screen.SetRows(SpinRows->value());
    // The extras are taken over only when the choices were accepted. TakeExtras comes first
    // because the history size is then read from form_.Extras.
    if (result.Ok) {
        TakeExtras(Extras, form_.Extras);
        // The screen's clearing after OK leaves the history; only its size changes here.
        screen.SetHistoryRows(form_.Extras.HistoryRows);
    }
    return result.Ok;
}

} // namespace brisel
