#include "CloseOnSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <sys/socket.h>
#include <unistd.h>

namespace tarvik {

namespace {
constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}
} // namespace

TCloseOnSignals::TCloseOnSignals(QWidget& window)
    : window_(window)
{
    if (gSignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int k = 0; k < 3; ++k)
        sigaction(kSignals[k], &action, &former_[k]);
    installed_ = true;
    notifier_ = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[0], &c, 1);
        closeAll();
    });
}

TCloseOnSignals::~TCloseOnSignals()
{
    if (!installed_)
        return;
    for (int k = 0; k < 3; ++k)
        sigaction(kSignals[k], &former_[k], nullptr);
    delete notifier_;
    for (int& fd : gSignalPipe) {
        ::close(fd);
        fd = -1;
    }
}

void TCloseOnSignals::closeAll()
{
    rejectOpenBoxes();
    // A box the close itself opens (settings that cannot be written) would hold the process just
    // the same: while the window closes, every box is answered as soon as it shows.
    auto* sweep = new QTimer(this);
    connect(sweep, &QTimer::timeout, this, [this] { rejectOpenBoxes(); });
    sweep->start(10);
    window_.close();
}

void TCloseOnSignals::rejectOpenBoxes()
{
    // An open box would keep its loop, and with it the process, running after the window closed;
    // it ends as if no button had been pressed.
    QWidget* previous = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == &window_ || modal == previous)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        previous = modal;
    }
}

} // namespace tarvik
