#include "channel/SingleInstance.h"
#include "TestApp.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace virelo;

TEST(SingleInstance, SecondStartFailsAndBringsTheFirstToTheFront)
{
    testApp();
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    {
        TSingleInstance first("Tarvik");
        int activations = 0;
        first.OnActivate = [&activations] { ++activations; };
        ASSERT_TRUE(first.TryAcquire());

        TSingleInstance second("Tarvik");
        EXPECT_FALSE(second.TryAcquire());
        EXPECT_EQ(activations, 1);

        TSingleInstance other("Brisel");
        EXPECT_TRUE(other.TryAcquire());
        EXPECT_EQ(activations, 1);
    }
    // The lock goes with its holder.
    TSingleInstance again("Tarvik");
    EXPECT_TRUE(again.TryAcquire());
    qputenv("XDG_RUNTIME_DIR", old);
}
