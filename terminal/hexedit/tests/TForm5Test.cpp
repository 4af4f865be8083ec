// The hex editor window driven as a user drives it: typing, tabs, the context menu's clears,
// paste and file drops, SEND to a real serial port on a pty.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <memory>

#include "hexedit/TForm5.h"
#include "hexedit/THexEdit.h"
#include "serial/SerialPort.h"
#include "testing/QtEnvironment.h"

namespace brisel {
namespace {

// Built during static initialisation, so it is registered before any test runs. GoogleTest takes
// ownership of the environment, so nothing here deletes it, and the pointer itself is not read
// again.
[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_hexedit_test"));

// The first two fields are the answers the form gets from its hooks, the last two what it did with
// them. Puts and writes share one log so that a test can check their order as well as their
// content.
struct Calls {
    bool open = true;
    bool binary = false;
    int beeps = 0;
    QList<QString> log; // "put 0102", "write 0102" in order
};

class TForm5Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm5>();
        // The hooks look up `calls` when they run, not when they are set, so a test can change the
        // port state or the mode at any time without setting hooks again.
        form->SetSendHooks({.portOpen = [this] { return calls.open; },
                            .binaryMode = [this] { return calls.binary; },
                            .putStr = [this](const QByteArray& b) { calls.log << "put " + b.toHex(); },
                            .write = [this](const QByteArray& b) { calls.log << "write " + b.toHex(); },
                            .errorBeep = [this] { ++calls.beeps; }});
    }
    void type(const QString& text) { QTest::keyClicks(form->HexEd(), text); }
    void selectTab(int tab) { form->TC1()->setCurrentIndex(tab); }

    // Declared before `form` and therefore destroyed after it: the hooks inside the form refer to
    // this member.
    Calls calls;
    std::unique_ptr<TForm5> form;
};

TEST_F(TForm5Test, TabsKeepTheirOwnBytes)
{
    EXPECT_EQ(form->windowTitle(), "HEX Editor");
    ASSERT_EQ(form->TC1()->count(), 10);
    EXPECT_EQ(form->TC1()->tabText(9), "10");
    type("01 02 03");
    selectTab(1);
    EXPECT_TRUE(form->HexEd()->toPlainText().isEmpty());
    type("ff");
    selectTab(9);
    // Typed without a blank, yet it must give two bytes just as "01 02 03" gives three: blanks
    // between bytes are optional.
    type("0A0B");
    selectTab(0);
    // The text comes back as it was typed, blanks included.
    EXPECT_EQ(form->HexEd()->toPlainText(), "01 02 03");
    EXPECT_EQ(form->ByteCount()->text(), "3 bytes");
    EXPECT_EQ(form->TabBytes(0), QByteArray("\x01\x02\x03"));
    EXPECT_EQ(form->TabBytes(1), QByteArray("\xff"));
    EXPECT_EQ(form->TabBytes(9), QByteArray("\x0a\x0b"));
    EXPECT_TRUE(form->TabBytes(5).isEmpty());
    // Undo never brings another tab's text into this one.
    form->HexEd()->undo();
    // How far undo goes back is left open. The tab must not end up empty, and "0A" could only have
    // come from tab 9.
    EXPECT_NE(form->HexEd()->toPlainText(), "");
    EXPECT_FALSE(form->HexEd()->toPlainText().contains("0A"));
}

TEST_F(TForm5Test, SendFollowsThePortTheModeAndWhatTheEditorShows)
{
    const struct {
        const char* name;
        bool open;
        bool binary;
        QString text;
        int beeps;
        QStringList log;
    } cases[] = {
        {"port closed", false, false, "01 02", 1, {}},
        {"port closed, empty", false, true, "", 1, {}},
        {"empty editor", true, true, "", 0, {}},
        {"blanks only", true, false, " \n ", 0, {}},
        {"terminal mode", true, false, "01 02", 0, {"write 0102"}},
        {"binary mode shows then writes", true, true, "0102", 0, {"put 0102", "write 0102"}},
        {"odd digits", true, true, "01 2", 1, {}},
        {"not hex", true, false, "01 GG 02", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields not named here fall back to their defaults, so beeps and log start from zero
        // in each row.
        calls = {.open = c.open, .binary = c.binary};
        // With "01 2" the last byte lacks its second digit. The expected log is empty, so not even
        // the complete byte 01 may go out.
        form->HexEd()->SetText(c.text);
        QTest::mouseClick(form->Button1(), Qt::LeftButton);
        EXPECT_EQ(calls.beeps, c.beeps);
        EXPECT_EQ(calls.log, c.log);
        // A closed port beeps as well, but the "Not sent: " text is expected only where the port
        // is open and the editor's text was the reason for refusing.
        if (c.open && c.beeps) {
            EXPECT_TRUE(form->ByteCount()->text().startsWith("Not sent: ")) << form->ByteCount()->text().toStdString();
        }
    }
}

TEST_F(TForm5Test, ReturnStartsALineAndCtrlReturnSends)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    form->HexEd()->setFocus();
    type("01 02");
    QTest::keyClick(form->HexEd(), Qt::Key_Return);
    type("03");
    EXPECT_TRUE(calls.log.isEmpty());
    // There is one address for each line, giving the offset of its first byte. The first line
    // holds 01 and 02, so the second starts at $00002.
    EXPECT_EQ(form->HexEd()->Addresses(), (QStringList{"$00000", "$00002"}));
    QTest::keyClick(form->HexEd(), Qt::Key_Return, Qt::ControlModifier);
    // The line break adds no byte, and both lines go out in one write. No "put" comes first
    // because `binary` is false by default.
    EXPECT_EQ(calls.log, QStringList{"write 010203"});
}

TEST_F(TForm5Test, ClearThisTabIsUndoableAndClearAllEmptiesEveryTab)
{
    type("11 22");
    selectTab(3);
    type("33");
    form->TBItem1()->trigger();
    EXPECT_TRUE(form->TabBytes(3).isEmpty());
    // The clear was triggered while tab 3 was selected, so tab 0 must keep its bytes.
    EXPECT_EQ(form->TabBytes(0), QByteArray("\x11\x22"));
    form->HexEd()->undo();
    EXPECT_EQ(form->TabBytes(3), QByteArray("\x33"));
    // The undo has brought 33 back, so two tabs, 0 and 3, hold text when the second menu item has
    // to empty them.
    form->TBItem2()->trigger();
    for (int tab = 0; tab < TForm5::kTabCount; ++tab)
        EXPECT_TRUE(form->TabText(tab).isEmpty()) << tab;
    // The visible editor is checked apart from the tab texts, and again after switching to tab 0,
    // where old text could otherwise be loaded back.
    EXPECT_TRUE(form->HexEd()->toPlainText().isEmpty());
    selectTab(0);
    EXPECT_TRUE(form->HexEd()->toPlainText().isEmpty());
}

// The colour the highlighter gave the character at `position`.
QTextCharFormat formatAt(const QTextDocument* document, int position)
{
    const QTextBlock block = document->findBlock(position);
    // Format ranges count from the start of their block, not of the document. In "0102\n03"
    // position 5 is the first character of the second block, so it becomes 0.
    const int inBlock = position - block.position();
    // A syntax highlighter stores its colours in the block's layout. The document's own character
    // formats would not show them.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (inBlock >= range.start && inBlock < range.start + range.length)
            return range.format;
    // No range covers the character, so the default format stands for "not highlighted".
    return {};
}

TEST_F(TForm5Test, BytesAlternateTealAndGreenAcrossLinesAndProblemsAreRed)
{
    form->show();
    // Positions: 01 at 0, 02 at 2, the line feed at 4, 03 at 5, "zz" at 8, the single 4 at 11, the
    // next line feed at 12 and 05 at 13.
    form->HexEd()->SetText("0102\n03 zz 4\n05");
    const QTextDocument* doc = form->HexEd()->document();
    const struct {
        int position;
        QColor foreground;
    } rows[] = {
        {0, THexEdit::kEvenByteColor}, {2, THexEdit::kOddByteColor}, {5, THexEdit::kEvenByteColor}, // the third byte, on the second line
        {8, Qt::white},                                                                             // "zz"
        {11, Qt::white},                                                                            // "4"
        {13, THexEdit::kOddByteColor},                                                              // 05 is the fourth byte
    };
    for (const auto& row : rows)
        EXPECT_EQ(formatAt(doc, row.position).foreground().color(), row.foreground) << row.position;
    EXPECT_EQ(formatAt(doc, 8).background().color(), THexEdit::kProblemColor);
    // "zz" and the single 4 count as no bytes: three bytes precede the last line, so its address
    // is $00003.
    EXPECT_EQ(form->HexEd()->Addresses(), (QStringList{"$00000", "$00002", "$00003"}));
    EXPECT_TRUE(form->ByteCount()->text().startsWith("Not a hex digit"));
    // The picture is for looking at. The result of saving is not checked, so an unwritable folder
    // does not fail the test.
    form->grab().save(QStringLiteral("%1/hexedit-problems.png").arg(QDir::tempPath()));
}

TEST_F(TForm5Test, PastedHexTextAndDroppedFilesBecomeBytes)
{
    QApplication::clipboard()->setText("0x10, 0x20,\n0x30");
    form->HexEd()->paste();
    // The 0x prefixes, the commas and the line break are all dropped, which leaves three bytes.
    EXPECT_EQ(form->TabBytes(0), QByteArray("\x10\x20\x30"));

    QTemporaryDir dir;
    QByteArray content;
    for (int i = 0; i < 40; ++i)
        content.append(char(i));
    QFile small(dir.filePath("packet.bin"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(content);
    small.close();
    QFile big(dir.filePath("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that has to be refused.
    big.write(QByteArray(THexEdit::kMaxFileBytes + 1, 'x'));
    big.close();

    // The file arrives as a URL on the clipboard and is pasted, with no drag events involved. The
    // clipboard takes ownership of `mime`, so it is not deleted here.
    const auto drop = [this](const QString& path) {
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(path)});
        QApplication::clipboard()->setMimeData(mime);
        form->HexEd()->paste();
    };
    drop(small.fileName());
    // The file replaces the three pasted bytes instead of being added to them.
    EXPECT_EQ(form->TabBytes(0), content);
    // Lines hold 16 bytes, so 40 bytes make lines of 16, 16 and 8, starting at 0, 16 and 32.
    EXPECT_EQ(form->HexEd()->Addresses(), (QStringList{"$00000", "$00010", "$00020"}));
    EXPECT_EQ(form->ByteCount()->text(), "40 bytes");
    drop(big.fileName());
    EXPECT_EQ(calls.beeps, 1);
    EXPECT_EQ(form->TabBytes(0), content);
    EXPECT_TRUE(form->ByteCount()->text().contains("larger than"));
    // A single undo leads past the small file back to the pasted bytes, so the refused file must
    // not have left an undo step of its own.
    form->HexEd()->undo();
    EXPECT_EQ(form->TabBytes(0), QByteArray("\x10\x20\x30"));
}

TEST(TForm5Window, ShowsCentredOnTheMainWindowAboveItAndHidesOnClose)
{
    QMainWindow main;
    main.setGeometry(100, 100, 800, 600);
    main.show();
    // Declared after its parent and so destroyed first. In the other order the parent would delete
    // a form that lives on the stack.
    TForm5 form(&main);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // The mask separates the window type from hint bits such as stay-on-top, which share the same
    // flags value.
    EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QSignalSpy visibility(&form, &TForm5::VisibilityChanged);
    form.show();
    // Two pixels of slack allow for rounding when frames of odd and even size are centred.
    EXPECT_LE((form.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(form.Button1()->isDefault());
    form.close();
    EXPECT_FALSE(form.isVisible());
    // One signal for showing and one for closing. The spy was set up before the first show so that
    // it counts both.
    EXPECT_EQ(visibility.size(), 2);
    // Bytes survive hiding: the window lives as long as the program.
    form.HexEd()->SetText("AA");
    form.show();
    EXPECT_EQ(form.TabBytes(0), QByteArray("\xAA"));
}

TEST_F(TForm5Test, SendPutsTheBytesOnTheWireInOneWrite)
{
    int master = -1;
    int slave = -1;
    char name[128] = {};
    // The test reads at the master end, while the port opens the slave end by its name.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    virelo::SerialPort port;
    ASSERT_TRUE(port.open(name)) << port.lastError();
    int writes = 0;
    // This replaces the hooks from SetUp. `binaryMode` and `putStr` stay unset, so sending has to
    // work without them.
    form->SetSendHooks({.portOpen = [&port] { return port.isOpen(); },
                        .write = [&](const QByteArray& b) {
                            ++writes;
                            port.write(b.constData(), size_t(b.size())); },
                        .errorBeep = [this] { ++calls.beeps; }});
    QByteArray all;
    // All 256 byte values are sent, including line feed, carriage return and flow control
    // characters, which a terminal line that is not in raw mode would change or swallow.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    form->HexEd()->SetText(FormatHex(all));
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    EXPECT_EQ(writes, 1);
    QByteArray wire;
    // A read may return only part of what was sent, so the pieces are joined until the full length
    // is there. The ten-second poll keeps a silent line from hanging the test.
    while (wire.size() < all.size()) {
        pollfd fd{master, POLLIN, 0};
        ASSERT_GT(poll(&fd, 1, 10000), 0) << "the bytes never reached the line";
        char buffer[512];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        wire.append(buffer, n);
    }
    EXPECT_EQ(wire, all);

    port.close();
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    // With the port closed the click must end in a beep, and the count stays at the one write made
    // before.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(calls.beeps, 1);
    ::close(master);
    ::close(slave);
}

} // namespace
} // namespace brisel
