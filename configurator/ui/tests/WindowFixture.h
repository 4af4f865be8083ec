#pragma once
// The real window on the desktop's own message boxes: a user at the keyboard answers each box
// as it appears (or leaves it up a while), and a main thread that freezes fails the test.
#include "app/tests/Fixture.h"
#include "ui/GridView.h"
#include "ui/MainWindow.h"
#include "ui/WidgetPlatform.h"

#include "ports/DeviceWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tarvik::testing {

// The window's push button with this caption, or null.
inline QPushButton* findButton(QWidget& window, const QString& text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A right click on the left panel (its "Detected Devices" caption): the pop-up menu it opens,
// or null when none opened.
inline QMenu* OpenPanelMenu(QWidget& window)
{
    QLabel* caption = nullptr;
    for (QLabel* l : window.findChildren<QLabel*>())
        if (l->text() == "Detected Devices")
            caption = l;
    if (!caption)
        return nullptr;
    const QPoint at = caption->rect().center();
    // QTest's clicks skip the window system, which makes this event of a right click
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, caption->mapToGlobal(at));
    QApplication::sendEvent(caption, &rightClick);
    waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5000);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The window on the fixture's form and scripted boxes, its port open on a simulated bus.
class ShownWindow : public Session {
protected:
    void TearDown() override
    {
        window.reset();
        Session::TearDown();
    }
    // The window on a bus of protocol `protocol`, the port open at `speed`.
    TForm1& start(ServoSim& s, int protocol, uint32_t speed = 1000000)
    {
        writeSettings(QString("[SYS]\nPROTOCOL VERSION=%1\n").arg(protocol));
        TForm1& f = create();
        window = std::make_unique<TMainWindow>(f);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // the port is opened past the widgets: the speed box must not hold the focus meanwhile
        window->Grid()->setFocus();
        open(s, speed);
        QApplication::processEvents();
        return f;
    }
    QPushButton* button(const QString& text) const { return findButton(*window, text); }
    std::unique_ptr<TMainWindow> window;
};

// Looks for the active modal box every few milliseconds, also inside a box's own event loop,
// and clicks what `answer` says (NoButton leaves the box up for now).
class BoxUser : public QObject {
public:
    BoxUser()
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, &BoxUser::look);
        timer_.start();
    }
    std::function<QMessageBox::StandardButton(QMessageBox&)> answer = [](QMessageBox&) { return QMessageBox::Ok; };
    QStringList seen; // the text of every box that came up, in order
    bool up() const { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }

private:
    void look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            current_ = nullptr;
            return;
        }
        if (box != current_) {
            current_ = box;
            seen << box->text();
        }
        const QMessageBox::StandardButton choice = answer(*box);
        if (choice == QMessageBox::NoButton)
            return;
        if (QAbstractButton* button = box->button(choice)) {
            current_ = nullptr;
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    QTimer timer_;
    QMessageBox* current_ = nullptr;
};

// A main thread that does not come back within the limit has frozen: the simulators are
// stopped and the test binary ends with a message instead of hanging.
class FreezeGuard {
public:
    FreezeGuard(const char* what, const std::vector<qint64>& children, int seconds = 120)
    {
        thread_ = std::thread([this, what, children, seconds] {
            std::unique_lock lock(mutex_);
            if (released_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; }))
                return;
            std::fprintf(stderr, "FROZEN: %s\n", what);
            for (const qint64 pid : children)
                ::kill(static_cast<pid_t>(pid), SIGTERM);
            std::abort();
        });
    }
    ~FreezeGuard()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        released_.notify_all();
        thread_.join();
    }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
};

class WindowSession : public Session {
protected:
    // The window as the program builds it: real boxes owned by it, device events from the ports
    // folder's watch.
    TMainWindow& showWindow(TForm1& f)
    {
        window = std::make_unique<TMainWindow>(f);
        widgetPlatform.SetOwner(window.get());
        watcher = std::make_unique<virelo::TDeviceWatcher>(); // the fixture's ports folder
        QObject::connect(watcher.get(), &virelo::TDeviceWatcher::DeviceEvent, &f, [&f] { f.DeviceChangeNotification(); });
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
    void SetUp() override
    {
        Session::SetUp();
        windowPlatform = &widgetPlatform;
    }
    void TearDown() override
    {
        window.reset();
        watcher.reset();
        Session::TearDown();
    }
    QPushButton* button(const QString& text)
    {
        if (QPushButton* b = findButton(*window, text))
            return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    QComboBox* speedBox()
    {
        for (QComboBox* box : window->findChildren<QComboBox*>())
            if (box->isEditable())
                return box;
        return nullptr;
    }
    std::vector<qint64> simPids() const
    {
        std::vector<qint64> pids;
        for (const auto& s : sims)
            pids.push_back(s->process.pid);
        return pids;
    }

    TWidgetPlatform widgetPlatform;
    std::unique_ptr<virelo::TDeviceWatcher> watcher;
    std::unique_ptr<TMainWindow> window;
};

} // namespace tarvik::testing
