#include "ReadAll.h"
#include "Form1.h"

#include <mutex>
#include <vector>

namespace tarvik {

TMMThreadReadAll::TMMThreadReadAll(TForm1& form, uint8_t id, TReadAllStage first)
    : TWorkerThread(form.Steps), form_(form), id_(id), first_(first)
{
}

void TMMThreadReadAll::Execute()
{
    // The read goes into a buffer of this thread's own, filled from the table so that bytes the
    // device does not send stay as they were; the main thread takes it into the table.
    std::vector<uint8_t> bytes;
    int length = 0;
    uint64_t devid = 0;
    TReadAllStage stage = first_;
    Synchronize([&] {
        length = form_.readAllTable(bytes, stage);
        devid = form_.devid;
    });
    while (stage != TReadAllStage::Done && !Terminated()) {
        uint16_t status = 0;
        Queue([&form = form_] { form.SetCommLed(QStringLiteral("Sending"), colours::Yellow); });
        const bool ok = form_.readAllBlock(devid, id_, bytes, length, status);
        const TReadAllStage answered = stage;
        stage = TReadAllStage::Done; // a step that fails ends the read
        Synchronize([&] {
            if (Terminated())
                return;
            stage = form_.readAllStep(answered, ok, status, bytes);
            length = form_.readAllTable(bytes, stage);
        });
    }
    Terminate();
    Queue([&form = form_] { form.readAllEnded(); });
}

TBusExchangeThread::TBusExchangeThread(TForm1& form, std::function<bool(uint16_t&)> exchange)
    : TWorkerThread(form.Steps), form_(form), exchange_(std::move(exchange))
{
}

void TBusExchangeThread::Execute()
{
    {
        std::lock_guard lock(form_.BusLock);
        uint16_t status = 0;
        ok_ = exchange_(status);
        status_ = status;
    }
    Terminate();
    Queue([&form = form_] { form.exchangeEnded(); });
}

} // namespace tarvik
