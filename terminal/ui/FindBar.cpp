/*
 * Connects a row of search controls to the screen's own search: the screen finds and highlights
 * the matches, the bar passes on the text and shows the count. A changed text or case option
 * starts a new search, while the buttons step through the matches already found. A timer, running
 * only between Open and Close, searches again when the screen's content version differs from the
 * one last searched. Each of these paths ends in ShowCount, so the count follows the screen.
 */
#include "FindBar.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QHBoxLayout>

#include "lang/Language.h"
#include "screen-widget/TMJWcrt.h"

namespace brisel {

TFindBar::TFindBar(TMJWcrt& screen, QWidget* parent)
    : QDockWidget(parent)
    , screen_(screen)
    , text_(new QLineEdit)
    , matchCase_(new QCheckBox(QStringLiteral("Match case")))
    , previous_(new QToolButton)
    , next_(new QToolButton)
    , count_(new QLabel)
    , refresh_(new QTimer(this))
{
    setObjectName("FindBar");
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setTitleBarWidget(new QWidget); // no title: a bar, not a tool window
    text_->setObjectName("FindText");
    text_->setPlaceholderText(QStringLiteral("Find"));
    text_->setClearButtonEnabled(true);
    // Brings Enter and Esc typed in the field to eventFilter before the line edit handles them.
    text_->installEventFilter(this);
    matchCase_->setObjectName("FindMatchCase");
    // Like the buttons, the box never takes the focus, so the user can click it and go on typing.
    matchCase_->setFocusPolicy(Qt::NoFocus);
    count_->setObjectName("FindCount");
    count_->setMinimumWidth(80);
    auto button = [this](QToolButton* b, const char* name, QStyle::StandardPixmap icon, const QString& hint) {
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
    };
    button(previous_, "FindPrevious", QStyle::SP_ArrowUp, QStringLiteral("Previous match (Shift+Enter)"));
    button(next_, "FindNext", QStyle::SP_ArrowDown, QStringLiteral("Next match (Enter)"));
    auto* close = new QToolButton;
    button(close, "FindClose", QStyle::SP_TitleBarCloseButton, QStringLiteral("Close (Esc)"));

    auto* bar = new QWidget;
    // The layout gives the widgets added below to bar, and setWidget gives bar to the dock, which
    // then deletes them all.
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("Find:"));
    label->setObjectName("FindLabel");
    row->addWidget(label);
    row->addWidget(text_, 1);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(matchCase_);
    row->addWidget(count_);
    row->addWidget(close);
    setWidget(bar);

    connect(text_, &QLineEdit::textChanged, this, &TFindBar::Search);
    connect(matchCase_, &QCheckBox::toggled, this, &TFindBar::Search);
    connect(next_, &QToolButton::clicked, this, [this] {
        screen_.FindNext();
        ShowCount();
    });
    connect(previous_, &QToolButton::clicked, this, [this] {
        screen_.FindPrevious();
        ShowCount();
    });
    connect(close, &QToolButton::clicked, this, &TFindBar::Close);
    // Output keeps arriving while the bar is open: its matches are found a few times a second,
    // never once per write, and the view stays where the user has it.
    refresh_->setInterval(300);
    connect(refresh_, &QTimer::timeout, this, [this] {
        // Unchanged content costs only this comparison, and an empty text has nothing to look for.
        if (screen_.ContentVersion() == searchedVersion_ || text_->text().isEmpty())
            return;
        searchedVersion_ = screen_.ContentVersion();
        screen_.RefreshFind();
        ShowCount();
    });
    hide();
}

void TFindBar::Open()
{
    show();
    refresh_->start();
    text_->setFocus(Qt::ShortcutFocusReason);
    text_->selectAll();
    // Close has dropped the highlights while the text stayed in the field, so the search has to be
    // made again.
    if (!text_->text().isEmpty())
        Search();
}

void TFindBar::Close()
{
    // Stopped first, as a later tick would search again and bring back the highlights that
    // ClearFind removes.
    refresh_->stop();
    hide();
    screen_.ClearFind();
    screen_.setFocus(Qt::OtherFocusReason);
}

void TFindBar::Search()
{
    // Notes which content this search covers, so that the next tick does not repeat it without new
    // output.
    searchedVersion_ = screen_.ContentVersion();
    screen_.FindText(text_->text(), matchCase_->isChecked());
    ShowCount();
}

void TFindBar::ShowCount()
{
    const auto total = static_cast<int>(screen_.Finder().Matches().size());
    if (text_->text().isEmpty())
        count_->clear();
    else if (total == 0)
        count_->setText(texts_.noMatch);
    else
        count_->setText(FillIn(texts_.count, {QString::number(screen_.Finder().Current() + 1), QString::number(total)}));
    // An unfound text shows in red where the user types it.
    text_->setStyleSheet(total == 0 && !text_->text().isEmpty() ? QStringLiteral("color: #c00000;") : QString());
}

void TFindBar::SetTexts(Texts texts)
{
    texts_ = std::move(texts);
    // Rewrites a count that is already showing, so that it changes to the new texts at once.
    ShowCount();
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter clicks the button instead of searching itself, so key and mouse take the same
        // path. Returning true here and for Esc keeps the key from going any further.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            (key->modifiers() & Qt::ShiftModifier ? previous_ : next_)->click();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

} // namespace brisel
