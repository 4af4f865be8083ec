#pragma once
// The find bar under the screen (a dock, so the window refits around it as around its bars): text, previous and next, the case option and the match count.
// Typing searches at once; while it is open, new output is searched again now and then.
#include <QDockWidget>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace brisel {

class TMJWcrt;

class TFindBar : public QDockWidget {
    Q_OBJECT
public:
    explicit TFindBar(TMJWcrt& screen, QWidget* parent = nullptr);

    // Shows the bar with its text selected, ready for typing.
    void Open();
    // Hides it, drops the highlights and gives the screen the focus.
    void Close();

    QLineEdit* Text() const { return text_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QToolButton* NextButton() const { return next_; }
    QToolButton* PreviousButton() const { return previous_; }
    QLabel* Count() const { return count_; }

    // The count's texts: none found, and "%1 of %2" (the current match, how many).
    struct Texts {
        QString noMatch = QStringLiteral("No match");
        QString count = QStringLiteral("%1 of %2");
    };
    void SetTexts(Texts texts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search();
    void ShowCount();

    TMJWcrt& screen_;
    QLineEdit* text_;
    QCheckBox* matchCase_;
    QToolButton* previous_;
    QToolButton* next_;
    QLabel* count_;
    QTimer* refresh_;
    Texts texts_;
    uint64_t searchedVersion_ = 0;
};

} // namespace brisel
