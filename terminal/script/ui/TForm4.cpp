/*
 * Shows the state of a reset wait and passes the user's cancel back to it. The form registers
 * itself as the view of the logic when built and withdraws when destroyed, so the logic must
 * outlive it. Both CANCEL and the title bar's close button end in the logic's Close, which then
 * drives the form through the view calls.
 */
#include "TForm4.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace brisel {

TForm4::TForm4(TResetWait& logic, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
    , Label1(new QLabel(QStringLiteral("Timeout:"), this))
    , ProgressBar1(new QProgressBar(this))
    , ButtonCancel(new QPushButton(QStringLiteral("&CANCEL"), this))
    , logic_(logic)
    , mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Please reset the target..."));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(ButtonCancel, 0, Qt::AlignHCenter);
    setMinimumWidth(300);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { logic_.Close(); });
    // Done last, so the labels and buttons exist before the logic can call the view.
    logic_.SetView(this);
}

TForm4::~TForm4() { logic_.SetView(nullptr); }

void TForm4::ShowWindow()
{
    // The size must be settled first, as the centring and the margins below depend on it.
    adjustSize();
    QRect frame(QPoint(), size());
    QRect anchor = mainWindow_ ? mainWindow_->frameGeometry() : QRect();
    QScreen* screen = mainWindow_ && mainWindow_->screen() ? mainWindow_->screen() : QGuiApplication::primaryScreen();
    QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
    frame.moveCenter(anchor.isValid() ? anchor.center() : desktop.center());
    // Kept inside the screens with a 10-pixel margin.
    QRect inner = desktop.adjusted(10, 10, -10, -10);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a window too wide for the desktop then sits at the left margin. On a desktop 1920
    // wide, a window of 300 may start between 10 and 1609.
    int x = std::clamp(frame.left(), inner.left(), std::max(inner.left(), inner.right() - frame.width()));
    int y = std::clamp(frame.top(), inner.top(), std::max(inner.top(), inner.bottom() - frame.height()));
    move(x, y);
    show();
}

void TForm4::SetProgress(int maximum, int position)
{
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // The position is clamped because QProgressBar ignores values outside its range.
    ProgressBar1->setRange(0, std::max(maximum, 1));
    ProgressBar1->setValue(std::clamp(position, 0, std::max(maximum, 1)));
}

void TForm4::SetMainWindowEnabled(bool enabled)
{
    if (mainWindow_)
        mainWindow_->setEnabled(enabled);
}

void TForm4::BringToFront()
{
    raise();
    activateWindow();
}

void TForm4::closeEvent(QCloseEvent* event)
{
    // The window's own close button counts as CANCEL.
    if (logic_.Visible())
        logic_.Close();
    event->accept();
}

} // namespace brisel
