#pragma once
// TForm5: the stay-on-top "HEX Editor" tool window. Ten tabs of byte buffers kept for the
// program's life; SEND writes the current tab's bytes to the open serial port in one write.
//
// The main window's part:
//   auto* Form5 = new TForm5(this);
//   Form5->SetSendHooks({.portOpen = [this] { return serial port open; },
//                        .binaryMode = [this] { return ActionBinaryMode->isChecked(); },
//                        .putStr = [this](const QByteArray& b) { PutStr(b); },   // hex view, as sent
//                        .write = [this](const QByteArray& b) { one write to the serial port; },
//                        .errorBeep = [this] { sounds.Error(); }});
//   ActionShoeHexEditor toggles Form5->setVisible(!Form5->isVisible()); the View menu checks
//   it when Form5->isVisible().
#include <QByteArray>
#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QTabBar;

namespace brisel {

class THexEdit;

struct THexSendHooks {
    std::function<bool()> portOpen;                // the serial port (never Telnet) is open
    std::function<bool()> binaryMode;              // the main window shows the hex view
    std::function<void(const QByteArray&)> putStr; // into the hex view as sent bytes
    std::function<void(const QByteArray&)> write;  // all bytes to the port in one write
    std::function<void()> errorBeep;
};

class TForm5 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTabCount = 10;
    static constexpr int kScreenMargin = 10;
    // Sends from within the editor, where Return starts a new line.
    static constexpr QKeyCombination kSendShortcut{Qt::CTRL, Qt::Key_Return};

    explicit TForm5(QWidget* mainWindow = nullptr);
    ~TForm5() override;

    void SetSendHooks(THexSendHooks hooks) { hooks_ = std::move(hooks); }

    THexEdit* HexEd() const { return HexEd_; }
    QTabBar* TC1() const { return TC1_; }
    QPushButton* Button1() const { return Button1_; }
    QAction* TBItem1() const { return TBItem1_; }
    QAction* TBItem2() const { return TBItem2_; }
    // The byte count, or the first problem of the text.
    QLabel* ByteCount() const { return ByteCount_; }

    int CurrentTab() const;
    // The tab's bytes (of its text without problems) and its text as the user left it.
    QByteArray TabBytes(int tab) const;
    const QString& TabText(int tab) const;

    // Handlers.
    void HexEdChange();
    void TC1Change(int tab);
    void TBItem1Click(); // "Clear this tab"
    void TBItem2Click(); // "Clear all tabs"
    void Button1Click(); // "&SEND"

signals:
    // Bytes went to the port (tests and the status bar may watch).
    void Sent(const QByteArray& bytes);
    void VisibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void showStatus();
    void beep();

    THexSendHooks hooks_;
    QTabBar* TC1_ = nullptr;
    THexEdit* HexEd_ = nullptr;
    QLabel* ByteCount_ = nullptr;
    QPushButton* Button1_ = nullptr;
    QAction* TBItem1_ = nullptr;
    QAction* TBItem2_ = nullptr;
    std::array<QString, kTabCount> texts_;
    int shownTab_ = 0;
    bool switching_ = false;
};

} // namespace brisel
