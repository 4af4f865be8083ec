#pragma once
// The reset-wait window: "Please reset the target...", the time left, a progress bar and
// CANCEL. It only shows what TResetWait decides.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "script/ResetWait.h"

namespace brisel {

class TForm4 : public QWidget, public TResetWaitView {
    Q_OBJECT

public:
    // `mainWindow` is centred on and disabled while the window is up; it may be null.
    TForm4(TResetWait& logic, QWidget* mainWindow);
    ~TForm4() override;

    void ShowWindow() override;
    void HideWindow() override { hide(); }
    void SetLabel(const QString& text) override { Label1->setText(text); }
    void SetProgress(int maximum, int position) override;
    void SetMainWindowEnabled(bool enabled) override;
    void BringToFront() override;

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* ButtonCancel;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TResetWait& logic_;
    QWidget* mainWindow_;
};

} // namespace brisel
