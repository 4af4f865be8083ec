// The control-table grid: layout, Read All, received bytes, the edit gate, editors and commits.
#include "AutoUpdate.h"
#include "Form1.h"
#include "ReadAll.h"

#include "catalogue/Decode.h"
#include "catalogue/ModelTable.h"

#include <QLocale>

#include <cstring>
#include <QTimer>

namespace tarvik {

namespace {
// Fixed colours come packed with red in the lowest byte, so 0x0000FF gives QColor(255, 0, 0),
// plain red. A role outside the three cases falls through to an invalid QColor, which the grid
// model treats as no background at all.
QColor cellColour(TItemsDest dest)
{
    const TCellColour c = CellColour(dest);
    switch (c.role) {
    case TCellColourRole::Fixed: return QColor(c.bgr & 0xFF, (c.bgr >> 8) & 0xFF, (c.bgr >> 16) & 0xFF);
    case TCellColourRole::ThreeDLight: return QColor(227, 227, 227);
    case TCellColourRole::Window: return QColor(255, 255, 255);
    }
    return {};
}

// Tells whether an item spanning w bytes can be shown and edited. ShowRange skips a row that fails
// this, and EndEdit refuses a commit to it.
bool widthShown(const TMemMapInfo& item, int w)
{
    if (w != 1 && w != 2 && w != 3 && w != 4 && w != 8)
        return false;
    // A float is handled as exactly four raw bytes and an edSInt11 value as two, so any other span
    // would be decoded from the wrong bytes.
    if (item.EditType == edFloat32 && w != 4)
        return false;
    if (item.EditType == edSInt11 && w != 2)
        return false;
    return true;
}
} // namespace

// Items are indexed by control-table address, not by grid row. An address outside the current
// model gives null, so callers can pass -1 or a stale address and test the result.
const TMemMapInfo* TForm1::itemAt(int address) const
{
    const auto& items = CurrentDevice.Items;
    if (address < 0 || static_cast<size_t>(address) >= items.size())
        return nullptr;
    return &items[static_cast<size_t>(address)];
}

// The number of bytes the value at this row takes, since each merged row stands for one address. A
// row inside another row's merge gives 0, which EndEdit takes as nothing to write.
int TForm1::valueSpan(int row) const
{
    if (grid_.MergeLeader(row) != row)
        return 0;
    return grid_.Span(row);
}

// A model that is found opens the edit gate. One that is not found leaves DoEdit as it was, so a
// caller that wants the gate shut must do that itself, as TargetIdChanged does.
bool TForm1::SelectCurrentDevice(uint16_t modelno)
{
    const bool found = tarvik::SelectCurrentDevice(CurrentDevice, NORVAN_VER, modelno);
    if (found)
        DoEdit = true;
    return found;
}

void TForm1::ClearCurrentDevice() { tarvik::ClearCurrentDevice(CurrentDevice, NORVAN_VER); }

// Lays the grid out for a model in two passes: the first numbers the rows that are shown, the
// second merges them. Everything happens inside one BeginLayout/EndLayout pair, so the view sees
// only the finished result.
void TForm1::BuildGrid(uint16_t modelno)
{
    SelectCurrentDevice(modelno);
    const TDXDeviceInfo& row = CurrentDevice.DeviceInfo;
    auto& items = CurrentDevice.Items;
    const int length = static_cast<int>(items.size());
    grid_.BeginLayout();
    grid_.ClearSpans();
    // Room for every address plus the title row. Hidden items leave some of it unused, and the
    // count is cut to the real one after the first pass.
    grid_.SetRowCount(length + 1);
    grid_.SetCell(0, 0, QStringLiteral("NO"));
    grid_.SetCell(1, 0, QStringLiteral("Item"));
    grid_.SetCell(2, 0, QStringLiteral("Value"));
    int r = 0;
    for (int a = 0; a < length; ++a) {
        TMemMapInfo& item = items[static_cast<size_t>(a)];
        // Hidden addresses take no row, so row and address drift apart: if only address 2 is
        // hidden among 0 to 3, the realrow values are 1, 2, -1 and 3. Code that needs the address
        // of a row reads it from column 0.
        if (item.nonsense) {
            item.realrow = -1;
            continue;
        }
        item.realrow = static_cast<int16_t>(r + 1);
        grid_.SetCell(0, r + 1, QString::number(a));
        grid_.SetCell(1, r + 1, QString::fromStdString(item.Caption));
        grid_.SetValueColour(r + 1, cellColour(item.ItemsDest));
        ++r;
    }
    grid_.SetRowCount(r + 1);
    // The rows keep the texts they held; under another model's layout those are decoded by
    // other items (a position shown as a speed), so they go.
    if (gridProtocol_ != row.protocol || gridModel_ != row.modelno)
        for (int k = 1; k <= r; ++k)
            grid_.SetCell(2, k, QString());
    gridProtocol_ = row.protocol;
    gridModel_ = row.modelno;
    // MargeNext counts the rows that follow the leader, so a two-byte item with MargeNext 1 gets a
    // span of 2. This has to come after the final row count, because SetSpan ignores rows beyond
    // the end and clips its followers to it.
    for (int a = 0; a < length; ++a) {
        const TMemMapInfo& item = items[static_cast<size_t>(a)];
        if (!item.nonsense && item.MargeNext > 0)
            grid_.SetSpan(item.realrow, item.MargeNext + 1);
    }
    grid_.EndLayout();
}

// Empties the table image and the value cells but keeps the layout. Both counters go back to zero,
// so the question about editing unread values can be asked again.
void TForm1::ClearTableValues()
{
    CurrentDevice.CtrlTable.Byte.fill(0);
    for (int r = 1; r < grid_.RowCount(); ++r)
        if (!grid_.Cell(2, r).isEmpty())
            grid_.SetCell(2, r, QString());
    canEditCnt_ = 0;
    cancelCnt_ = 0;
    valuesCurrent();
}

// Records the part of the grid in view for the visible-only passes of ShowRange, which add a small
// margin: with top row 10 and 20 visible rows, rows 9 to 32 are decoded.
void TForm1::SetGridWindow(int topRow, int visibleRows)
{
    gridTopRow_ = std::max(1, topRow);
    gridVisibleRows_ = std::max(1, visibleRows);
}

// Copies received bytes into the table image and refreshes the value cells whose items start in
// that range. A range that is empty or leaves the table is dropped whole, before anything is
// written.
void TForm1::ShowRange(const uint8_t* bytes, int start, int count, bool visibleOnly, bool force)
{
    auto& image = CurrentDevice.CtrlTable.Byte;
    if (count <= 0 || start < 0 || start + count > TDXAXRXMemoryMap::kSize)
        return;
    const uint8_t first = bytes[0];
    bool changed = false;
    for (int k = 0; k < count; ++k)
        if (image[static_cast<size_t>(start + k)] != first)
            changed = true;
    // The caller may pass the image itself, as finishReadAll does, and then there is nothing to
    // copy. memmove also allows for a source that overlaps the image.
    if (bytes != &image[static_cast<size_t>(start)])
        std::memmove(&image[static_cast<size_t>(start)], bytes, static_cast<size_t>(count));
    if (!changed && !force)
        return;
    for (int a = start; a < start + count; ++a) {
        const TMemMapInfo* item = itemAt(a);
        if (!item)
            continue;
        const int r = item->nonsense ? -1 : item->realrow;
        const int w = r == -1 ? 0 : grid_.Span(r);
        // Only the leading row of a merge carries the value; the rows under it hold no text of
        // their own.
        if (r != -1 && grid_.MergeLeader(r) != r)
            continue;
        if (r == -1 || w <= 0 || !widthShown(*item, w))
            continue;
        // rows out of sight are skipped before their text is built: a monitoring cycle decodes a screenful
        if (visibleOnly && (r < gridTopRow_ - 1 || r > gridTopRow_ + gridVisibleRows_ + 2))
            continue;
        // An item near the end of the table may need more bytes than are left, and decoding it
        // would read past the image.
        if (a + ItemByteCount(*item) > TDXAXRXMemoryMap::kSize)
            continue;
        // Unchanged bytes under an unchanged rule give the text the cell already shows.
        const uint64_t raw = ItemRawValue(*item, &image[static_cast<size_t>(a)]);
        // The catalogue's entry names the rule: the device's copy may be made anew at the same address.
        const TGridModel::TValueSource source{raw, CurrentDevice.DeviceInfo.MemMapInfo + a, item->EditType, item->EUConvGain};
        if (grid_.ShowsValue(r, source))
            continue;
        grid_.SetValue(r, QString::fromStdString(ItemValueText(*item, raw)), source);
    }
}

// Takes in bytes that came from the device or were just written to it: lamp and status first, then
// the cells, then what the form derives from the image. ShowRange must run before the derived
// part, because that reads the image ShowRange has just filled.
void TForm1::AcceptReceived(uint8_t /*id*/, const uint8_t* bytes, int start, int count, uint16_t status,
                            bool visibleOnly, bool noList, bool force)
{
    SetCommLed(QStringLiteral("OK"), colours::Lime);
    ShowDeviceStatus(status);
    ShowRange(bytes, start, count, visibleOnly, force);
    const TDXDeviceInfo& row = CurrentDevice.DeviceInfo;
    const auto& image = CurrentDevice.CtrlTable;
    bool headerChanged = false;
    // When the range covers the ID byte, the target ID follows the device, so a written ID is used
    // for the next exchange. The range is half open: start 0 and count 10 cover addresses 0 to 9.
    if (row.address_id >= start && row.address_id < start + count) {
        targetId_ = image.Byte[row.address_id];
        headerChanged = true;
    }
    if (row.address_baudrate >= start && row.address_baudrate < start + count) {
        const uint32_t speed = BaudIndToRealbaudrate(row, image.Byte[row.address_baudrate]);
        // With fixBaudrate_ set the port stays at its speed, though the device list is still told
        // of the change.
        if (!fixBaudrate_)
            changecombaud(speed);
        headerChanged = true;
    }
    if (!noList && headerChanged)
        DeviceListColumnAdd(image);
    // These are taken from the whole image, even when the range touched none of their bytes. The
    // control mode has to be known before the items that depend on it are updated.
    CurrentDevice.ID = image.Byte[row.address_id];
    CurrentDevice.Baudrate = BaudIndToRealbaudrate(row, image.Byte[row.address_baudrate]);
    CurrentDevice.DXCtrlMode = DeriveCtrlMode(row.CtrlModeType, image);
    UpdateModeDependentItems(CurrentDevice);
    emit Changed();
}

bool TForm1::rangeError(uint16_t status) const
{
    // With NORVAN_VER 2 the error is a number and bit 7 is masked out, so 0x04 and 0x84 both match
    // while 0x0104 does not. Otherwise the errors are separate bits, and 0x08 counts whatever else
    // is set.
    if (NORVAN_VER == 2)
        return (status & 0xFF7F) == 4;
    return (status & 0x08) != 0;
}

// Shows a completed read. The bytes are already in the image, so AcceptReceived gets a pointer to
// the image itself and its full model length.
void TForm1::finishReadAll(uint16_t status)
{
    DoEdit = true;
    valuesCurrent();
    AcceptReceived(static_cast<uint8_t>(targetId_), CurrentDevice.CtrlTable.Byte.data(), 0,
                   CurrentDevice.DeviceInfo.MemMapInfoLength, status, false, false, false);
    // AcceptReceived lists the device only when the range covers its ID or speed address; this
    // call does it for every completed read.
    DeviceListColumnAdd(CurrentDevice.CtrlTable);
}

void TForm1::ReadAll()
{
    if (!comactive() || readAll_)
        return;
    clearSavedNotice();
    // An open editor holds the bus lock on this thread: the read runs here, as it always did.
    if (editorHoldsLock_) {
        // A worker thread would wait in readAllBlock for the lock this thread keeps until the
        // editor closes. Reading here instead takes BusLock a second time on the same thread, so
        // this path relies on a lock that allows that.
        ActionReadAllExecute();
        return;
    }
    endSequence();
    startReadAll(TReadAllStage::Identify);
}

// Runs a Read All and then next, whether or not the read succeeded; next has to check the result
// itself. If the port is closed, next is dropped, and so is any step that was pending before.
void TForm1::ReadAllThen(std::function<void()> next)
{
    endSequence();
    if (!comactive())
        return;
    clearSavedNotice();
    if (editorHoldsLock_) {
        ActionReadAllExecute();
        // Called directly and not stored in next_, because ActionReadAllExecute calls endSequence,
        // which would clear it.
        next();
        return;
    }
    next_ = std::move(next);
    startReadAll(TReadAllStage::Identify);
}

// Runs one exchange on its own thread and hands its outcome to next, through the two fields
// exchangeEnded fills before it runs the stored step.
void TForm1::ExchangeThen(std::function<bool(uint16_t&)> exchange, std::function<void(bool, uint16_t)> next)
{
    endSequence();
    if (!comactive())
        return;
    exchange_ = new TBusExchangeThread(*this, std::move(exchange));
    next_ = [this, next = std::move(next)] { next(lastExchangeOk_, lastExchangeStatus_); };
    exchange_->Start();
}

// Stores the step before the timer starts. endSequence both clears the step and stops the timer,
// so a later command cancels the pause.
void TForm1::PauseThen(int ms, std::function<void()> next)
{
    endSequence();
    if (!comactive())
        return;
    next_ = std::move(next);
    pause_.start(ms);
}

// The form owns the thread through readAll_ until endSequence or readAllEnded deletes it. Callers
// run endSequence first, since a thread still held here would be lost. The ID is fixed at the
// start, so a later change of target does not redirect this read.
void TForm1::startReadAll(TReadAllStage first)
{
    readAll_ = new TMMThreadReadAll(*this, static_cast<uint8_t>(targetId_), first);
    readAll_->Start();
}

void TForm1::ActionReadAllExecute()
{
    if (!comactive())
        return;
    endSequence();
    const auto id = static_cast<uint8_t>(targetId_);
    std::vector<uint8_t> bytes;
    // readAllStep names the next stage, and the stages only move forward. From Identify there are
    // at most three reads: Identify, AfterReset and Final, when the first one ends in a range
    // error. The length is taken anew each round because a step may have laid out another model.
    for (TReadAllStage stage = TReadAllStage::Identify; stage != TReadAllStage::Done;) {
        const int length = readAllTable(bytes, stage);
        uint16_t status = 0;
        SetCommLed(QStringLiteral("Sending"), colours::Yellow);
        const bool ok = readAllBlock(devid, id, bytes, length, status);
        stage = readAllStep(stage, ok, status, bytes);
    }
}

// Prepares the buffer and length for one read. The buffer starts as a copy of the current table,
// so addresses beyond the length keep their values when readAllStep copies all of it back. Only
// the Header stage reads a fixed 9 bytes; the clamp keeps a model's length inside the table.
int TForm1::readAllTable(std::vector<uint8_t>& bytes, TReadAllStage stage) const
{
    const auto& table = CurrentDevice.CtrlTable.Byte;
    bytes.assign(table.begin(), table.end());
    const int length = stage == TReadAllStage::Header ? 9 : CurrentDevice.DeviceInfo.MemMapInfoLength;
    return std::clamp(length, 0, static_cast<int>(table.size()));
}

// Any thread: the bus lock makes it one exchange among the others.
bool TForm1::readAllBlock(uint64_t handle, uint8_t id, std::vector<uint8_t>& bytes, int length, uint16_t& status)
{
    std::lock_guard lock(BusLock);
    status = 0;
    // A length of zero fails without using the bus and leaves status at 0. The buffer must already
    // hold at least length bytes, which readAllTable ensures.
    return length > 0 && Bus.ReadBlockData(handle, id, 0, bytes.data(), length, &status) != 0;
}

// Cancels whatever is under way, and returns only when no worker is left. It blocks until a
// running thread finishes, so nothing started afterwards competes with an old read or an old step.
void TForm1::endSequence()
{
    // The step goes first, so that nothing later in this function can set it off.
    next_ = nullptr;
    ++sequenceNumber_;
    pause_.stop();
    // Monitoring was still waiting for its first read, so its button comes up again.
    if (std::exchange(monitoringStarting_, false)) {
        leftPanel_.autoUpdateDown = false;
        emit Changed();
    }
    // The pointer is cleared before the wait, so an end notice that arrives late finds nothing to
    // handle in readAllEnded.
    if (TMMThreadReadAll* running = std::exchange(readAll_, nullptr)) {
        running->Terminate();
        running->WaitFor();
        delete running;
    }
    // An exchange is not told to stop; it is waited for until it completes.
    if (TBusExchangeThread* running = std::exchange(exchange_, nullptr)) {
        running->WaitFor();
        delete running;
    }
}

void TForm1::readAllEnded()
{
    // A read ended by endSequence, or one started since, is not this one.
    if (!readAll_ || !readAll_->Terminated())
        return;
    TMMThreadReadAll* ended = std::exchange(readAll_, nullptr);
    ended->WaitFor();
    delete ended;
    monitoringStarting_ = false;
    // The step is moved out before it runs, since it may start another sequence and store its own
    // step in next_.
    if (auto next = std::exchange(next_, nullptr))
        next();
}

void TForm1::exchangeEnded()
{
    if (!exchange_ || !exchange_->Terminated())
        return;
    TBusExchangeThread* ended = std::exchange(exchange_, nullptr);
    ended->WaitFor();
    // The results are copied before the thread is deleted, because the step stored by ExchangeThen
    // reads them from these fields.
    lastExchangeOk_ = ended->Ok();
    lastExchangeStatus_ = ended->Status();
    delete ended;
    if (auto next = std::exchange(next_, nullptr))
        next();
}

// Said where the user looks, not only by the lamp: the ID and speed are the usual culprits.
void TForm1::readAllFailed(uint16_t status)
{
    const QString where = QStringLiteral("ID %1").arg(targetId_);
    const QString speed = QStringLiteral("%1 bps").arg(comUserBaudrate_);
    // From 256 up, the status says that no usable answer came; below that it is the device's own
    // error byte. That byte is shown as two hex digits, so 4 appears as 0x04 and 36 as 0x24.
    if (status >= 256) {
        const QString what = (status & VBUS_ERR_TIMEOUT) ? QStringLiteral("no answer") : QStringLiteral("no valid answer");
        ValuesStale(where + ": " + what + " at " + speed,
                    "Read All got " + what + " from " + where + " at " + speed
                        + ". Check the target ID, the speed and the cable, or scan the bus.");
    } else {
        ValuesStale(where + ": read refused at " + speed,
                    QStringLiteral("%1 answered Read All with error 0x%2; the values shown are not its table.")
                        .arg(where)
                        .arg(status, 2, 16, QLatin1Char('0')));
    }
}

// The device's table as the current model has it; a model number that names another model lays
// out that model's grid and reads again; a range error (the table is shorter than the model's)
// starts over from the unknown model.
TReadAllStage TForm1::readAllStep(TReadAllStage stage, bool ok, uint16_t status, const std::vector<uint8_t>& bytes)
{
    auto& table = CurrentDevice.CtrlTable.Byte;
    // Done ahead of the switch and for failed reads too, because the stages below take the model
    // number from the image.
    std::copy_n(bytes.begin(), std::min(bytes.size(), table.size()), table.begin());
    switch (stage) {
    case TReadAllStage::Header:
        ShowDeviceStatus(status);
        if (!ok) {
            // the listed device no longer answers there: its row goes
            parts_.platform.Sound(TSound::Beep);
            readAllFailed(status);
            // The index is checked against the list as it is now, then set to -1, so a second
            // failure cannot remove another row.
            if (deviceListIndex_ >= 0 && deviceListIndex_ < static_cast<int>(deviceList_.size()))
                deviceList_.erase(deviceList_.begin() + deviceListIndex_);
            deviceListIndex_ = -1;
            emit DeviceListChanged();
            return TReadAllStage::Done;
        }
        SelectCurrentDevice(0);
        BuildGrid(CurrentDevice.CtrlTable.protocol1_ModelNumber());
        return TReadAllStage::Identify;
    case TReadAllStage::Identify:
        ShowDeviceStatus(status);
        if (ok) {
            // The laid-out model and the number in the table agree, so the bytes just read are the
            // right ones and no second read is needed.
            if (CurrentDevice.DeviceInfo.modelno == CurrentDevice.CtrlTable.u16(0)) {
                if (SelectCurrentDevice(0)) {
                    BuildGrid(CurrentDevice.CtrlTable.u16(0));
                    finishReadAll(status);
                }
                return TReadAllStage::Done;
            }
            if (!SelectCurrentDevice(CurrentDevice.DeviceInfo.modelno))
                return TReadAllStage::Done;
            BuildGrid(CurrentDevice.DeviceInfo.modelno);
            return TReadAllStage::Final;
        }
        if (rangeError(status)) {
            ClearCurrentDevice();
            BuildGrid(0);
            return TReadAllStage::AfterReset;
        }
        // Any other failure gets one more try, laid out by the model number the image holds.
        BuildGrid(CurrentDevice.CtrlTable.u16(0));
        return TReadAllStage::Final;
    case TReadAllStage::AfterReset:
        // The result of this read is not checked here; it only supplies a model number for the
        // layout. The Final read decides between success and failure.
        BuildGrid(CurrentDevice.CtrlTable.u16(0));
        return TReadAllStage::Final;
    case TReadAllStage::Final:
        ShowDeviceStatus(status);
        if (ok)
            finishReadAll(status);
        else
            readAllFailed(status);
        return TReadAllStage::Done;
    case TReadAllStage::Done:
        break;
    }
    return TReadAllStage::Done;
}

// A click on the title row counts as row 1, and a click inside a merge goes to its leader: with a
// span of 4 from row 5, a click on row 7 gives 5.
int TForm1::GridRowAtClick(int row) const
{
    if (row < 1)
        row = 1;
    return grid_.MergeLeader(row);
}

// Decides whether a cell may be edited, and may ask the user. Only the value column qualifies, and
// the address comes from column 0 because hidden items shift the rows.
bool TForm1::CanEditCell(int col, int row)
{
    if (col != 2 || row < 1)
        return false;
    bool isAddress = false;
    const int address = grid_.Cell(0, row).toInt(&isAddress);
    const TMemMapInfo* item = isAddress ? itemAt(address) : nullptr;
    // a running Read All may lay the grid out anew under the editor, and a whole-device
    // command's next step may change the device under it
    if (!item || !comactive() || MMThreadScan || SequencePending() || item->ItemsDest == dsROM)
        return false;
    // The question comes only while both counters are zero. A yes sets DoEdit and so opens the
    // other writable cells too; a no sets cancelCnt_, so the next click is refused without asking
    // again.
    if (!DoEdit && grid_.Cell(2, row).isEmpty() && canEditCnt_ == 0 && cancelCnt_ == 0) {
        if (AskWarning(QStringLiteral("It unread.\nWould you like to edit?")) == TMsgResult::Ok) {
            ++canEditCnt_;
            cancelCnt_ = 0;
            DoEdit = true;
            cancelTimer_.stop();
        } else {
            ++cancelCnt_;
            canEditCnt_ = 0;
            DoEdit = false;
            cancelTimer_.start();
        }
    }
    return DoEdit;
}

// Describes the editor for a row and takes the bus lock, which stays held until EndEdit or
// ReleaseEditorLock. Each successful call needs one of them, or other threads stay shut out of the
// bus.
std::optional<TCellEditor> TForm1::BeginEdit(int row)
{
    if (row < 1)
        return std::nullopt;
    bool isAddress = false;
    int address = grid_.Cell(0, row).toInt(&isAddress);
    if (!isAddress)
        address = -1;
    // The flag keeps a second BeginEdit from locking twice, since the release unlocks once.
    if (!editorHoldsLock_) {
        BusLock.lock();
        editorHoldsLock_ = true;
    }
    // The address is remembered, not the row, so the commit finds its item again through realrow.
    // With -1, EndEdit writes nothing.
    targetAdr_ = address;
    TCellEditor editor;
    editor.kind = TEditorKind::Text;
    const TMemMapInfo* item = itemAt(address);
    if (item && grid_.MergeLeader(row) == row) {
        const TEditorSetup setup = EditorFor(*item);
        editor.kind = item->EditType == edFloat32 ? TEditorKind::Text : setup.kind;
        editor.min = setup.min;
        editor.max = setup.max;
        editor.maxLength = setup.maxLength;
        editor.hexPrefix = item->EditType == edHex;
        for (const std::string& e : setup.entries)
            editor.entries << QString::fromStdString(e);
    }
    // Strips the cell text to what is typed: a list cell such as "1 (On)" becomes "1", and "0x1F"
    // becomes "1F", with hexPrefix telling the editor about the prefix.
    QString text = grid_.Cell(2, row);
    const int blank = text.indexOf(' ');
    if (blank > 0)
        text = text.left(blank);
    text.remove(QStringLiteral("0x"));
    editor.text = text;
    return editor;
}

void TForm1::ReleaseEditorLock()
{
    if (!editorHoldsLock_)
        return;
    // Cleared before the signal goes out, so an EndEdit that follows does not unlock again.
    // targetAdr_ stays, so that EndEdit still knows its item.
    editorHoldsLock_ = false;
    BusLock.unlock();
    emit EditorEndRequested();
}

// The text put back after a refused commit, built from the bytes in the image.
QString TForm1::editRevertText(const TMemMapInfo& item, uint64_t raw) const
{
    const int w = ItemByteCount(item);
    switch (item.EditType) {
    case edUint: return QString::number(raw);
    case edSint: return QString::number(DecodeItem(item, raw).integer);
    case edHex: {
        QString t = QStringLiteral("0x");
        // Highest byte first, two digits each: 0x1F in a two-byte item becomes 0x001F. Upper case
        // is applied to the digits alone, so the prefix keeps its small x.
        for (int k = w - 1; k >= 0; --k)
            t += QStringLiteral("%1").arg((raw >> (8 * k)) & 0xFF, 2, 16, QChar('0')).toUpper();
        return t;
    }
    case edSInt11: return QString::number(DecodeItem(item, raw).integer);
    case edFloat32: return QString::number(DecodeItem(item, raw).real);
    case edList: {
        QString t = QString::number(raw);
        if (item.DataList)
            if (const auto line = DataListLine(*item.DataList, raw))
                t += " (" + QString::fromUtf8(line->data(), static_cast<int>(line->size())) + ")";
        return t;
    }
    }
    return QString::number(raw);
}

// Ends an edit: parses the text by the item's type, constrains it, splits it into bytes and writes
// them. No text means the edit was cancelled, and then only the lock and the address are given up.
void TForm1::EndEdit(const std::optional<QString>& committed)
{
    // Released before any parsing or writing; writeItem takes the lock for itself.
    if (editorHoldsLock_) {
        editorHoldsLock_ = false;
        BusLock.unlock();
    }
    const int address = targetAdr_;
    targetAdr_ = -1;
    if (!committed)
        return;
    // Looked up again, because the layout may have changed while the editor was open.
    const TMemMapInfo* item = itemAt(address);
    if (address == -1 || !item || item->nonsense || item->realrow == -1)
        return;
    const int row = item->realrow;
    const int w = valueSpan(row);
    const QString text = committed->trimmed();
    bool ok = false;
    int64_t value = 0;
    std::array<uint8_t, 8> bytes{};
    auto beeps = [this](int n) {
        for (int k = 0; k < n; ++k)
            parts_.platform.Sound(TSound::Beep);
    };
    switch (item->EditType) {
    case edUint:
    case edSint:
        value = text.toLongLong(&ok, 10);
        break;
    case edHex: {
        QString digits = text;
        digits.remove(QStringLiteral("0x"));
        value = static_cast<int64_t>(digits.toULongLong(&ok, 16));
        break;
    }
    case edSInt11:
        value = text.toLongLong(&ok, 10);
        ok = ok && w == 2;
        break;
    case edList:
        // Only the part before the first blank counts, so "3 (Position)" gives 3.
        value = text.section(' ', 0, 0).toLongLong(&ok, 10);
        break;
    case edFloat32: {
        // The system's number format is tried first, then the plain form with a decimal point, so
        // both 1,5 and 1.5 can be typed on a system that uses a decimal comma.
        double real = QLocale::system().toDouble(text, &ok);
        if (!ok)
            real = text.toDouble(&ok);
        ok = ok && w == 4;
        if (ok) {
            const TConstrainedValue c = ConstrainEditValue(*item, real);
            beeps(c.beeps);
            const float single = static_cast<float>(c.real);
            uint32_t bits = 0;
            // The float travels as its bit pattern: 1.0 becomes 0x3F800000. Converting it to an
            // integer would lose the fraction.
            std::memcpy(&bits, &single, 4);
            value = bits;
        }
        break;
    }
    }
    if (ok && item->EditType != edFloat32) {
        const TConstrainedValue c = ConstrainEditValue(*item, value);
        beeps(c.beeps);
        value = c.value;
        // Negative values are sent as a magnitude with bit 10 as the sign: -5 becomes 0x405. The
        // magnitude has to stay below 0x400 to leave that bit free.
        if (item->EditType == edSInt11 && value < 0)
            value = (-value) | 0x400;
    }
    // Text that does not parse, or a width that cannot be shown, leaves the device untouched and
    // puts the image's value back. SetCell also forgets the decoded source, so the next pass
    // builds the text anew.
    if (!ok || !widthShown(*item, std::max(w, 1))) {
        parts_.platform.Sound(TSound::Beep);
        const uint64_t raw = ItemRawValue(*item, &CurrentDevice.CtrlTable.Byte[static_cast<size_t>(address)]);
        grid_.SetCell(2, row, editRevertText(*item, raw));
        emit FocusGrid();
        return;
    }
    // Low byte first: 1000 in a two-byte item is sent as E8 03.
    for (int k = 0; k < w && k < 8; ++k)
        bytes[static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * k));
    if (comactive() && w > 0)
        writeItem(address, bytes.data(), w);
    emit FocusGrid();
}

// Writes one item, then either accepts the bytes or reports the refusal and reads the item back. w
// must be at most 8, the size of the read-back buffer.
void TForm1::writeItem(int address, const uint8_t* bytes, int w)
{
    std::lock_guard lock(BusLock);
    ++tableWrites_;
    const uint8_t id = static_cast<uint8_t>(targetId_);
    SetCommLed(QStringLiteral("Sending"), colours::Yellow);
    uint16_t status = 0;
    if (Bus.WriteBlockData(devid, id, static_cast<uint16_t>(address), bytes, w, &status)) {
        ShowDeviceStatus(status);
        std::memcpy(&CurrentDevice.CtrlTable.Byte[static_cast<size_t>(address)], bytes, static_cast<size_t>(w));
        // A one-byte item already equals the image here, so without force ShowRange would return
        // before refreshing its cell.
        AcceptReceived(id, bytes, address, w, status, false, false, true);
        return;
    }
    ShowDeviceStatus(status);
    parts_.platform.Sound(TSound::Error);
    holdRefusal(address, status);
    // The device is given a moment before the item is read back; the window goes on meanwhile.
    const uint64_t port = devid;
    // The callback runs after this function has returned and its lock is gone, so it locks again
    // and works on captured copies. Comparing the port drops the read-back if another one was
    // opened meanwhile.
    QTimer::singleShot(kReadBackDelayMs, this, [this, port, id, address, w, status] {
        if (port == devid && comactive()) {
            std::lock_guard readBackLock(BusLock);
            SetCommLed(QStringLiteral("Sending"), colours::Yellow);
            std::array<uint8_t, 8> back{};
            uint16_t status2 = 0;
            if (Bus.ReadBlockData(devid, id, static_cast<uint16_t>(address), back.data(), w, &status2)) {
                std::memcpy(&CurrentDevice.CtrlTable.Byte[static_cast<size_t>(address)], back.data(), static_cast<size_t>(w));
                AcceptReceived(id, back.data(), address, w, status2, false, false, true);
            }
        }
        // AcceptReceived has just shown the status of the read-back, so the status of the refused
        // write is put back over it.
        ShowDeviceStatus(status);
        holdRefusal(address, status);
    });
}

// Changes the shown ID only. Unlike TargetIdChanged, it neither ends a running sequence nor clears
// the values.
void TForm1::ShowTargetId(int id)
{
    targetId_ = id;
    emit Changed();
}

void TForm1::SetAdvPing(bool on)
{
    advPing_ = on;
    emit Changed();
}

// A newer choice of device or model ends a running Read All: its table is the old one's.
void TForm1::TargetIdChanged(int id)
{
    endSequence();
    const bool active = comactive() && !MMThreadScan;
    // Stop first: a monitoring cycle still queued carries the old device's ID byte and would
    // put the old ID back over the new one.
    if (active)
        ActionAutoUpdateStopExecute();
    targetId_ = id;
    // Without an open port, or during a scan, only the ID changes; the table and the layout stay.
    if (!active)
        return;
    std::lock_guard lock(BusLock);
    ClearTableValues();
    ClearCurrentDevice();
    // The cleared values are not the new device's, so editing has to pass the question in
    // CanEditCell until a read opens the gate.
    DoEdit = false;
}

// Lays out the first model with this name in the current protocol; the same name under another
// protocol is passed over. Nothing is read from the device, and an unknown name leaves the grid
// alone.
void TForm1::ModelMenuChosen(const QString& name)
{
    endSequence();
    for (const TDXDeviceInfo& row : DXDeviceInfoTable()) {
        if (row.protocol == NORVAN_VER && QString::fromStdString(row.name) == name) {
            BuildGrid(row.modelno);
            return;
        }
    }
}

} // namespace tarvik
