#pragma once
#include <QCoreApplication>

// One QCoreApplication for the whole test binary (sockets notifiers and queued calls need it).
inline QCoreApplication& testApp()
{
    static int argc = 1;
    static char name[] = "virelo_channel_test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    return app;
}
