// Stands in for Brisel when the demo script is tested: takes Brisel's arguments, counts its runs
// in the settings folder it was given, and in the script demo watches the board's line for the
// reset that Enter in the launching terminal asks for. It reports on standard output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "serial/PortMap.h"
#include "serial/SerialPort.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBanner = "Virelo board simulator";

int CountRun()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config)
        return 0;
    const fs::path file = fs::path(config) / "Virelo/Quessa/BRISEL.INI";
    int runs = 0;
    std::ifstream(file) >> runs;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << ++runs;
    return runs;
}

// Reads the line until `text` has arrived `times` times in all; false after 60 s.
bool SeeOnLine(virelo::SerialPort& port, std::string& seen, std::string_view text, int times)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto count = [&] {
        int n = 0;
        for (size_t at = seen.find(text); at != std::string::npos; at = seen.find(text, at + 1))
            ++n;
        return n;
    };
    while (count() < times) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        char buffer[256];
        long n = port.read(buffer, sizeof buffer, 100);
        if (n < 0)
            return false;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string com;
    bool script = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-C", 0) == 0)
            com = arg.substr(2);
        else if (arg.rfind("-S", 0) == 0)
            script = true;
    }
    std::printf("stand-in: run %d\n", CountRun());
    std::fflush(stdout);
    if (!script)
        return 0;

    virelo::SerialPort port;
    if (!port.open(virelo::resolvePortName(com), {})) {
        std::printf("stand-in: %s\n", port.lastError().c_str());
        return 1;
    }
    // Power-on: the banner, then the monitor's prompt once the boot window has passed.
    std::string seen;
    if (!SeeOnLine(port, seen, kBanner, 1) || !SeeOnLine(port, seen, "> ", 1)) {
        std::printf("stand-in: the board never started\n");
        return 1;
    }
    std::printf("stand-in: waiting for a reset\n");
    std::fflush(stdout);
    if (!SeeOnLine(port, seen, kBanner, 2)) {
        std::printf("stand-in: no reset\n");
        return 1;
    }
    std::printf("stand-in: board reset\n");
    return 0;
}
