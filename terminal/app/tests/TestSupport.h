#pragma once
// The terminal's test fixture: private settings, ports and runtime folders, a desktop that
// records what the logic asks of it, the real screen widget offscreen, and the simulated board.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "testing/WaitUntil.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/Form1.h"
#include "pty/SimProcess.h"
#include "screen-widget/TMJWcrt.h"
#include "testing/QtEnvironment.h"

namespace brisel::test {

// Every test file of a binary includes this header; an inline variable registers the one
// application once.
[[maybe_unused]] inline testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_app_test"));

struct TTestDesktop : TDesktop {
    std::vector<TSound> beeps;
    std::vector<QString> messages;
    QString saveAnswer;
    std::vector<QString> started;
    void Beep(TSound sound) override { beeps.push_back(sound); }
    void ShowMessage(const QString& text, const QString& caption, TSound kind) override
    {
        beeps.push_back(kind);
        messages.push_back(caption + ": " + text);
    }
    QString AskSaveFile(const QString&, const QString&) override { return saveAnswer; }
    bool StartProgram(const QString& program) override
    {
        started.push_back(program);
        return true;
    }
};

using virelo::WaitUntil;

// Lets the event loop run for a while (for "nothing happens" checks).
inline void Spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath("config");
        QDir(home.path()).mkpath("ports");
        QDir(home.path()).mkpath("run");
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        qputenv("VIRELO_PORTS_DIR", home.filePath("ports").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", home.filePath("run").toLocal8Bit());
    }
    void TearDown() override
    {
        form.reset();
        screen.reset();
    }
    // The window's logic, as the program makes it.
    TForm1& Make()
    {
        screen = std::make_unique<TMJWcrt>();
        form = std::make_unique<TForm1>(*screen, desktop);
        return *form;
    }
    TForm1& Start(const QStringList& arguments = {})
    {
        Make().FormShow(arguments);
        return *form;
    }
    QString IniPath() const { return home.filePath("config/Virelo/Quessa/BRISEL.INI"); }
    QString IniText() const
    {
        QFile f(IniPath());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    void WriteIni(const QString& text)
    {
        QDir().mkpath(home.filePath("config/Virelo/Quessa"));
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // Starts board-sim; returns its COM number.
    int StartBoard(virelo::sim::SimProcess& board, std::vector<std::string> args = {})
    {
        EXPECT_TRUE(board.start(BOARD_SIM_PATH, std::move(args)));
        std::string first = board.line();
        EXPECT_EQ(first.rfind("COM", 0), 0u) << first;
        EXPECT_TRUE(board.ready());
        return std::stoi(first.substr(3));
    }
    // The screen's text, rows joined by newlines, trailing blanks removed.
    QString ScreenText() const
    {
        QString text;
        for (int r = 1; r <= screen->Rows(); ++r)
            text += QString::fromLatin1(screen->Screen().RowBytes(r, screen->Columns())).trimmed() + "\n";
        return text;
    }
    void Type(const QString& text)
    {
        for (QChar c : text)
            form->MJWcrt1KeyPress(QString(c));
    }

    QTemporaryDir home;
    TTestDesktop desktop;
    std::unique_ptr<TMJWcrt> screen;
    std::unique_ptr<TForm1> form;
};

} // namespace brisel::test
