#pragma once
// Message boxes and sounds on the desktop.
#include "app/Platform.h"

class QWidget;

namespace tarvik {

class TWidgetPlatform : public TPlatform {
public:
    void SetOwner(QWidget* owner) { owner_ = owner; }
    TMsgResult MessageBox(const QString& text, const QString& title, TMsgKind kind, TMsgButtons buttons) override;
    void Sound(TSound sound) override;
    void BusyCursor(bool on) override;

private:
    QWidget* owner_ = nullptr;
    bool busy_ = false;
};

} // namespace tarvik
