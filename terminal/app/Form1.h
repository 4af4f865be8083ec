#pragma once
// The terminal's main window logic: the whole session state, its settings, command line,
// second instance, connection control with the command states, and the receive and transmit
// paths. No widgets: it drives the screen widget it is given, owns the commands as QActions
// and tells the window what to show through signals.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "Desktop.h"
#include "Extras.h"
#include "HexModel.h"
#include "LogStamper.h"
#include "Prop.h"
#include "Settings.h"
#include "WindowSize.h"
#include "transfer-front/TransferInterfaces.h"
#include "channel/DualBootMess.h"
#include "channel/PortHandOver.h"
#include "ports/PortList.h"

class QKeyEvent;

namespace virelo {
class TSendData;
class TDeviceWatcher;
class TDeviceSource;
class WindowPlacementTarget;
class TIniGT;
enum class TDeviceEvent;
}

namespace brisel {

class TMJWcrt;
class TSerialComm;
class TTelnetClient;
class TTransferFront;
class TScriptEngine;
class TResetWaitView;
class TForm1Bridge;
class ITaskbarProgress;
class TModemLines;

class TForm1 : public QObject {
    Q_OBJECT
    friend class TForm1Bridge;

public:
    TForm1(TMJWcrt& screen, TDesktop& desktop, QObject* parent = nullptr);
    ~TForm1() override;

    // --- start-up and shutdown
    // FormShow: reads the settings, applies the command line, opens the channels.
    void FormShow(const QStringList& arguments);
    // FormCloseQuery and FormClose: stops the log, closes the session, writes the settings.
    void FormClose();

    // --- state (names as the terminal has always had them)
    TProp Prop;
    QString profile = QStringLiteral("DEFAULT");
    TSTHostMode FNowConnectionMode = TSTNon;
    bool DisconnectFlag = false;
    bool DeviceForceDisconnected = false;
    bool Shown = false;
    int32_t TotalTransmitCounter = 0;
    int32_t USBResetHoldingTime = 300;
    int32_t USBEventDelay = 50;
    bool Logging = false;
    bool ActionPasteEN = false;
    bool Selecting = false;
    QPoint DrugS{1, 1};
    QPoint DrugE{1, 1};
    QString SCR_CommandScriptFile;
    QString UploadFile;
    bool DPFlag = false;
    bool CheckDualboot = false;
    virelo::TDualBootMess KeepDualBootMess;
    int dotcnt = 0;
    // A transfer owns the line (the transfer front end sets it).
    bool TransferExecuting = false;
    // Line ends, log and key choices of the [Extras] section.
    TExtras Extras;

    // --- the commands
    QAction* ActionSetProperty;
    QAction* ActionLogToFile;
    QAction* ActionExit;
    QAction* ActionCopy;
    QAction* ActionPaste;
    QAction* ActionSelectAll;
    QAction* ActionFixToolbar;
    QAction* ActionEchoBack;
    QAction* ActionBinaryMode;
    QAction* ActionShoeHexEditor;
    QAction* ActionConnect;
    QAction* ActionDisconnect;
    QAction* ActionConnectRemote;
    QAction* ActionDisconnectRemote;
    QAction* ActionTelnetConnect;
    QAction* ActionTelnetDisconnect;
    QAction* ActionUSBReset;
    QAction* ActionFileTransmit;
    QAction* ActionFileReceive;
    QAction* ActionFileTransCancel;
    QAction* ActionExecScript;
    QAction* ActionTransmitCount;
    QAction* ActionVersion;
    QAction* ActionHelp;
    QAction* ActionNewSesstion;
    // The modem lines of the open serial port (Form1Modem.cpp).
    QAction* ActionDtr;
    QAction* ActionRts;
    QAction* ActionSendBreak;
    QList<QAction*> Actions() const;
    QString ActionExecScriptCaption;
    QString ActionTransmitCountCaption;

    // --- parts
    TMJWcrt& Screen() { return screen_; }
    THexModel& HexModel() { return hex_; }
    TSerialComm& Comm1() { return *comm_; }
    TTelnetClient& TnCnx1() { return *telnet_; }
    TModemLines& ModemLines() { return *modem_; }
    const virelo::TPortList& PortList() const { return portList_; }
    QString SettingsPath() const;
    QString ConnectionField() const { return connectionField_; }
    QString MessageField() const { return messageField_; }
    TMessageIcon MessageIcon() const { return messageIcon_; }
    QString LogFileName() const { return logFile_.fileName(); }
    // The window's position for FORM-POS; set by the window.
    virelo::WindowPlacementTarget* FormPlacement = nullptr;
    // Where the port list's devices come from (udev by default).
    void SetDeviceSource(std::unique_ptr<virelo::TDeviceSource> source);
    // The hex view's selection (columns and rows), supplied by the window.
    std::function<QRect()> HexSelection;
    std::function<void()> HexSelectAll;

    // --- connection control
    void ActionConnectExecute();
    void ActionDisconnectExecute();
    void ActionTelnetConnectExecute();
    void ActionTelnetDisconnectExecute();
    void UpdateToolButton();
    void ShowConnectionText();
    // The reason a Telnet attempt failed, in the message field.
    void ShowTelnetFailure();
    void SetConnectionMode(TSTHostMode mode);
    void ApplyFlowControl(int kind);
    void ApplyBaudrate(uint32_t rate);
    bool ChangeBaudrate(uint32_t rate);
    // The Baudrate toolbar's text (Enter, leaving it while open, or choosing an entry).
    void BaudrateTextEntered(const QString& text);
    // After the properties dialog: OK applies TProp to an open port, a refusal restores `before`.
    void ApplyProperties(bool ok, const TProp& before);
    // ComboUpdate's port list part: refreshes PortList and emits PortListChanged.
    void ComboUpdate();
    bool CheckComAvailable() const;
    // The device watcher's debounced check.
    void DeviceCheck();

    // --- receive and transmit
    void Comm1RxBuf(const char* data, qsizetype size);
    void TnCnx1DataAvailable(const QByteArray& data);
    void MJWcrt1KeyPress(const QString& text);
    // True when the key was one of the special keys (consumed). With Extras.Vt220Keys the
    // editing and function keys count too, unless Shift is held.
    bool MJWcrt1KeyDown(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void HexDKeyPress(const QString& text);
    bool HexDKeyDown(int key);
    void ActionBinaryModeExecute();
    void ActionEchoBackExecute();
    void ActionCopyExecute();
    void ActionPasteExecute();
    void ActionSelectAllExecute();
    void ActionLogToFileExecute();
    void SetLogging(bool on);
    void LogBytes(const char* data, qsizetype size);
    void ScreenSelect(QPoint from, QPoint to);
    void ScreenDeselect();
    void HexCellSelected();
    // Mouse on the screen, with the cell under it (1-based). A right button opens the context
    // menu in the window; these handle the selection.
    void MJWcrt1MouseDown(Qt::MouseButton button, QPoint cell);
    void MJWcrt1MouseMove(bool leftHeld, QPoint cell);
    void MJWcrt1MouseUp();
    void ClipboardChanged();

    // --- modem lines (Form1Modem.cpp): toggles and a break on the open serial port
    void ActionDtrExecute();
    void ActionRtsExecute();
    void ActionSendBreakExecute();

    // --- other commands
    void ActionVersionExecute();
    void ActionNewSesstionExecute();
    void ShowUploadFileName();
    void RestartFileNameTimer(bool restart);
    void SetUploadFile(const QString& path);
    void SetMessage(const QString& text, TMessageIcon icon);
    static uint64_t getms();
    // The screen takes LineBreak, FontSize and the colours and is cleared.
    void ApplyScreenSettings();

    // --- the window's size, drops and the toolbar's port list (Form1Window.cpp)
    // The screen takes the columns and rows the resized window leaves room for; a change removes
    // the selection and clears the message field. False when nothing changed.
    bool ResizeScreen(TCellCount cells);
    // Ctrl with the mouse wheel over the screen: one font size step; true when the size changed.
    bool MJWcrt1MouseWheel(bool up);
    // Files dropped on the window: the first becomes the upload file.
    void FilesDropped(const QStringList& paths);
    // The ports can be chosen only while nothing is connected or connecting.
    bool PortChoiceOpen() const;
    // A row of the Baudrate toolbar's port list chosen ("COM3", "TELNET").
    void PortRowChosen(const QString& name);

    // --- transfers and scripts (Form1Transfer.cpp, Form1Script.cpp)
    TTransferFront& Front();
    TScriptEngine& Script();
    // The language file's counter question ("%d" the counter, "\n" a line break).
    QString TransCountMessage;
    void ActionFileTransmitExecute();
    void ActionFileReceiveExecute();
    void ActionFileTransCancelExecute();
    void ActionTransmitCountExecute();
    void ActionExecScriptExecute();
    void ActionUSBResetExecute();
    // TBSubmenuItem_HelpPopup: the counter command's caption shows the counter.
    void HelpMenuAboutToShow();
    // The reset-wait window's widget (TForm4), given by the window.
    void SetResetWaitView(TResetWaitView* view);
    // The settings file (the language choice lives there too).
    virelo::TIniGT& Ini() { return *ini_; }

signals:
    void ConnectionTextChanged(const QString& text);
    void MessageChanged(const QString& text, TMessageIcon icon);
    void ProgressChanged(int percent);
    void BinaryModeChanged(bool on);
    void CaptionChanged(const QString& caption);
    void PortListChanged();
    void BaudrateTextChanged(const QString& text);
    // The window fits itself to the screen (FitWindowToScreen) and the hex view (UpdateSG).
    void FitWindowRequested();
    void FocusRequested();
    void CloseRequested();
    void BringToFrontRequested();
    void ConnectionModeChanged(TSTHostMode mode);
    // The message field's text greys during the blink.
    void MessageGreyChanged(bool grey);
    // UpdateToolButton has run: the command states may have changed.
    void CommandStatesChanged();

private:
    void createActions();
    void createModemActions();
    void UpdateModemCommands(bool serialConnected);
    void ModemLinesChanged();
    void ModemFailure(const QString& why);
    QAction* makeAction(const char* name, const QString& caption, const QKeySequence& shortcut = {});
    void Comm1Open();
    void Comm1Close();
    void DisconnectTimerTimer();
    void RemoteClose();
    void RemoteOpen();
    bool OpenPort(bool announce);
    void AnnouncePort(int32_t kind);
    void OnComSharing();
    void OnDualBoot();
    void DualBootTimerTimer();
    void DotTimerTimer();
    void TnCnx1SessionConnected();
    void TnCnx1SessionClosed();
    void SendTyped(const QByteArray& bytes, bool toHexAsSent, bool echoToScreen);
    // Enter (a typed CR) as the line end chosen for it; other text unchanged.
    QByteArray EnterAsChosen(const QByteArray& typed) const;
    bool SerialOpen() const;
    bool Connected() const;
    bool ApplyLineSettings();
    // The reason the port did not open (or took no settings) goes to the message field.
    void ShowPortFailure();
    // The message field is about to say why the port closes: the close and a running transfer
    // leave it there.
    void KeepMessageOverClose();
    void AttachReceive();
    QString PortName() const { return QStringLiteral("COM%1").arg(Prop.PortNum); }
    TStoredState StoredState() const;
    void createTransfer();
    // The transfer front end and the script engine keep their own copies of the upload file,
    // the protocol, the counter and the script file: pushed before they act, pulled after.
    void PushTransferState();
    void PullTransferState();
    // The receive path's transfer step: true when the bytes belong to a transfer.
    bool RouteToTransfer(const char* data, qsizetype size);
    void CaptureReceived(const char* data, qsizetype size);
    void TransferPortClosed();
    void UpdateTransferCommands(bool serialConnected, bool scriptExists);
    bool FtdiBound() const;

    TMJWcrt& screen_;
    TDesktop& desktop_;
    THexModel hex_;
    std::unique_ptr<TSerialComm> comm_;
    std::unique_ptr<TTelnetClient> telnet_;
    std::unique_ptr<virelo::TIniGT> ini_;
    std::unique_ptr<virelo::TSendData> comSharing_;
    std::unique_ptr<virelo::TSendData> dualBoot_;
    std::unique_ptr<virelo::TDeviceWatcher> watcher_;
    std::unique_ptr<virelo::TDeviceSource> deviceSource_;
    virelo::TPortList portList_;
    QFile logFile_;
    TLogStamper logStamper_;
    // The running log's kind, fixed when it starts.
    bool logTimestamps_ = false;
    QString lastLogFolder_;
    QString connectionField_;
    QString messageField_;
    TMessageIcon messageIcon_ = TMessageIcon::None;
    QTimer dotTimer_;
    QTimer fileNameTimer_;
    QTimer dualBootTimer_;
    QTimer deviceTimer_;
    bool keyDownConsumed_ = false;
    TWheelDebounce wheel_{getms()};
    bool remoteClose_ = false;
    virelo::TPortHandOver handOver_;
    bool keepMessageOnClose_ = false;
    // The taskbar's progress follows the progress bar's position at the points transfers say.
    std::unique_ptr<ITaskbarProgress> taskbar_;
    int progressPosition_ = 0;
    // It uses the port and is gone before it.
    std::unique_ptr<TModemLines> modem_;
    // Last: it uses the port and is gone before it.
    std::unique_ptr<TForm1Bridge> bridge_;
};

} // namespace brisel
