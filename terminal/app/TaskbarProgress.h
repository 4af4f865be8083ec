#pragma once
// The progress shown on the program's taskbar button or dock icon, where the desktop offers one.
// On Linux desktops that is the launcher-entry signal that KDE Plasma, Dash to Dock, Plank and
// others follow; without a session bus nothing is shown and nothing fails.
#include <QString>
#include <memory>

namespace brisel {

class ITaskbarProgress {
public:
    virtual ~ITaskbarProgress() = default;
    // Shows the progress, 0..100.
    virtual void SetProgress(int percent) = 0;
    // Hides it.
    virtual void Clear() = 0;
};

// The launcher entry of `desktopFile` (the .desktop file's name) on the session bus, or an entry
// that does nothing when there is no bus.
std::unique_ptr<ITaskbarProgress> MakeTaskbarProgress(const QString& desktopFile = QStringLiteral("brisel.desktop"));

inline constexpr const char* kLauncherEntryInterface = "com.canonical.Unity.LauncherEntry";

} // namespace brisel
