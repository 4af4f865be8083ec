#pragma once
// A lamp of the Monitor toolbar: one modem line, lit while it is high, dark while low, hollow
// while the line is unknown (port closed, or a port that reports no modem lines).
#include <QWidget>

namespace brisel {

class TLineLamp : public QWidget {
    Q_OBJECT
public:
    enum class State { Unknown,
                       Low,
                       High };
    explicit TLineLamp(const QString& line, QWidget* parent = nullptr);
    void SetState(State state);
    State CurrentState() const { return state_; }
    // The hint of each state, "%1" standing for the line's name.
    struct Texts {
        QString high = QStringLiteral("%1 high");
        QString low = QStringLiteral("%1 low");
        QString unknown = QStringLiteral("%1: not known (port closed, or it reports no modem lines)");
    };
    void SetTexts(Texts texts);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString line_;
    State state_ = State::Unknown;
    Texts texts_;
};

} // namespace brisel
