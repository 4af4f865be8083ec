#pragma once
// A window test's private settings, ports and runtime folders, and the main window shown on them.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "ui/MainWindow.h"

namespace brisel::test {

class UiHome {
public:
    UiHome()
    {
        for (const char* d : {"config", "ports", "run"})
            QDir(home.path()).mkpath(d);
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        qputenv("VIRELO_PORTS_DIR", home.filePath("ports").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", home.filePath("run").toLocal8Bit());
    }
    QString FilePath(const QString& name) const { return home.filePath(name); }

private:
    QTemporaryDir home;
};

// A new main window in `window`, started with `args` and shown.
inline TMainWindow& ShowMainWindow(std::unique_ptr<TMainWindow>& window, const QStringList& args = {})
{
    window = std::make_unique<TMainWindow>();
    window->FormShow(args);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
}

} // namespace brisel::test
