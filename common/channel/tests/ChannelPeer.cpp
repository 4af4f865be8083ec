// The other process of the channel tests. Roles:
//   nested                        on the port channel, answers each open request from inside
//                                 its handler with a release notice of the same text
//   record                        on the duplicate-start channel, reports each record and
//                                 answers a question with msImHere and its own instance id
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

int runNested(QCoreApplication& app)
{
    TSendData channel;
    channel.OnMessage = [](TSendData* c) {
        const QString text = c->Str();
        say("got " + QString::number(c->DataKind) + " " + text);
        if (c->DataKind != kPortOpenRequest)
            return;
        SendPortMessage(*c, kPortReleaseNotice, text);
        say("answered delivered=" + QString::number(c->Delivered()));
    };
    if (!makeReceiver(channel, kComSharingChannel))
        return 1;
    return app.exec();
}

int runRecord(QCoreApplication& app)
{
    TSendData channel;
    const uint32_t self = InstanceId();
    channel.OnMessage = [self](TSendData* c) {
        TDualBootMess rec = DecodeDualBootMess(c->ReceiveMemory);
        say("record size=" + QString::number(c->ReceiveMemory.size()) + " mes=" + QString::number(rec.mes)
            + " hwd=" + hex(rec.hwd) + " port=" + QString::number(rec.portnumber) + " baud="
            + QString::number(rec.baudrate) + " profile=" + DualBootText(rec.profile) + " file="
            + DualBootText(rec.filenmae) + " script=" + DualBootText(rec.scriptfillename));
        // Its own answer comes back to it as well.
        if (rec.mes != msIsThereSomeone || rec.hwd == self)
            return;
        rec.mes = msImHere;
        rec.hwd = self;
        c->DataKind = 0;
        c->SendMemory = EncodeDualBootMess(rec);
        c->SendData();
    };
    if (!makeReceiver(channel, kDualBootChannel))
        return 1;
    say("instance " + hex(self));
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
    if (role == "nested")
        return runNested(app);
    if (role == "record")
        return runRecord(app);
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
