// A port that does not open says why in the status bar's message field, and the properties
// dialog offers no line this system cannot make.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTimer>
#include <QStandardItemModel>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "lang/Language.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"
#include "PtyPort.h"
#include "app/SerialComm.h"
#include "UiTestSupport.h"
#include "testing/WaitUntil.h"

namespace brisel::test {
namespace {

using virelo::WaitUntil;
using virelo::sim::SimProcess;

// Drives the main window through its toolbar buttons and modal dialogs, then reads what a refused
// action leaves behind: the message field, the failure icon, the buttons' state and the stored
// settings. Where a test needs a port or a settings file, both are set up before the window is
// built. Modal dialogs are answered from a timer armed before the click that opens them, because
// that click does not return until the dialog closes. `home` is declared before `window`, so the
// window is destroyed while its folders still exist.
class PortFailure : public ::testing::Test {
protected:
    // The reference stays valid until `window` is reset or replaced. Assigning a second window
    // would build it before the first is destroyed, so the looping tests that call this reset
    // `window` at the end of each pass.
    TMainWindow& Open(const QStringList& args)
    {
        window = std::make_unique<TMainWindow>();
        window->FormShow(args);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    // The Comm toolbar's open button, clicked.
    void ClickConnect()
    {
        auto* bar = window->findChild<QToolBar*>("ToolBarComm");
        QWidget* button = bar->widgetForAction(window->Form().ActionConnect);
        ASSERT_NE(button, nullptr);
        // A disabled button swallows a click without a sign. An ASSERT here leaves just this
        // helper, not the test, which is why callers that need an open port check Connected()
        // themselves.
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Opening with WriteOnly truncates, so each call replaces the whole settings file and a
    // looping test carries no key over from the row before. The text reaches the disk when `f` is
    // destroyed on return.
    void WriteIni(const QString& text)
    {
        QDir().mkpath(home.FilePath("config/Virelo/Quessa"));
        QFile f(home.FilePath("config/Virelo/Quessa/BRISEL.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    UiHome home;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(PortFailure, APortThatDoesNotOpenShowsWhyInTheMessageField)
{
    // `name` also picks the row's setup: the loop compares its first words, so rewording a name
    // means changing the matching starts_with. `reason` is a fragment looked for anywhere in the
    // message.
    struct Row {
        const char* name;
        const char* reason;
    };
    const Row rows[] = {
        {"1.5 stop bits with 8 data bits", "1.5 stop bits exist only with 5 data bits"},
        {"an absent COM number", "COM77: cannot open"},
        {"a COM entry on a regular file", "is not a serial port"},
        {"the port after an unplug", ": No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        SimProcess board;
        QString com = StartBoard(board);
        // The stored numbers are not the literal counts: with 4 and 1 the row expects the refusal
        // for 8 data bits and 1.5 stop bits.
        if (name.starts_with("1.5"))
            WriteIni("[DEFAULT]\nCOM-DATABIT=4\nCOM-STOPBIT=1\n");
        else
            WriteIni("[DEFAULT]\n");
        if (name.starts_with("an absent"))
            com = "COM77";
        if (name.starts_with("a COM entry")) {
            QFile plain(home.FilePath("plain.txt"));
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
            plain.close();
            // UiHome points VIRELO_PORTS_DIR at this folder, so a link named COM5 is a port entry;
            // its target here is an empty regular file, not a terminal device.
            ASSERT_TRUE(QFile::link(plain.fileName(), home.FilePath("ports/COM5")));
            com = "COM5";
        }
        TMainWindow& w = Open({"-C" + com, "-B115200"});
        TForm1& f = w.Form();
        // This row needs a port that worked once. Waiting for the "Force Close" message as well as
        // for the closed state keeps that message from arriving late and overwriting the reason
        // the next click produces.
        if (name.starts_with("the port after")) {
            ClickConnect();
            ASSERT_TRUE(f.Comm1().Connected());
            ASSERT_EQ(board.control("unplug"), "ok");
            ASSERT_TRUE(WaitUntil([&] { return !f.Comm1().Connected() && w.MessageField()->text().endsWith("Force Close"); }));
        }
        ClickConnect();
        EXPECT_FALSE(f.Comm1().Connected());
        EXPECT_TRUE(w.MessageField()->text().startsWith(com + ": ")) << w.MessageField()->text().toStdString();
        EXPECT_TRUE(w.MessageField()->text().contains(QString::fromLatin1(row.reason)))
            << w.MessageField()->text().toStdString();
        EXPECT_EQ(f.MessageIcon(), TMessageIcon::Failure);
        EXPECT_TRUE(f.ActionConnect->isEnabled());
        // `window` belongs to the fixture and would outlive this row's board, so it goes first;
        // `w` and `f` must not be used from here on.
        window.reset();
        QFile::remove(home.FilePath("ports/COM5"));
    }
}

TEST_F(PortFailure, ATelnetSessionThatCannotStartOrIsRefusedSaysWhy)
{
    // A port where nobody listens: taken and given back.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Once the probe closes, nothing listens on that
    // number, so a connection to the loopback address is refused instead of timing out.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString closedPort = QString::number(probe.serverPort());
    probe.close();
    struct Row {
        QString port;
        const char* reason;
    };
    // The first two are refused for the text itself: 99999 is above 65535 and "telnet" is no
    // number. The third is a valid port, and its reason comes from the failed connection.
    const Row rows[] = {
        {"99999", "the port must be a number from 1 to 65535"},
        {"telnet", "the port must be a number from 1 to 65535"},
        {closedPort, "Connection refused"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.port.toStdString());
        WriteIni("[DEFAULT]\nCOM-PORT=999\n[TELNET]\nHOST=127.0.0.1\nPORT=" + row.port + "\n");
        TMainWindow& w = Open({});
        TForm1& f = w.Form();
        auto* bar = w.findChild<QToolBar*>("ToolBarComm");
        QWidget* button = bar->widgetForAction(f.ActionTelnetConnect);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        const QString expected = "Telnet:127.0.0.1:" + row.port + ": " + QString::fromLatin1(row.reason);
        EXPECT_TRUE(WaitUntil([&] { return w.MessageField()->text() == expected; }, 10000))
            << w.MessageField()->text().toStdString();
        EXPECT_EQ(f.MessageIcon(), TMessageIcon::Failure);
        EXPECT_FALSE(f.ActionTelnetConnect->isChecked());
        EXPECT_TRUE(f.ActionTelnetConnect->isEnabled());
        window.reset();
    }
}

TEST_F(PortFailure, ABaudRateThePortCannotTakeIsRefusedWhereTheUserLooks)
{
    SimProcess board;
    const QString com = StartBoard(board);
    WriteIni("[DEFAULT]\n");
    TMainWindow& w = Open({"-C" + com, "-B115200"});
    TForm1& f = w.Form();
    ClickConnect();
    ASSERT_TRUE(f.Comm1().Connected());
    QWidget* propertyButton = w.findChild<QToolBar*>("ToolBarFile")->widgetForAction(f.ActionSetProperty);
    ASSERT_NE(propertyButton, nullptr);
    // A number with a letter behind it, zero, a negative number, and one above 4294967295, the
    // largest 32-bit unsigned value.
    for (const char* typed : {"12x", "0", "-9600", "99999999999"}) {
        SCOPED_TRACE(typed);
        // Queued now, run inside the dialog's own event loop once the click below opens it. The
        // captures by reference hold because the click returns after this has run.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
            auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QLineEdit* edit = dialog->ComboBaudrate->lineEdit();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(typed));
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            for (QAbstractButton* b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        QTest::mouseClick(propertyButton, Qt::LeftButton);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The old speed must survive in both places: the stored properties and the settings of the
        // open port.
        EXPECT_EQ(f.Prop.Baudrate, 115200u);
        EXPECT_EQ(f.Comm1().Settings().baudRate, 115200u);
        EXPECT_EQ(w.MessageField()->text().toStdString(),
                  QStringLiteral("Baudrate \"%1\" is not a speed; 115200 bps kept").arg(typed).toStdString());
        EXPECT_EQ(f.MessageIcon(), TMessageIcon::Failure);
        EXPECT_TRUE(f.Comm1().Connected());
    }
    // The Baudrate toolbar's box says the same.
    w.findChild<QToolBar*>("ToolBarBaud")->show();
    auto* box = w.findChild<QComboBox*>("ComboBaudrate");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return box->isVisible(); }));
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "fast");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(f.Comm1().Settings().baudRate, 115200u);
    EXPECT_EQ(w.MessageField()->text().toStdString(), "Baudrate \"fast\" is not a speed; 115200 bps kept");
}

TEST_F(PortFailure, SwitchingBetweenTheComPortAndTelnetKeepsTheScreensSize)
{
    PtyPort pty(53);
    WriteIni("[DEFAULT]\nCOM-PORT=53\nTERM-COLUMNS=99\nTERM-ROWS=35\n");
    // English captions: the Telnet commands' differ from the port's, so the Comm toolbar changes its size.
    // A window manager that snaps to the size hints lost a row here (QT_QPA_PLATFORM=xcb).
    window = std::make_unique<TMainWindow>();
    // Built here rather than with Open because the language directory has to be set before
    // FormShow, and English chosen before the window is shown.
    TMainWindow& w = *window;
    w.UseLanguageDirectory(QStringLiteral(BRISEL_LANG_DIR));
    w.FormShow({});
    w.Language().TBXMRUListItem1Click(QStringLiteral("English"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TMJWcrt& screen = w.Screen();
    ASSERT_EQ(screen.Rows(), 35);
    ASSERT_EQ(screen.Columns(), 99);
    QWidget* propertyButton = w.findChild<QToolBar*>("ToolBarFile")->widgetForAction(w.Form().ActionSetProperty);
    // The window starts on COM53, so each row is a real change: to Telnet, back, and to Telnet
    // again, which also catches a loss that adds up.
    for (const char* row : {"TELNET", "COM53", "TELNET"}) {
        SCOPED_TRACE(row);
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
            auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // A row lost in the previous pass would already show here, before OK stores the
            // dialog's values.
            EXPECT_EQ(dialog->SpinRows->value(), 35);
            dialog->ComboPortNum->setCurrentIndex(dialog->ComboPortNum->findText(QString::fromLatin1(row)));
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            for (QAbstractButton* b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        QTest::mouseClick(propertyButton, Qt::LeftButton);
        QTest::qWait(100); // the window refits after the toolbar's captions changed
        EXPECT_EQ(screen.Rows(), 35);
        EXPECT_EQ(screen.Columns(), 99);
        EXPECT_EQ(w.centralWidget()->size(), screen.size());
    }
}

// The adapter comes back, and the port reopens, while the properties the user opened on the
// closed port are still up: choosing Telnet there must not leave the serial line open under it.
TEST_F(PortFailure, TelnetChosenWhileTheReturningAdapterReopenedThePortClosesThatPort)
{
    SimProcess board;
    const QString com = StartBoard(board);
    WriteIni("[DEFAULT]\n[TELNET]\nHOST=127.0.0.1\nPORT=23\n");
    TMainWindow& w = Open({"-C" + com, "-B115200"});
    TForm1& f = w.Form();
    ClickConnect();
    ASSERT_TRUE(f.Comm1().Connected());
    ASSERT_EQ(board.control("unplug"), "ok");
    // The dialog must open on a closed port, so the loss has to be noticed before the click.
    ASSERT_TRUE(WaitUntil([&] { return !f.Comm1().Connected(); }, 10000));
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Replugged once the dialog is up. WaitUntil lets events run, so the port reopens behind
        // the modal dialog, and Telnet is then chosen with the serial line connected.
        ASSERT_EQ(board.control("replug"), "ok");
        ASSERT_TRUE(WaitUntil([&] { return f.Comm1().Connected(); }, 10000));
        dialog->ComboPortNum->setCurrentIndex(dialog->ComboPortNum->findText("TELNET"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(window->findChild<QToolBar*>("ToolBarFile")->widgetForAction(f.ActionSetProperty),
                      Qt::LeftButton);
    ASSERT_EQ(f.Prop.PortNum, kTelnetPortNum);
    EXPECT_TRUE(WaitUntil([&] { return !f.Comm1().Connected(); }));
    EXPECT_TRUE(WaitUntil([&] { return f.ActionTelnetConnect->isEnabled(); }));
    EXPECT_FALSE(f.ActionTelnetDisconnect->isEnabled());
    // And it stays closed: the adapter's return was dealt with.
    QTest::qWait(1000);
    EXPECT_FALSE(f.Comm1().Connected());
}

TEST_F(PortFailure, ALogFileThatCannotBeCreatedSaysWhy)
{
    SimProcess board;
    const QString com = StartBoard(board);
    WriteIni("[DEFAULT]\n");
    TMainWindow& w = Open({"-C" + com, "-B115200"});
    TForm1& f = w.Form();
    ClickConnect();
    ASSERT_TRUE(f.Comm1().Connected());
    // Nobody, root included, creates files in /proc.
    const QString name = QStringLiteral("/proc/brisel-test.log");
    bool answered = false;
    QTimer poll;
    // Each tick returns until a file dialog is the active modal widget. The timer keeps running in
    // the dialog's event loop while the click below waits.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // "fileNameEdit" is the object name of the name field in Qt's own file dialog; a native
        // dialog has no such child.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
        answered = true;
        poll.stop();
    });
    poll.start(20);
    QWidget* logButton = w.findChild<QToolBar*>("ToolBarFile")->widgetForAction(f.ActionLogToFile);
    ASSERT_NE(logButton, nullptr);
    QTest::mouseClick(logButton, Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(f.Logging);
    EXPECT_FALSE(f.ActionLogToFile->isChecked());
    EXPECT_TRUE(w.MessageField()->text().startsWith(name + ": ")) << w.MessageField()->text().toStdString();
    // The name has 21 characters and ": " adds two, so the text must be longer than 23.
    EXPECT_GT(w.MessageField()->text().size(), name.size() + 2) << "a reason follows";
    EXPECT_EQ(f.MessageIcon(), TMessageIcon::Failure);
}

TEST_F(PortFailure, AScriptThatCannotStartSaysWhy)
{
    SimProcess board;
    const QString com = StartBoard(board);
    WriteIni("[DEFAULT]\n");
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(home.FilePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString script = write("load.brisel_script", "SEND 0 \"go\\r\"\n");
    // Seven bytes of spaces, a tab and line ends: not an empty file, yet no command in it.
    const QString blank = write("blank.brisel_script", "  \r\n\t\r\n");
    const QString upload = write("firmware.bin", QByteArray(100, 'x'));
    struct Row {
        QString script, upload, message;
    };
    const Row rows[] = {
        // Taken at start, deleted before the click.
        {script, write("gone.bin", "x"), "Upload file not found: " + home.FilePath("gone.bin")},
        {blank, upload, "Script file holds no command: " + blank},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        TMainWindow& w = Open({"-C" + com, "-B115200", "-S" + row.script, row.upload});
        TForm1& f = w.Form();
        ClickConnect();
        ASSERT_TRUE(f.Comm1().Connected());
        QWidget* run = w.findChild<QToolBar*>("ToolBarTrans")->widgetForAction(f.ActionExecScript);
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(run->isEnabled());
        // The file existed when the window started and vanishes before the click. In the second
        // row it is already gone and the call changes nothing.
        QFile::remove(home.FilePath("gone.bin"));
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_FALSE(f.ActionExecScript->isChecked());
        EXPECT_EQ(w.MessageField()->text().toStdString(), row.message.toStdString());
        EXPECT_EQ(f.MessageIcon(), TMessageIcon::Failure);
        window.reset();
    }
}

TEST_F(PortFailure, ThePropertiesDialogGreysTheLinesThisSystemCannotMake)
{
    TMainWindow& w = Open({});
    TForm2& d = w.Properties();
    d.ComboUpdate();
    // A QComboBox holds a QStandardItemModel unless given another, which the cast relies on. The
    // text must be in the list: otherwise findText gives -1 and item(-1) is null.
    auto item = [](QComboBox* box, const char* text) {
        return static_cast<QStandardItemModel*>(box->model())->item(box->findText(QString::fromLatin1(text)));
    };
    // 4 data bits never exist here.
    EXPECT_FALSE(item(d.ComboDatabits, "4")->isEnabled());
    EXPECT_FALSE(item(d.ComboDatabits, "4")->toolTip().isEmpty());
    struct Row {
        const char* from; // data bits where the stop bits below can be chosen
        const char* stopbits;
        const char* to; // the data bits then chosen
        const char* stopbitsAfter;
        bool oneAndHalf, two; // enabled with `to`
    };
    // 2 stop bits need 6 or more data bits and 1.5 need 5, so a choice that the new data bits rule
    // out falls back to 1. From 8 and 2, going to 5 gives 1, while going to 6 keeps 2.
    const Row rows[] = {
        {"8", "1", "5", "1", true, false},
        {"8", "2", "5", "1", true, false},
        {"5", "1.5", "7", "1", false, true},
        {"8", "2", "6", "2", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.stopbits) + " from " + row.from + " to " + row.to);
        // `from` goes first because it decides which stop bits can be chosen; the ASSERT makes
        // sure the starting pair really took.
        d.ComboDatabits->setCurrentText(QString::fromLatin1(row.from));
        d.ComboStopbits->setCurrentText(QString::fromLatin1(row.stopbits));
        ASSERT_EQ(d.ComboStopbits->currentText(), QString::fromLatin1(row.stopbits));
        d.ComboDatabits->setCurrentText(QString::fromLatin1(row.to));
        EXPECT_EQ(d.ComboStopbits->currentText(), QString::fromLatin1(row.stopbitsAfter));
        EXPECT_EQ(item(d.ComboStopbits, "1.5")->isEnabled(), row.oneAndHalf);
        EXPECT_EQ(item(d.ComboStopbits, "2")->isEnabled(), row.two);
        EXPECT_TRUE(item(d.ComboStopbits, "1")->isEnabled());
        if (!row.oneAndHalf) {
            EXPECT_EQ(item(d.ComboStopbits, "1.5")->toolTip(), "1.5 stop bits exist only with 5 data bits");
        }
    }
    // What OK writes is a line the port takes.
    EXPECT_TRUE(d.Button1Click());
    // The last row left 6 data bits and 2 stop bits, a pair for which no problem text is expected.
    EXPECT_TRUE(LineChoiceProblem(w.Form().Prop.Databits, w.Form().Prop.Stopbits).isEmpty());
}

} // namespace
} // namespace brisel::test
