#pragma once
// TForm1: the configurator's main window as logic. It holds the whole working state (protocol,
// bus library, port, current device, worker threads) and the state of every control that
// carries logic; the widgets of configurator/ui show that state and call the handlers here.
#include "GridModel.h"
#include "MainThreadSteps.h"
#include "Platform.h"
#include "ReadAll.h"

#include "bus/BusLibrary.h"
#include "catalogue/Decode.h"
#include "catalogue/ModelTable.h"
#include "catalogue/dxtypes.h"
#include "channel/PortHandOver.h"
#include "ftdi/Ftdi.h"
#include "settings/IniGT.h"
#include "settings/IniGTError.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace virelo {
class TSendData;
}

namespace tarvik {

class TMMThreadScan;
class TMMThreadAutoUpdate;

namespace colours {
inline const QColor Lime{0, 255, 0};
inline const QColor Green{0, 128, 0};
inline const QColor Yellow{255, 255, 0};
inline const QColor Red{255, 0, 0};
inline const QColor Maroon{128, 0, 0};
} // namespace colours

struct TPortEntry {
    QString name; // "COM3"
    QString description;
    int number = 0;
};

struct TDeviceListRow {
    QString id, name, speed;
    bool operator==(const TDeviceListRow&) const = default;
};

// The left panel's buttons as the window shows them.
struct TLeftPanel {
    bool enabled = true; // the whole panel: a port is open
    QString scanCaption = QStringLiteral("Scan Start");
    bool scanDown = false, autoUpdateDown = false;
    bool readAllEnabled = true, autoUpdateEnabled = true, resetEnabled = true, rebootEnabled = true;
    bool scanEnabled = true, sysWriteEnabled = true;
    bool rebootVisible = false, sysWriteVisible = false;
};

// How a line speed change ended: a port whose line has gone is not a refused speed.
enum class TSpeedChange { Applied,
                          Refused,
                          PortGone };

struct TIndicator {
    QColor colour = colours::Maroon;
    bool visible = true;
    QString hint;
};

// What the editor of a value cell looks like (the grid builds the widget).
struct TCellEditor {
    TEditorKind kind = TEditorKind::None;
    int32_t min = 0, max = 0;
    int maxLength = 0;
    QStringList entries;
    QString text;           // the starting text
    bool hexPrefix = false; // shows "0x" before the digits
};

class TForm1 : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TPlatform& platform;
        TPortSource& ports;
        virelo::TFtdi& ftdi;
        virelo::TFtdiBackend& ftdiBackend; // the same backend the TFtdi uses
        // Empty: the user's TARVIK.INI under $XDG_CONFIG_HOME/Virelo/Tarvik.
        QString settingsFile;
    };
    TForm1(Parts parts, QObject* parent = nullptr);
    ~TForm1() override;

    // ---- session
    bool FormCreate(); // false: the process must end (no library)
    void FormShow();
    void FormCloseQuery(); // window asked to close: before it hides
    void FormClose();      // the one shutdown road
    bool Closed() const { return closed_; }

    // ---- operations other parts call
    bool comactive() const;
    bool changecombaud(uint32_t speed);
    TSpeedChange ChangeSpeed(uint32_t speed); // changecombaud, telling a refusal from a lost line
    void SetCommLed(const QString& text, QColor colour);
    void ShowDeviceStatus(uint16_t status);
    void ShowInformation(const QString& text);
    TMsgResult AskInformation(const QString& text);
    void ShowWarning(const QString& text);
    TMsgResult AskWarning(const QString& text);
    void ShowError(const QString& text);
    void SettingsNotSaved(const virelo::EIniGTWriteError& error); // said once a session
    bool SelectProtocol(int version);
    uint16_t WhoAreYou() const { return CurrentDevice.DeviceInfo.modelno; }
    bool AssignedMMThreadAutUpdate() const;

    // ---- port management (the top bar; PortChanged tells the view)
    const std::vector<TPortEntry>& PortEntries() const { return portEntries_; }
    int PortIndex() const { return portIndex_; } // selected port entry, -1 = none
    int SelectedPortNumber() const { return selectedPortNumber_; }
    bool PortBoxEnabled() const { return portBoxEnabled_; }
    const QString& SpeedText() const { return speedText_; }
    const QStringList& SpeedList() const { return speedList_; }
    bool SpeedBoxEnabled() const { return speedBoxEnabled_; }
    const QString& PortButtonCaption() const { return portButtonCaption_; }
    bool PortButtonDown() const { return portButtonDown_; }
    const QString& StatusText() const { return statusText_; }
    void SelectPort(int index); // the user chose a port entry
    bool SelectPortNamed(const QString& name);
    void SetSpeedText(const QString& text); // the speed box's text as typed; applied on leaving it
    // Lays out the port entries, keeping the selected name selected where it is still offered.
    void ShowPorts(std::vector<TPortEntry> entries);
    void RefreshPortList();
    bool PortStillPresent() const;
    void UpdatePopupZ310Term();
    void PortOpen();
    void PortClose();
    void PortToggleClicked();          // the top bar's open/close button
    void SpeedBoxExit();               // focus left the speed box
    void SetTimeOutOffsetMenu(int ms); // pop-up spin item
    void SetAutoUpdateDelayMenu(int ms);
    void TerminatorClicked();
    void FixBaudrateClicked()
    {
        fixBaudrate_ = !fixBaudrate_;
        emit MenusChanged();
    }

    // ---- menus and caption (MenusChanged tells the view)
    int TimeOutOffset() const { return timeOutOffset_; }
    int AutoUpdateDelay() const { return autoUpdateDelay_; }
    bool TerminatorEnabled() const { return terminatorEnabled_; }
    bool TerminatorVisible() const { return terminatorVisible_; }
    bool TerminatorChecked() const { return terminatorChecked_; }
    bool TerminatorAvailable() const { return terminatorAvailable_; }
    const QString& TerminatorCaption() const { return terminatorCaption_; }
    bool FixBaudrate() const { return fixBaudrate_; }
    const QStringList& ModelMenu() const { return modelMenu_; } // each name once; ModelMenuGroups() groups them
    const QString& Caption() const { return caption_; }
    void ProtocolMenuClicked(int version); // "V1" / "V2"
    void DeviceChangeNotification();       // arrived, removed or nodes changed
    void PortDeviceTimer();                // the 300 ms one-shot timer's step
    void PortMessage(int kind, const QString& name);

    // ---- scan
    void ScanToggleClicked(bool down);
    void ActionScanStartExecute();
    void ActionScanStopExecute();
    int CheckDeviceByHeader(const uint8_t* header, THeaderIdentity& out);
    void DeviceListColumnAdd(const TDXAXRXMemoryMap& header);
    void DevicelistColumnClear();
    void DeviceListSelect(int row); // the user selected a row: that device is read (ReadingAll)
    void QuickScanClicked(bool on);
    // "Measure" beside the timeout offset: times pings of a device that answered and offers
    // an offset for what was seen.
    void ActionMeasureOffsetExecute();
    bool MeasureOffsetEnabled() const;

    // ---- grid
    void BuildGrid(uint16_t modelno);
    void ClearTableValues();
    void ClearCurrentDevice();
    bool SelectCurrentDevice(uint16_t modelno);
    void AcceptReceived(uint8_t id, const uint8_t* bytes, int start, int count, uint16_t status,
                        bool visibleOnly, bool noList, bool force);
    void ShowRange(const uint8_t* bytes, int start, int count, bool visibleOnly, bool force);
    // Read All off the main thread; the lamp, the grid and the device list follow as it goes.
    void ReadAll();
    bool ReadingAll() const { return readAll_ != nullptr; }

    // ---- foreground sequences (the steps that wait on the bus or on a device's restart)
    // One sequence waits at a time, for a Read All, one bus exchange or a pause; `next` runs on
    // this thread when the wait is over. A newer foreground action, closing the port or the
    // program ends the waiting sequence, and its `next` never runs.
    void ReadAllThen(std::function<void()> next);
    // `exchange` runs on a worker under the bus lock and must touch nothing but the bus.
    void ExchangeThen(std::function<bool(uint16_t& status)> exchange, std::function<void(bool ok, uint16_t status)> next);
    void PauseThen(int ms, std::function<void()> next);
    bool SequencePending() const { return readAll_ || exchange_ || pause_.isActive(); }
    // Changes whenever a sequence ends or another begins: tells whose the pending one is.
    uint64_t SequenceNumber() const { return sequenceNumber_; }
    // Read All on this thread (for the steps that use the table read at once).
    void ActionReadAllExecute();
    bool CanEditCell(int col, int row);               // edit gate
    std::optional<TCellEditor> BeginEdit(int row);    // choosing the editor (takes the bus lock)
    void EndEdit(const std::optional<QString>& text); // committed text, or nullopt when cancelled
    bool EditorOpen() const { return editorHoldsLock_; }
    void ReleaseEditorLock();          // ends an open editor without a commit
    int GridRowAtClick(int row) const; // the row a mouse press selects
    void TargetIdChanged(int id);      // spin box changed by hand
    void ModelMenuChosen(const QString& name);
    void SetGridWindow(int topRow, int visibleRows);

    // ---- indicators and status bar (StatusChanged tells the view)
    QColor CommLedColour() const { return commLedColour_; }
    const QString& CommLedHint() const { return commLedHint_; }
    const std::array<TIndicator, 8>& Alarm() const { return alarm_; }
    const QString& P2ErrorText() const { return p2ErrorText_; }
    bool P2ErrorVisible() const { return p2ErrorVisible_; }
    const std::array<QString, 2>& StatusPanel() const { return statusPanel_; } // protocol, cycle time
    const QString& StatusMessage() const { return statusMessage_; }            // stale values, a refused write, a saved file
    const QString& StatusMessageHint() const { return statusMessageHint_; }    // its full explanation
    bool StatusMessageAlert() const { return statusMessageAlert_; }            // false: only news, not a fault
    int Progress() const { return progress_; }

    // ---- monitoring
    void AutoUpdateToggleClicked(bool down);
    void ActionAutoUpdateStartExecute();
    void ActionAutoUpdateStopExecute();
    // Monitoring runs, or its Read All is under way and it starts after it.
    bool Monitoring() const { return AssignedMMThreadAutUpdate() || monitoringStarting_; }
    void SaveToFile();
    // The values shown no longer follow the device: greyed, and `text` in the status bar (`hint`
    // its hint) until the next read.
    void ValuesStale(const QString& text, const QString& hint);

    // ---- left panel (Changed tells the view)
    const TLeftPanel& LeftPanel() const { return leftPanel_; }
    int TargetID() const { return targetId_; }
    // The ID box shows `id` and the table stays (the device's new ID after a factory reset);
    // TargetIdChanged is the user's change.
    void ShowTargetId(int id);
    bool AdvPing() const { return advPing_; }
    void SetAdvPing(bool on);
    bool QuickScan() const { return quickScan_; } // only the speeds the catalogue's models can be set to

    // ---- "Detected Devices" (DeviceListChanged tells the view)
    const std::vector<TDeviceListRow>& DeviceList() const { return deviceList_; }
    int DeviceListIndex() const { return deviceListIndex_; } // -1 = none
    void ShowDeviceList(std::vector<TDeviceListRow> rows);   // none selected
    void DeviceListDeleteKey(int row);

    // ---- grid (its model tells the view)
    TGridModel& Grid() { return grid_; }
    const TGridModel& Grid() const { return grid_; }
    int TargetAdr() const { return targetAdr_; } // the item an open editor writes, -1 = none

    // ---- port and monitoring state the view and the tests read
    uint32_t COMUserBaudrate() const { return comUserBaudrate_; }
    uint32_t SysMaxBaudrate() const { return sysMaxBaudrate_; }
    bool OVER3M() const { return over3M_; }
    int32_t OldPortNum() const { return oldPortNum_; }
    virelo::TIFType IFType() const { return ifType_; }
    double MonitoringCycle() const { return diftt_; }                         // seconds, the last cycle's
    void SetDesktopFolder(const QString& folder) { desktopFolder_ = folder; } // empty = the desktop

    // ---- state shared with the worker threads and the tool windows
    int32_t NORVAN_VER = -1;
    uint64_t devid = 0;
    TCurrentDevice CurrentDevice;
    bool DoEdit = false;
    TBusLibrary Bus;
    std::recursive_mutex BusLock;

    TMMThreadScan* MMThreadScan = nullptr;
    TMMThreadAutoUpdate* MMThreadAutoUpdate = nullptr;
    TMainThreadSteps Steps;
    virelo::TSendData* Channel() { return channel_.get(); }
    virelo::TIniGT& Settings() { return ini_; }
    TPlatform& Platform() { return parts_.platform; }

    // TARVIK.INI's section for the settings this program has beyond the classic [SYS] keys.
    static constexpr const char* kOwnSection = "VIRELO";
    static constexpr int kRefusalHoldMs = 3000;
    static constexpr int kReadBackDelayMs = 100; // after a refused write

signals:
    void PortChanged();   // the top bar: port entries, speed, port button, status text
    void StatusChanged(); // the lamps, the protocol error, the status bar and progress
    void MenusChanged();  // the panel's and the grid's menus, and the window's caption
    void Changed();       // the left panel, the current device and what follows from them
    void DeviceListChanged();
    void EditorEndRequested(); // close an open cell editor without commit
    void FocusGrid();
    void ProcessEnd(); // the process must end at once

private:
    TLeftPanel leftPanel_;
    int targetId_ = 1;
    bool advPing_ = false;
    bool quickScan_ = false;
    std::vector<TDeviceListRow> deviceList_;
    int deviceListIndex_ = -1;
    TGridModel grid_;
    int gridTopRow_ = 1, gridVisibleRows_ = 25;
    int32_t targetAdr_ = -1;
    int32_t canEditCnt_ = 0, cancelCnt_ = 0;
    uint32_t comUserBaudrate_ = 0;
    uint32_t sysMaxBaudrate_ = 3000000;
    bool over3M_ = false;
    int32_t oldPortNum_ = -1;
    int64_t pcount_ = 1000000000;
    virelo::TIFType ifType_ = virelo::dxIF_ETC;
    QString formcap_;
    // Counts the user's writes to the device (under BusLock): a monitoring read that began
    // before one is not shown, so that it cannot undo the written value on the screen.
    uint64_t tableWrites_ = 0;
    QString desktopFolder_; // where "tarviklog" goes; empty = the desktop
    // Monitoring state shared with its thread (main-thread copies refreshed by its steps).
    double diftt_ = 0;

    std::vector<TPortEntry> portEntries_;
    int portIndex_ = -1;
    int selectedPortNumber_ = 0;
    bool portBoxEnabled_ = true;
    QString speedText_;
    QStringList speedList_;
    bool speedBoxEnabled_ = true;
    QString portButtonCaption_ = QStringLiteral("Port &Open");
    bool portButtonDown_ = false;
    QString statusText_ = QStringLiteral("[]");
    QColor commLedColour_ = colours::Green;
    QString commLedHint_;
    std::array<TIndicator, 8> alarm_;
    QString p2ErrorText_ = QStringLiteral("-");
    bool p2ErrorVisible_ = false;
    std::array<QString, 2> statusPanel_;
    QString statusMessage_;
    QString statusMessageHint_;
    bool statusMessageAlert_ = false;
    int progress_ = 0;
    int timeOutOffset_ = 50;
    int autoUpdateDelay_ = 50;
    bool terminatorEnabled_ = false, terminatorVisible_ = false, terminatorChecked_ = false, terminatorAvailable_ = false;
    QString terminatorCaption_;
    bool fixBaudrate_ = false;
    QStringList modelMenu_;
    QString caption_;

    // The model the grid's rows were last laid out for: another layout's value texts mean nothing.
    int gridProtocol_ = -1;
    uint16_t gridModel_ = 0;
    friend class TMMThreadScan;
    friend class TMMThreadAutoUpdate;
    void EnableChildren(bool enabled);
    void setProtocolControls(int version);
    void readSettings();
    void writeSettings();
    void applyActionsAfterScan();
    friend class TMMThreadReadAll;
    TReadAllStage readAllStep(TReadAllStage stage, bool ok, uint16_t status, const std::vector<uint8_t>& bytes);
    void readAllEnded();
    int readAllTable(std::vector<uint8_t>& bytes, TReadAllStage stage) const; // the table's bytes; the length to read
    void startReadAll(TReadAllStage first);
    bool readAllBlock(uint64_t handle, uint8_t id, std::vector<uint8_t>& bytes, int length, uint16_t& status);
    // The waiting foreground sequence ends: a running read or exchange after its current
    // exchange, its result unused; a pause at once.
    void endSequence();
    bool rangeError(uint16_t status) const;
    void finishReadAll(uint16_t status);
    void readAllFailed(uint16_t status);
    friend class TBusExchangeThread;
    void exchangeEnded();
    void startMonitoringThread();
    void saveGrid();
    QString editRevertText(const TMemMapInfo& item, uint64_t raw) const;
    void writeItem(int address, const uint8_t* bytes, int width);
    const TMemMapInfo* itemAt(int address) const;
    int valueSpan(int row) const;
    void valuesCurrent();
    void showAlarms();
    void holdRefusal(int address, uint16_t status);
    void endRefusalHold();
    void updateStatusMessage();
    void clearSavedNotice();
    void scanThreadEnded();
    void startScanThread();
    void startCancelTimer();
    TMsgResult messageBox(const QString& text, const QString& title, TMsgKind kind, TMsgButtons buttons);
    void showWarningLater(const QString& text);

    Parts parts_;
    virelo::TIniGT ini_;
    std::unique_ptr<virelo::TSendData> channel_;
    virelo::TPortHandOver handOver_;
    QTimer deviceTimer_;
    QTimer scanStopTimer_;
    QTimer cancelTimer_;
    // A refused write stays on the indicators and in the status bar for a while, however many
    // monitoring cycles report since.
    QTimer refusalHold_;
    uint16_t heldStatus_ = 0;
    uint16_t lastStatus_ = 0;
    QString refusalText_, refusalHint_, staleText_, staleHint_;
    QString savedText_, savedHint_; // where Save To File wrote, until a fault or the next read
    bool editorHoldsLock_ = false;
    TMMThreadReadAll* readAll_ = nullptr;
    TBusExchangeThread* exchange_ = nullptr;
    QTimer pause_;
    bool lastExchangeOk_ = false;
    uint16_t lastExchangeStatus_ = 0;
    std::function<void()> next_; // the waiting sequence's next step
    uint64_t sequenceNumber_ = 0;
    bool monitoringStarting_ = false; // that step starts the monitoring
    bool closed_ = false;
    bool settingsErrorShown_ = false;
    bool created_ = false;
};

// The version shown in the caption, major.minor.release.build.
QString ProgramVersion();

} // namespace tarvik
