// Transfers from the window's toolbar against the simulated board's boot loader, the file dialog
// answered as a user would: a raw upload after a slow choice, a file too large for the raw
// format, and transfers that end by Cancel or by a pulled adapter.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include "app/Form1Transfer.h"
#include "ui/MainWindow.h"
#include "app/SerialComm.h"
#include "UiTestSupport.h"
#include "testing/WaitUntil.h"

namespace brisel::test {
namespace {

using virelo::WaitUntil;
using virelo::sim::SimProcess;

// Runs uploads against the simulated board's boot loader and checks the outcome in three places:
// the board's answer on the terminal screen, the window's message field and the progress bar.
// OpenAtBootPrompt brings a window to the BOOT> prompt; a test then types a load command and calls
// Transmit. Transmit answers the modal file dialog from a polling timer and returns after the
// dialog has closed, while an accepted transfer goes on through the event loop. `home` is declared
// before `window` and so outlives it.
class TransferFailure : public ::testing::Test {
protected:
    // Brisel on the board's boot prompt, with the transfer protocol of the settings file.
    TMainWindow& OpenAtBootPrompt(SimProcess& board, int protocol)
    {
        com = StartBoard(board);
        QDir().mkpath(home.FilePath("config/Virelo/Quessa"));
        QFile ini(home.FilePath("config/Virelo/Quessa/BRISEL.INI"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[DEFAULT]\nTERM-PROTOCOL=%1\n").arg(protocol).toUtf8());
        // Closed here so the settings are on disk before the window is built; the destructor would
        // run too late, at the end of the method.
        ini.close();
        window = std::make_unique<TMainWindow>();
        window->FormShow({"-C" + com, "-B115200"});
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        TMJWcrt& screen = window->Screen();
        screen.setFocus();
        QTest::keyClick(&screen, Qt::Key_Return); // opens the port
        EXPECT_TRUE(window->Form().Comm1().Connected());
        // ScreenText trims each row and ends it with a line feed, so "\n>" matches a prompt at the
        // start of a row below the first.
        EXPECT_TRUE(WaitUntil([&] { return ScreenText(screen).contains("\n>"); }));
        EXPECT_EQ(board.control("boot"), "ok");
        QTest::keyClicks(&screen, "*");
        EXPECT_TRUE(WaitUntil([&] { return ScreenText(screen).contains("BOOT>"); })) << ScreenText(screen).toStdString();
        return *window;
    }
    void ClickTool(const char* bar, QAction* action)
    {
        QWidget* button = window->findChild<QToolBar*>(bar)->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << action->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks Transmit and answers its file dialog with `file` after `thinkMs`.
    void Transmit(const QString& file, int thinkMs = 0)
    {
        bool answered = false;
        QTimer poll;
        QElapsedTimer shown;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                shown.invalidate();
                return;
            }
            if (!shown.isValid())
                shown.start();
            // `shown` starts on the first tick that sees the dialog. With `thinkMs` 2500 the ticks
            // return here until 2500 ms have gone by; with 0 that first tick already answers.
            if (shown.elapsed() < thinkMs)
                return;
            EXPECT_EQ(dialog->windowTitle(), "SELECT UPLOAD FILE");
            // Typed into the name field, as a user would.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(file);
            QMetaObject::invokeMethod(dialog, "accept");
            answered = true;
            poll.stop();
        });
        poll.start(20);
        // Blocks while the dialog is open, and the timer's lambda runs inside that wait, so the
        // locals it captures by reference are still alive.
        ClickTool("ToolBarTrans", window->Form().ActionFileTransmit);
        EXPECT_TRUE(answered);
    }
    QString WriteFile(const char* name, qsizetype size)
    {
        QByteArray bytes(size, '\0');
        // bounded(256) gives 0 to 255. The content differs from run to run, so the tests compare
        // byte counts and not data.
        for (char& b : bytes)
            b = static_cast<char>(QRandomGenerator::global()->bounded(256));
        QFile f(home.FilePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QString Message() const { return window->MessageField()->text(); }

    UiHome home;
    QString com;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(TransferFailure, ARawUploadReachesTheBootLoaderAfterASlowChoiceAndAFileTooLargeSaysWhy)
{
    SimProcess board;
    TMainWindow& w = OpenAtBootPrompt(board, 6);
    TMJWcrt& screen = w.Screen();
    QTest::keyClicks(&screen, "load raw\r");
    ASSERT_TRUE(WaitUntil([&] { return ScreenText(screen).contains("load raw"); }));
    // Longer than a second in the file dialog.
    Transmit(WriteFile("small.bin", 1000), 2500);
    EXPECT_EQ(Message(), "1000 byte");
    // Either answer ends the wait, so a rejected upload fails at once with the screen's text
    // instead of after 20 seconds.
    ASSERT_TRUE(WaitUntil([&] { return ScreenText(screen).contains("OK ") || ScreenText(screen).contains("NG "); }, 20000));
    EXPECT_TRUE(ScreenText(screen).contains("OK 1000 ")) << ScreenText(screen).toStdString();
    // The board's OK can appear before the window has finished its own side of the transfer.
    ASSERT_TRUE(WaitUntil([&] { return !w.Form().TransferExecuting; }));
    EXPECT_EQ(w.ProgressBar()->value(), 100);

    // One byte above the 524288 limit, so the smallest size to be refused; no transfer starts and
    // nothing has to be waited for.
    Transmit(WriteFile("big.bin", 524289));
    EXPECT_FALSE(w.Form().TransferExecuting);
    EXPECT_EQ(Message(), "big.bin has 524289 byte, more than the 524288 byte raw data can carry");
    EXPECT_EQ(w.Form().MessageIcon(), TMessageIcon::Failure);
}

TEST_F(TransferFailure, ATransferEndedByCancelOrAPulledAdapterSaysSoAndTheBarResets)
{
    struct Row {
        const char* name;
        bool unplug;
    };
    for (const Row& row : {Row{"cancel", false}, Row{"unplug", true}}) {
        SCOPED_TRACE(row.name);
        SimProcess board;
        TMainWindow& w = OpenAtBootPrompt(board, 5);
        TForm1& f = w.Form();
        QTest::keyClicks(&w.Screen(), "load z\r");
        ASSERT_TRUE(WaitUntil([&] { return ScreenText(w.Screen()).contains("load z"); }));
        Transmit(WriteFile("fw.bin", 8'000'000));
        // The file is large so that the transfer is still running when it is ended. A bar at 2 or
        // more also gives the later check for 0 something to prove.
        ASSERT_TRUE(WaitUntil([&] { return w.ProgressBar()->value() >= 2; })) << Message().toStdString();
        if (row.unplug)
            ASSERT_EQ(board.control("unplug"), "ok");
        else
            ClickTool("ToolBarTrans", f.ActionFileTransCancel);
        ASSERT_TRUE(WaitUntil([&] { return !f.TransferExecuting && !f.Front().AnyActive(); }))
            << Message().toStdString();
        const QString expected = row.unplug ? QStringLiteral("[Device]%1 Force Close").arg(com)
                                            : QStringLiteral("FAIL! (-3) cancelled");
        ASSERT_TRUE(WaitUntil([&] { return Message() == expected; })) << Message().toStdString();
        // Whatever the ended transfer still reports leaves the message alone.
        QTest::qWait(500);
        EXPECT_EQ(Message(), expected);
        EXPECT_EQ(w.ProgressBar()->value(), 0);
        // The window goes before this row's board, which is destroyed at the end of the pass.
        window.reset();
    }
}

} // namespace
} // namespace brisel::test
