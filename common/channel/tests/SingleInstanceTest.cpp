/*
 * Runs several guards inside one process to check who gets the lock, what a refused start does to
 * the holder, and when the lock is free again. A second part spoils the runtime folder and expects
 * the program to start anyway, with the reason on standard error. Both rely on the fixture's
 * private folder, which keeps the locks apart from those of programs really running.
 */
#include "channel/SingleInstance.h"
#include "TestApp.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace virelo;

namespace {

class SingleInstance : public PrivateRuntimeDirTest {};

} // namespace

TEST_F(SingleInstance, SecondStartFailsAndBringsTheFirstToTheFront)
{
    {
        // The inner block sets the lifetime: all three guards are destroyed at its end, before the
        // name is tried again.
        TSingleInstance first("Tarvik");
        int activations = 0;
        first.OnActivate = [&activations] { ++activations; };
        ASSERT_EQ(first.TryAcquire(), TInstanceGuard::First);

        TSingleInstance second("Tarvik");
        EXPECT_EQ(second.TryAcquire(), TInstanceGuard::AnotherRuns);
        // The refused attempt itself notifies the holder, and the handler has run by the time
        // TryAcquire returns. StartSingleInstance tries once more, hence the second activation
        // below.
        EXPECT_EQ(activations, 1);
        EXPECT_FALSE(StartSingleInstance(second, "tarvik"));
        EXPECT_EQ(activations, 2);

        // Another name is another lock: it is acquired and does not activate the first holder.
        TSingleInstance other("Brisel");
        EXPECT_EQ(other.TryAcquire(), TInstanceGuard::First);
        EXPECT_EQ(activations, 2);
    }
    // The lock goes with its holder.
    TSingleInstance again("Tarvik");
    EXPECT_TRUE(StartSingleInstance(again, "tarvik"));
}

TEST_F(SingleInstance, AnUnusableRuntimeFolderLetsTheProgramRunAndSaysWhy)
{
    // The link leads to a real directory and is still refused, so the folder itself must be a
    // directory, not merely lead to one.
    const struct {
        const char* name;
        void (*plant)(const std::string& root);
        const char* reason;
    } cases[] = {
        {"a file where the folder belongs",
         [](const std::string& root) { QFile f(QString::fromStdString(root)); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); },
         "virelo is not a directory"},
        {"a link where the folder belongs",
         [](const std::string& root) { ASSERT_EQ(::symlink("/tmp", root.c_str()), 0); },
         "virelo is not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same path, so what the previous round planted has to go first. In the
        // first round there is nothing to remove and the failure does not matter. For a link,
        // unlink removes the link and not its target.
        const std::string runtimeRoot = root();
        ::unlink(runtimeRoot.c_str());
        c.plant(runtimeRoot);
        TSingleInstance guard("Tarvik");
        EXPECT_EQ(guard.TryAcquire(), TInstanceGuard::Unusable);
        EXPECT_TRUE(guard.LastError().endsWith(c.reason)) << guard.LastError().toStdString();

        testing::internal::CaptureStderr();
        TSingleInstance unguarded("Tarvik");
        // True although no lock is held: an unusable folder must not keep the program from
        // starting, unlike a second instance.
        EXPECT_TRUE(StartSingleInstance(unguarded, "tarvik"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "tarvik: running without the single-instance guard: " + runtimeRoot + " is not a directory\n");
    }
}
