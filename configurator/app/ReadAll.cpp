#include "ReadAll.h"
#include "Form1.h"

namespace tarvik {

TMMThreadReadAll::TMMThreadReadAll(TForm1& form, uint8_t id) : TWorkerThread(form.Steps), form_(form), id_(id) {}

void TMMThreadReadAll::Execute()
{
    // The read goes into a buffer of this thread's own, filled from the table so that bytes the
    // device does not send stay as they were; the main thread takes it into the table.
    std::vector<uint8_t> bytes;
    int length = 0;
    uint64_t devid = 0;
    Synchronize([&] {
        length = form_.readAllTable(bytes);
        devid = form_.devid;
    });
    TReadAllStage stage = TReadAllStage::Identify;
    while (stage != TReadAllStage::Done && !Terminated()) {
        uint16_t status = 0;
        Queue([&form = form_] { form.SetCommLed(QStringLiteral("Sending"), colours::Yellow); });
        const bool ok = form_.readAllBlock(devid, id_, bytes, length, status);
        const TReadAllStage answered = stage;
        stage = TReadAllStage::Done;   // a step that fails ends the read
        Synchronize([&] {
            if (Terminated())
                return;
            stage = form_.readAllStep(answered, ok, status, bytes);
            length = form_.readAllTable(bytes);
        });
    }
    Terminate();
    Queue([&form = form_] { form.readAllEnded(); });
}

} // namespace tarvik
