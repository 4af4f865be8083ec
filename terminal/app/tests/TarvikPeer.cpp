// Plays the configurator in the hand-over tests: on "take COM<n>" it sends an open request,
// waits as the configurator does and opens the port; on "give COM<n>" it closes it and sends a
// release notice. Every message it hears from others is one line "heard <kind> <name>".
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

#include "channel/PortMessage.h"
#include "channel/SendData.h"
#include "serial/PortMap.h"
#include "serial/SerialPort.h"

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    virelo::TSendData channel;
    channel.UniqueName = virelo::kComSharingChannel;
    channel.OnMessage = [](virelo::TSendData* c) {
        say("heard " + std::to_string(c->DataKind) + " " + c->Str().toStdString());
    };
    if (!channel.CreateReceiver()) {
        say("error " + channel.LastError());
        return 1;
    }
    virelo::SerialPort port;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            app.quit();
            return;
        }
        const std::string name = line.substr(line.find(' ') + 1);
        if (line.rfind("take ", 0) == 0) {
            virelo::SendPortMessage(channel, virelo::kPortOpenRequest, QString::fromStdString(name));
            auto number = virelo::comNumber(name);
            if (number && port.open(virelo::comDevicePath(*number)))
                say("taken");
            else
                say("busy " + port.lastError());
        } else if (line.rfind("give ", 0) == 0) {
            port.close();
            virelo::SendPortMessage(channel, virelo::kPortReleaseNotice, QString::fromStdString(name));
            say("given");
        }
    });
    say("ready");
    return app.exec();
}
