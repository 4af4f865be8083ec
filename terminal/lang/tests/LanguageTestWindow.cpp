/*
 * Builds a main window whose menus, toolbars and controls have fixed object names and starting
 * captions, and reads texts back from it by those names. Qt's parent links put everything under
 * the window, so a recursive findChild from the window reaches the named objects and deleting the
 * window deletes them. Actions are made before the toolbars, which reuse the same action objects.
 * A lookup that finds nothing returns a marker text holding the name, so a failed comparison shows
 * which object was absent.
 */
#include "LanguageTestWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "screen-widget/TMJWcrt.h"
#include "testing/QtEnvironment.h"

namespace brisel {
namespace {

// googletest takes ownership of the registered environment, so nothing here deletes it. The static
// initialiser registers it before RUN_ALL_TESTS, which sets environments up ahead of the first
// test.
[[maybe_unused]] testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_lang_test"));


// The window, not the menu, is the action's parent: QMenu::addAction(QAction*) takes no ownership.
// Captions are decoded as UTF-8 because they hold Japanese; object names are plain Latin-1.
QAction* action(QMainWindow* window, QMenu* menu, const char* name, const char* caption)
{
    auto* a = new QAction(QString::fromUtf8(caption), window);
    a->setObjectName(QString::fromLatin1(name));
    menu->addAction(a);
    return a;
}

QMenu* menu(QMainWindow* window, const char* name, const char* title)
{
    QMenu* m = window->menuBar()->addMenu(QString::fromUtf8(title));
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

template <class Widget>
Widget* named(QWidget* parent, const char* name, const char* text = nullptr)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    // Widgets without setText, such as QSpinBox, drop this branch at compile time, so one template
    // serves every control type used below.
    if constexpr (requires { widget->setText(QString()); }) {
        if (text)
            widget->setText(QString::fromUtf8(text));
    }
    // The parent's layout must already be installed when this runs; otherwise the widget is a
    // child without a managed position.
    if (parent->layout())
        parent->layout()->addWidget(widget);
    return widget;
}

// The find bar and the properties' Extras group, with the English captions they are made with.
void addControls(QMainWindow* window)
{
    auto* find = new QWidget(window);
    new QVBoxLayout(find);
    named<QLabel>(find, "FindLabel", "Find:");
    named<QLineEdit>(find, "FindText")->setPlaceholderText(QStringLiteral("Find"));
    named<QCheckBox>(find, "FindMatchCase", "Match case");
    for (const char* button : {"FindPrevious", "FindNext", "FindClose"})
        named<QToolButton>(find, button);
    auto* extras = new QGroupBox(QStringLiteral("Extras"), window);
    extras->setObjectName(QStringLiteral("GroupExtras"));
    new QVBoxLayout(extras);
    // The "?" is a placeholder: if it is still there after a language file was applied, nothing
    // set that caption.
    for (const char* label : {"LabelEnterSends", "LabelPasteLineEnds", "LabelHistoryRows"})
        named<QLabel>(extras, label, "?");
    for (const char* check : {"CheckLogTimestamps", "CheckLogAppend", "CheckVt220Keys"})
        named<QCheckBox>(extras, check, "?");
    // A spin box has no caption of its own. It shows the special value text in place of its
    // minimum value, and Caption() reads that text back.
    named<QSpinBox>(extras, "SpinHistoryRows")->setSpecialValueText(QStringLiteral("off"));
}

// The title given to addToolBar becomes the toolbar's window title, which is what Title() returns.
QToolBar* toolbar(QMainWindow* window, const char* name, const char* title)
{
    QToolBar* t = window->addToolBar(QString::fromUtf8(title));
    t->setObjectName(QString::fromLatin1(name));
    return t;
}

} // namespace

// The returned struct owns the window; its screen pointer is only a view of a child and is valid
// no longer than the window is.
TLanguageTestWindow MakeLanguageTestWindow()
{
    TLanguageTestWindow result;
    result.window = std::make_unique<QMainWindow>();
    QMainWindow* w = result.window.get();
    w->setWindowTitle(QStringLiteral("- [DEFAULT]"));
    w->setFont(QFont(QStringLiteral("Tahoma"), 9));

    QMenu* file = menu(w, "MenuFile", kDesignFileMenu);
    QAction* property = action(w, file, "ActionSetProperty", kDesignPropertyCaption);
    QAction* log = action(w, file, "ActionLogToFile", "ログファイル(&L)...");
    action(w, file, "ActionExit", "終了(&X)");
    QMenu* edit = menu(w, "MenuEdit", "編集(&E)");
    QAction* copy = action(w, edit, "ActionCopy", "コピー");
    QAction* paste = action(w, edit, "ActionPaste", "貼り付け");
    action(w, edit, "ActionSelectAll", "全選択");
    action(w, edit, "ActionFind", "Find...");
    action(w, edit, "ActionClearHistory", "Clear screen and history");
    QMenu* view = menu(w, "MenuView", "表示(&D)");
    // The menu() helper adds to the menu bar, so this submenu is created and named by hand.
    QMenu* viewToolbar = view->addMenu(QStringLiteral("ツールバー(&T)"));
    viewToolbar->setObjectName(QStringLiteral("MenuViewToolbar"));
    action(w, viewToolbar, "ActionViewToolbarFile", "ファイル");
    action(w, viewToolbar, "ActionViewToolbarComm", "通信");
    action(w, viewToolbar, "ActionViewToolbarEdit", "編集");
    action(w, viewToolbar, "ActionViewToolbarTrans", "転送");
    action(w, viewToolbar, "ActionViewToolbarMonitor", "モニタ");
    action(w, viewToolbar, "ActionViewToolbarBaudrate", "ボーレート");
    action(w, view, "ActionFixToolbar", "ツールバーを固定");
    action(w, view, "ActionEchoBack", "ローカルエコー(&L)");
    action(w, view, "ActionBinaryMode", "バイナリモード(&B)");
    // A hidden action is still found by name, so its caption can be checked like the others.
    action(w, view, "ActionShoeHexEditor", "&HEXエディタ...")->setVisible(false);
    QMenu* comm = menu(w, "MenuComm", "通信(&C)");
    QAction* connect = action(w, comm, "ActionConnect", "ポートオープン(&C)");
    QAction* disconnect = action(w, comm, "ActionDisconnect", "ポートクローズ(&D)");
    action(w, comm, "ActionTelnetConnect", "TELNETポートオープン(&C)");
    action(w, comm, "ActionTelnetDisconnect", "TELNETポートクローズ(&D)");
    action(w, comm, "ActionUSBReset", "リセット(only ftdi chip)");
    action(w, comm, "ActionDtr", "DTR");
    action(w, comm, "ActionRts", "RTS");
    action(w, comm, "ActionSendBreak", "Send Break");
    QMenu* trans = menu(w, "MenuTrans", "転送(&T)");
    QAction* transmit = action(w, trans, "ActionFileTransmit", "ファイル送信(&T)...");
    QAction* receive = action(w, trans, "ActionFileReceive", "ファイル受信(&R)...");
    QAction* script = action(w, trans, "ActionExecScript", "スクリプト実行(&S)");
    action(w, trans, "ActionFileTransCancel", "送受信キャンセル(&C)");
    QMenu* help = menu(w, "MenuHelp", "ヘルプ(&H)");
    action(w, help, "ActionTransmitCount", "トータル転送回数(&T)...");
    action(w, help, "ActionVersion", "バージョン情報(&A)...");
    action(w, help, "ActionHelp", "ヘルプ");
    action(w, help, "ActionNewSesstion", "Create New Sesstion");
    menu(w, "MenuLanguage", "&Language");

    toolbar(w, "ToolBarMenu", "メニュー");
    // These are the same QAction objects as in the menus, so one change of text reaches both
    // places.
    toolbar(w, "ToolBarFile", "ファイル")->addActions({property, log});
    toolbar(w, "ToolBarEdit", "編集")->addActions({copy, paste});
    toolbar(w, "ToolBarComm", "通信")->addActions({connect, disconnect});
    toolbar(w, "ToolBarTrans", "転送")->addActions({transmit, receive, script});
    toolbar(w, "ToolBarBaud", "ボーレート")->hide();
    toolbar(w, "ToolBarMonitor", "モニタ")->hide();

    result.screen = new TMJWcrt(w);
    result.screen->setObjectName(QStringLiteral("MJWcrt1"));
    QFont screenFont(QStringLiteral("ＭＳ ゴシック"));
    screenFont.setPointSize(9);
    result.screen->setFont(screenFont);
    // The main window takes ownership of its central widget and deletes it along with itself.
    w->setCentralWidget(result.screen);
    addControls(w);
    return result;
}

// Menus are tried before toolbars. An unknown name such as "Foo" gives "<no Foo>", which cannot be
// mistaken for an empty title.
QString TLanguageTestWindow::Title(const char* objectName) const
{
    const QString name = QString::fromLatin1(objectName);
    if (auto* m = window->findChild<QMenu*>(name))
        return m->title();
    if (auto* t = window->findChild<QToolBar*>(name))
        return t->windowTitle();
    return QStringLiteral("<no %1>").arg(name);
}

// Tries one kind of object after another and returns the property that kind shows as its text.
// QAbstractButton covers both the check boxes and the tool buttons. In a fresh window
// "SpinHistoryRows" gives "off", while "MenuFile" matches none of the kinds here and falls through
// to Title().
QString TLanguageTestWindow::Caption(const char* objectName) const
{
    const QString name = QString::fromLatin1(objectName);
    if (auto* a = window->findChild<QAction*>(name))
        return a->text();
    if (auto* b = window->findChild<QAbstractButton*>(name))
        return b->text();
    if (auto* l = window->findChild<QLabel*>(name))
        return l->text();
    if (auto* g = window->findChild<QGroupBox*>(name))
        return g->title();
    if (auto* e = window->findChild<QLineEdit*>(name))
        return e->placeholderText();
    if (auto* s = window->findChild<QAbstractSpinBox*>(name))
        return s->specialValueText();
    return Title(objectName);
}

QString TLanguageTestWindow::Hint(const char* objectName) const
{
    const QString name = QString::fromLatin1(objectName);
    // QAction and QWidget share only QObject as a base, so the tips are read below as named
    // properties, through one pointer.
    QObject* object = window->findChild<QAction*>(name);
    if (!object)
        object = window->findChild<QWidget*>(name);
    if (!object)
        return QStringLiteral("<no %1>").arg(name);
    // QAction derives a tool tip from its text while none is set, but its status tip stays empty.
    // An action with a caption and no hint therefore gives "<tips differ>"; a widget with neither
    // tip gives an empty string.
    const QString toolTip = object->property("toolTip").toString();
    const QString statusTip = object->property("statusTip").toString();
    // Both tips carry the hint; a difference is a fault of its own.
    return toolTip == statusTip ? statusTip : QStringLiteral("<tips differ>");
}

} // namespace brisel
