// The tarvik program as a process: one instance, and one shutdown road for SIGTERM.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class TarvikProcess : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* d : {"config", "ports", "runtime"})
            QDir(root.path()).mkpath(d);
        QFile::setPermissions(root.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", root.path() + "/config");
        env.insert("VIRELO_PORTS_DIR", root.path() + "/ports");
        env.insert("XDG_RUNTIME_DIR", root.path() + "/runtime");
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void start(QProcess& p)
    {
        p.setProcessEnvironment(env);
        p.setProgram(TARVIK_PATH);
        p.start();
        ASSERT_TRUE(p.waitForStarted());
    }
    // The port-sharing receiver's socket shows that the window is up.
    bool up()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            QDirIterator it(root.path() + "/runtime", {"*"}, QDir::System | QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                if (it.next().contains("VireloCOMSharing"))
                    return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir root;
    QProcessEnvironment env;
};

TEST_F(TarvikProcess, SecondStartEndsAndSigtermWritesTheSettings)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(up());
    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    QFile ini(root.path() + "/config/Virelo/Tarvik/TARVIK.INI");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains("PROTOCOL VERSION=1")) << text.toStdString();
    EXPECT_TRUE(text.contains("[FORM]")) << "the window's placement is written when it closes";
}

// Settings that cannot be written are told in a box; one that opens while SIGTERM closes the
// window must not keep the process waiting for a user who is not there.
TEST_F(TarvikProcess, SigtermEndsTheProgramEvenWhenTheSettingsCannotBeWritten)
{
    QProcess tarvik;
    start(tarvik);
    ASSERT_TRUE(up());
    QThread::msleep(2000); // the window is shown and has settings to write
    // a file where the settings folder was: nothing can be written there
    ASSERT_TRUE(QDir(root.path() + "/config").removeRecursively());
    QFile blocker(root.path() + "/config");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ::kill(static_cast<pid_t>(tarvik.processId()), SIGTERM);
    const bool ended = tarvik.waitForFinished(20000);
    if (!ended)
        tarvik.kill();
    EXPECT_TRUE(ended) << "a box left open held the process";
}

} // namespace
