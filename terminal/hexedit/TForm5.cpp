/*
 * Runs a tool window in which one editor serves ten tabs, with the text of each tab held in
 * texts_. Edits flow from the editor through HexEdChange into the shown tab's text, and a tab
 * change loads the other way under the switching_ flag. Sending takes the editor's parsed bytes,
 * not texts_, and passes them to the hooks, which the owner has to set before anything can be
 * sent. The label under the editor shows the byte count, the first problem or the reason a file
 * was refused.
 */
#include "hexedit/TForm5.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include "hexedit/THexEdit.h"

namespace brisel {

TForm5::TForm5(QWidget* mainWindow)
    : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("HEX Editor"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    TC1_ = new QTabBar(this);
    TC1_->setObjectName(QStringLiteral("TC1"));
    TC1_->setExpanding(false);
    TC1_->setUsesScrollButtons(false);
    TC1_->setDocumentMode(true);
    for (int i = 1; i <= kTabCount; ++i)
        TC1_->addTab(QString::number(i));

    HexEd_ = new THexEdit(this);
    HexEd_->setObjectName(QStringLiteral("HexEd"));
    TBItem1_ = new QAction(QStringLiteral("Clear this tab"), this);
    TBItem1_->setObjectName(QStringLiteral("TBItem1"));
    TBItem2_ = new QAction(QStringLiteral("Clear all tabs"), this);
    TBItem2_->setObjectName(QStringLiteral("TBItem2"));
    HexEd_->SetTabActions({TBItem1_, TBItem2_});

    ByteCount_ = new QLabel(this);
    ByteCount_->setObjectName(QStringLiteral("ByteCount"));
    Button1_ = new QPushButton(QStringLiteral("&SEND"), this);
    Button1_->setObjectName(QStringLiteral("Button1"));
    Button1_->setDefault(true);
    Button1_->setAutoDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ByteCount_, 1);
    bottom->addWidget(Button1_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(TC1_);
    layout->addWidget(HexEd_, 1);
    layout->addLayout(bottom);
    resize(520, 260);

    connect(HexEd_, &QPlainTextEdit::textChanged, this, &TForm5::HexEdChange);
    // The reason stays in the label until the next showStatus, which an edit or a tab change
    // brings.
    connect(HexEd_, &THexEdit::FileRefused, this, [this](const QString& reason) {
        beep();
        ByteCount_->setText(reason);
    });
    // Connected after the tabs were added, so the first tab becoming current does not reach
    // TC1Change. shownTab_ already starts at 0 to match.
    connect(TC1_, &QTabBar::currentChanged, this, &TForm5::TC1Change);
    connect(TBItem1_, &QAction::triggered, this, &TForm5::TBItem1Click);
    connect(TBItem2_, &QAction::triggered, this, &TForm5::TBItem2Click);
    connect(Button1_, &QPushButton::clicked, this, &TForm5::Button1Click);
    auto* sendKey = new QAction(this);
    sendKey->setShortcuts({QKeySequence(kSendShortcut), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    sendKey->setShortcutContext(Qt::WindowShortcut);
    addAction(sendKey);
    connect(sendKey, &QAction::triggered, Button1_, &QPushButton::click);
    showStatus();
}

TForm5::~TForm5() = default;

int TForm5::CurrentTab() const { return shownTab_; }

QByteArray TForm5::TabBytes(int tab) const
{
    if (tab < 0 || tab >= kTabCount)
        return {};
    // Groups without problems still count here: "01 0g 02" gives the bytes 01 02, although
    // Button1Click would refuse to send that text.
    return ParseHexText(texts_[size_t(tab)]).bytes;
}

const QString& TForm5::TabText(int tab) const
{
    // The result is a reference, so an index out of range needs an empty string that outlives the
    // call.
    static const QString none;
    return tab >= 0 && tab < kTabCount ? texts_[size_t(tab)] : none;
}

void TForm5::HexEdChange()
{
    // The tab's buffer follows every edit at once, so a tab change right after typing keeps it.
    if (!switching_)
        texts_[size_t(shownTab_)] = HexEd_->toPlainText();
    showStatus();
}

void TForm5::TC1Change(int tab)
{
    if (tab < 0 || tab >= kTabCount)
        return;
    // Loading the text raises textChanged and so HexEdChange. With switching_ set, that handler
    // leaves texts_ alone, including the very string that SetText is reading by reference.
    shownTab_ = tab;
    switching_ = true;
    HexEd_->SetText(texts_[size_t(tab)]);
    switching_ = false;
    showStatus();
}

void TForm5::TBItem1Click()
{
    // An edit of its own, so undo can bring the bytes back.
    QTextCursor cursor(HexEd_->document());
    // switching_ stays false, so the removal reaches HexEdChange like typing does and empties the
    // tab's entry in texts_ too.
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

void TForm5::TBItem2Click()
{
    // The editor shows just one of these texts, so it has to be emptied separately. SetText starts
    // a new undo history, so unlike clearing one tab this cannot be undone.
    for (QString& text : texts_)
        text.clear();
    switching_ = true;
    HexEd_->SetText({});
    switching_ = false;
    showStatus();
}

void TForm5::Button1Click()
{
    // An unset portOpen hook counts as a closed port.
    if (!hooks_.portOpen || !hooks_.portOpen()) {
        beep();
        return;
    }
    const THexParse& parse = HexEd_->Parse();
    if (!parse.Ok()) {
        // Only what the editor shows as bytes may leave; point at the first problem.
        beep();
        QTextCursor cursor = HexEd_->textCursor();
        // Issue positions are offsets into the plain text, where a line break takes one character
        // as in the document, so they serve as cursor positions unchanged.
        cursor.setPosition(int(parse.issues.first().start));
        HexEd_->setTextCursor(cursor);
        HexEd_->setFocus();
        ByteCount_->setText(QStringLiteral("Not sent: ") + DescribeHexParse(parse, HexEd_->toPlainText()));
        return;
    }
    // Empty text, or text of nothing but separators, has no problems and no bytes; it ends here
    // without a beep.
    if (parse.bytes.isEmpty())
        return;
    // In binary mode the bytes are shown in the hex view before they are written to the port.
    if (hooks_.binaryMode && hooks_.binaryMode() && hooks_.putStr)
        hooks_.putStr(parse.bytes);
    if (hooks_.write)
        hooks_.write(parse.bytes);
    emit Sent(parse.bytes);
}

void TForm5::showStatus()
{
    const THexParse& parse = HexEd_->Parse();
    ByteCount_->setText(DescribeHexParse(parse, HexEd_->toPlainText()));
    QPalette palette = ByteCount_->palette();
    // The normal colour comes from the form's palette, because the label's own palette may still
    // hold the problem colour from the last call.
    palette.setColor(QPalette::WindowText, parse.Ok() ? QWidget::palette().color(QPalette::WindowText) : THexEdit::kProblemColor);
    ByteCount_->setPalette(palette);
}

void TForm5::beep()
{
    if (hooks_.errorBeep)
        hooks_.errorBeep();
}

void TForm5::FormShow()
{
    QRect frame = frameGeometry();
    if (QWidget* owner = parentWidget())
        frame.moveCenter(owner->frameGeometry().center());
    // screenAt finds nothing when the centre lies outside all screens, hence the fallback to the
    // primary one.
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // virtualGeometry spans the whole virtual desktop, so the window may lie across two
        // screens. On a single 1920 pixel wide screen at 0 the area runs from 10 to 1909, and a
        // frame ending at 2000 moves left by 91.
        const QRect area = screen->virtualGeometry().adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
        if (frame.right() > area.right())
            frame.moveRight(area.right());
        if (frame.bottom() > area.bottom())
            frame.moveBottom(area.bottom());
        // Left and top are corrected last, so a window larger than the area keeps its top left
        // corner, with the title bar, in view.
        if (frame.left() < area.left())
            frame.moveLeft(area.left());
        if (frame.top() < area.top())
            frame.moveTop(area.top());
    }
    move(frame.topLeft());
    HexEd_->setFocus();
}

void TForm5::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; the window then stays where the user put it.
    if (!event->spontaneous())
        FormShow();
    emit VisibilityChanged(true);
}

void TForm5::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    emit VisibilityChanged(false);
}

} // namespace brisel
