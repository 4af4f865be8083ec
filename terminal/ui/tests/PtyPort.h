#pragma once
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "serial/PortMap.h"

namespace brisel::test {

// A pty registered as COM `com`, held open for the test's length.
struct PtyPort {
    int master = -1;
    explicit PtyPort(int com)
    {
        int slave = -1;
        char name[256] = {};
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        EXPECT_TRUE(virelo::registerComPort(com, name));
    }
    ~PtyPort() { ::close(master); }
};

} // namespace brisel::test
