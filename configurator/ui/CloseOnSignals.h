#pragma once
// SIGTERM, SIGINT and SIGHUP close the main window, the one shutdown road, also while a modal
// box runs its own event loop.
#include <QObject>

#include <csignal>

class QSocketNotifier;
class QWidget;

namespace tarvik {

class TCloseOnSignals : public QObject {
    Q_OBJECT
public:
    explicit TCloseOnSignals(QWidget& window);
    ~TCloseOnSignals() override; // the signals get their former handlers back

private:
    void closeAll();
    void rejectOpenBoxes();

    QWidget& window_;
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction former_[3] = {};
    bool installed_ = false;
};

} // namespace tarvik
