/*
 * Gives each test an empty ports folder of its own by pointing the environment at a temporary
 * directory, and supplies ptys as devices to register there.
 */
#pragma once
// A private ports folder ($VIRELO_PORTS_DIR) for one test, and ptys to register in it.
#include "serial/PortMap.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <unistd.h>

// The application object keeps referring to argc and argv, so these are static too.
inline QCoreApplication& testApp()
{
    static int argc = 1;
    static char name[] = "virelo_ports_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class PortsFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(dir_.isValid());
        old_ = qgetenv("VIRELO_PORTS_DIR");
        // The port map reads the variable on each lookup, so this takes effect at once.
        qputenv("VIRELO_PORTS_DIR", folder().toLocal8Bit());
    }
    void TearDown() override
    {
        // An empty old value is treated as unset.
        if (old_.isEmpty())
            qunsetenv("VIRELO_PORTS_DIR");
        else
            qputenv("VIRELO_PORTS_DIR", old_);
    }
    QString folder() const { return dir_.path() + "/ports"; }

    QTemporaryDir dir_;
    QByteArray old_;
};

struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty()
    {
        // On failure path stays empty, which tests check first.
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = name;
    }
    ~Pty()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
};
