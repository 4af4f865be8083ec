// brisel-xfer: one XMODEM, YMODEM or ZMODEM transfer on a serial device or pty.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "XfSerialLink.h"
#include "XfToolOptions.h"
#include "transfer/XfXYModem.h"
#include "transfer/XfZModem.h"
#include "serial/PortMap.h"

using namespace brisel;

namespace {

// The flush sends each event out at once, even when stdout is a pipe and would otherwise be
// buffered.
void Print(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Picks the engine for the protocol name and connects its file and progress events to Print. The
// mode, limits and remaining events are set by main, since they are the same for each engine.
std::unique_ptr<TXfProtocol> MakeEngine(const TXfToolOptions& o)
{
    // The returned callback keeps only the pointer, which is enough because the labels are string
    // literals.
    auto fileEvent = [](const char* what) {
        return [what](TXfProtocol&, const std::string& name, int64_t size) {
            Print(std::string(what) + " " + name + " " + std::to_string(size));
        };
    };
    bool download = o.receive;
    if (o.protocol == "zmodem") {
        auto z = std::make_unique<TXfZModem>();
        z->Files = o.files;
        z->TargetFolder = o.folder;
        z->OnBeforeFileRead = fileEvent("before-file");
        z->OnFileInfo = fileEvent("file");
        z->OnFileProgress = [](TXfProtocol&, int64_t count) { Print("progress " + std::to_string(count)); };
        return z;
    }
    std::unique_ptr<TXfXYModem> xy;
    if (o.protocol == "ymodem" || o.protocol == "ymodemg") {
        auto y = std::make_unique<TXfYModem>();
        y->Files = o.files;
        y->TargetFolder = o.folder;
        y->Protocol = o.protocol == "ymodemg" ? TXfYProtocol::YModemG : TXfYProtocol::YModem;
        xy = std::move(y);
    } else {
        auto x = std::make_unique<TXfXModem>();
        // at(0) has an element, because ParseToolOptions demands exactly one FILE for XMODEM.
        x->FileName = o.files.at(0);
        // With --dir only the last part of FILE counts: "x/a.bin" with "--dir in" is received as
        // a.bin in the folder in.
        if (download && !o.folder.empty())
            x->FileName = FolderPrefix(o.folder) + BaseName(x->FileName);
        // The parser lets through just three XMODEM names, so the last branch means plain
        // "xmodem".
        x->Protocol = o.protocol == "xmodem1k" ? TXfXProtocol::XModem1K
            : o.protocol == "xmodemg"          ? TXfXProtocol::XModemG
                                               : TXfXProtocol::XModem;
        xy = std::move(x);
    }
    xy->OnFileInfo = fileEvent("file");
    xy->OnPacketEvent = [](TXfProtocol&, int64_t packet, int64_t count) {
        Print("packet " + std::to_string(packet) + " " + std::to_string(count));
    };
    return xy;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseToolOptions(args, error);
    if (!options) {
        return virelo::cli::UsageError("brisel-xfer", error, kToolUsage);
    }
    if (options->help) {
        std::cout << kToolUsage;
        return 0;
    }
    if (options->version) {
        virelo::cli::PrintVersion("brisel-xfer");
        return 0;
    }
    // The engine is fully set up before the port is opened, so a peer that is already sending does
    // not have to wait for it.
    auto engine = MakeEngine(*options);
    engine->Mode = options->receive ? TXfTransferMode::tmDownload : TXfTransferMode::tmUpload;
    engine->Timeout = options->timeout;
    engine->MaxErrors = options->maxErrors;
    engine->BufferSize = 65536;
    engine->OnTransferStart = [](TXfProtocol&) { Print("start"); };
    engine->OnError = [](TXfProtocol&, int32_t code, int32_t count) {
        Print("error " + std::to_string(code) + " " + std::to_string(count));
    };
    engine->OnTransferEnd = [](TXfProtocol&, int32_t code) { Print("end " + std::to_string(code)); };

    virelo::SerialPort port;
    virelo::LineSettings settings;
    settings.baudRate = options->baud;
    if (!port.open(virelo::resolvePortName(options->port), settings)) {
        std::cerr << "brisel-xfer: " << port.lastError() << "\n";
        return kExitPort;
    }
    int32_t code;
    {
        // The link lives only in this block, so its reader is gone before the port is drained and
        // closed. The engine outlives it and Comm then points nowhere, so the engine must not be
        // run again afterwards. The last argument keeps a start character the peer sent early.
        TXfSerialLink link(port, *engine, true);
        engine->Comm = &link;
        engine->Execute();
        link.Start();
        // The reader keeps feeding the engine until the transfer ends, so Stop has to come after
        // this wait.
        engine->WaitForEnd();
        code = engine->ExitCode();
        link.Stop();
    }
    // The last bytes (ACK, "OO") must leave before the port closes.
    port.drain();
    port.close();
    // Failure codes are negative, so a code of -5 becomes exit status 5.
    return code == 0 ? 0 : -code;
}
