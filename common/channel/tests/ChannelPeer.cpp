// The other process of the channel tests. Roles:
//   holder <port>                 holds <port> open like the configurator and hands it over
//   terminal <profile> <file> <baud> [script]   starts like a terminal with the duplicate check
//   idle <channel>                receives and reports
//   send <channel> <kind> <text>  sends once and ends
//   hang <channel>                makes its receiver and then never serves it
//   echo <channel>                receives and reports; sends "<pid>" on each "go" line on stdin
// Every event is one line on stdout.
#include "channel/DualBootMess.h"
#include "channel/PortMessage.h"
#include "channel/SendData.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace virelo;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

QString hex(uint32_t v) { return QString::number(v, 16); }

bool makeReceiver(TSendData& channel, const QString& name)
{
    channel.UniqueName = name;
    if (!channel.CreateReceiver()) {
        say("error " + QString::fromStdString(channel.LastError()));
        return false;
    }
    say("ready " + hex(channel.Handle()) + " " + QString::fromStdString(channel.SocketPath()));
    return true;
}

int runHolder(QCoreApplication& app, const QString& port)
{
    TSendData channel;
    bool open = true;
    bool remoteClose = false;
    channel.OnMessage = [&](TSendData* c) {
        const QString name = c->Str();
        if (c->DataKind == kPortOpenRequest) {
            say("request " + name);
            if (name == port && open) {
                remoteClose = true;
                open = false;
                say("closed " + name);
                SendPortMessage(*c, kPortReleaseNotice, port);
                say("released delivered=" + QString::number(c->Delivered()));
            }
        } else if (c->DataKind == kPortReleaseNotice) {
            say("release " + name);
            if (name == port && !open && remoteClose) {
                SendPortMessage(*c, kPortOpenRequest, port, nullptr);
                open = true;
                say("reopened " + name + " delivered=" + QString::number(c->Delivered()));
            }
            remoteClose = false;
        }
    };
    if (!makeReceiver(channel, kComSharingChannel))
        return 1;
    return app.exec();
}

int runTerminal(QCoreApplication& app, const QStringList& args)
{
    TSendData channel;
    TDualBootMess keep;
    keep.baudrate = args.value(3).toInt();
    SetDualBootText(keep.profile, args.value(1));
    SetDualBootText(keep.filenmae, args.value(2));
    SetDualBootText(keep.scriptfillename, args.value(4));
    bool checkDualboot = false;
    const uint32_t self = InstanceId();
    channel.OnMessage = [&](TSendData* c) {
        TDualBootMess rec = DecodeDualBootMess(c->ReceiveMemory);
        if (rec.hwd == self) {
            if (rec.mes == msImHere)
                say("foreground");
            return;
        }
        if (rec.mes == msIsThereSomeone) {
            if (DualBootText(rec.profile) == DualBootText(keep.profile))
                say("took file=" + DualBootText(rec.filenmae) + " baud=" + QString::number(rec.baudrate)
                    + " script=" + DualBootText(rec.scriptfillename));
            else
                say("ignored " + DualBootText(rec.profile));
            rec.mes = msImHere;
            rec.hwd = self;
            c->DataKind = 0;
            c->SendMemory = EncodeDualBootMess(rec);
            c->SendData();
        } else if (rec.mes == msImHere && checkDualboot) {
            say("closing");
            QTimer::singleShot(0, &app, [&app] { app.exit(0); });
        }
    };
    if (!makeReceiver(channel, kDualBootChannel))
        return 1;
    QTimer::singleShot(10, &app, [&] {
        checkDualboot = true;
        TDualBootMess ask = keep;
        ask.mes = msIsThereSomeone;
        ask.hwd = self;
        channel.DataKind = 0;
        channel.SendMemory = EncodeDualBootMess(ask);
        channel.SendData();
        checkDualboot = false;
        say("asked delivered=" + QString::number(channel.Delivered()));
    });
    return app.exec();
}

int runIdle(QCoreApplication& app, const QString& name)
{
    TSendData channel;
    channel.OnMessage = [](TSendData* c) {
        say("msg " + QString::number(c->DataKind) + " " + hex(c->SenderHandle()) + " " + c->Str());
    };
    if (!makeReceiver(channel, name))
        return 1;
    return app.exec();
}

int runEcho(QCoreApplication& app, const QString& name)
{
    TSendData channel;
    int received = 0;
    channel.OnMessage = [&received](TSendData*) { ++received; };
    if (!makeReceiver(channel, name))
        return 1;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            app.exit(0);
            return;
        }
        channel.SetStr(QString::number(::getpid()));
        channel.SendData();
        say("sent delivered=" + QString::number(channel.Delivered()));
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&received] {
        say("received " + QString::number(received));
    });
    return app.exec();
}

int runSend(const QStringList& args)
{
    TSendData channel;
    channel.UniqueName = args.value(1);
    channel.DataKind = args.value(2).toInt();
    channel.SetStr(args.value(3));
    const bool found = channel.SendData();
    say("sent " + hex(channel.Handle()) + " found=" + QString::number(found)
        + " delivered=" + QString::number(channel.Delivered()));
    return 0;
}

int runHang(const QString& name)
{
    TSendData channel;
    if (!makeReceiver(channel, name))
        return 1;
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString role = args.value(0);
    if (role == "holder")
        return runHolder(app, args.value(1));
    if (role == "terminal")
        return runTerminal(app, args);
    if (role == "idle")
        return runIdle(app, args.value(1));
    if (role == "send")
        return runSend(args);
    if (role == "echo")
        return runEcho(app, args.value(1));
    if (role == "hang")
        return runHang(args.value(1));
    say("unknown role");
    return 2;
}
