/*
 * Lets watched views keep the shortcuts of the given actions. A matching key passes the event
 * filter twice: accepting the ShortcutOverride makes Qt deliver it as a key press, and that press
 * triggers the action. Other events go on to the view.
 */
#include "EditKeys.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

namespace brisel {

TEditKeys::TEditKeys(QList<QAction*> actions, QObject* parent)
    : QObject(parent)
    , actions_(std::move(actions))
{
}

void TEditKeys::Watch(QWidget* view) { view->installEventFilter(this); }

QAction* TEditKeys::ActionFor(const QEvent* event) const
{
    // The cast holds because eventFilter lets only ShortcutOverride and KeyPress through, and both
    // are key events.
    const auto* key = static_cast<const QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (QAction* action : actions_)
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed)
            return action;
    return nullptr;
}

bool TEditKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    QAction* action = ActionFor(event);
    if (!action)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepted: no shortcut or mnemonic takes the key; it arrives here as a key press.
        event->accept();
        return true;
    }
    // A disabled command does nothing, and the key is not typed either.
    if (action->isEnabled())
        action->trigger();
    return true;
}

void TEditKeys::AddMenuKey(QMainWindow& window)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    // The window is also the connection's context, so the captured reference is not used after the
    // window is gone.
    QObject::connect(key, &QShortcut::activated, &window, [&window] {
        QMenuBar* bar = window.menuBar();
        for (QAction* menu : bar->actions())
            if (menu->isVisible() && menu->isEnabled()) {
                // Hidden or disabled menus are passed over; the first usable one opens.
                bar->setActiveAction(menu);
                return;
            }
    });
}

} // namespace brisel
