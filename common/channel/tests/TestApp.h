#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

// One QCoreApplication for the whole test binary (sockets notifiers and queued calls need it).
inline QCoreApplication& testApp()
{
    static int argc = 1;
    static char name[] = "virelo_channel_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Each test gets its own runtime folder, so channels of different tests never meet.
class PrivateRuntimeDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(dir_.isValid());
        oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", oldRuntime_); }

    std::string root() const { return dir_.path().toStdString() + "/virelo"; }

    QTemporaryDir dir_;
    QByteArray oldRuntime_;
};
