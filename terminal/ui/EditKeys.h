#pragma once
// Alt+C, Alt+V and Alt+A (copy, paste, select all) for the screen and the hex view. The menu
// bar's mnemonics want the same keys ("&Comm" is Alt+C), and two owners of one key leave it
// ambiguous, so that neither acts: while a watched view has the focus, these keys are its own.
// The menus stay reachable by a click, their other mnemonics, and F10.
#include <QObject>
#include <QList>

class QAction;
class QMainWindow;
class QWidget;

namespace brisel {

class TEditKeys : public QObject {
public:
    // `actions` are the commands whose shortcuts the watched views keep for themselves.
    TEditKeys(QList<QAction*> actions, QObject* parent);
    void Watch(QWidget* view);
    // F10 opens the window's first menu, as desktops do.
    static void AddMenuKey(QMainWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* ActionFor(const QEvent* event) const;
    QList<QAction*> actions_;
};

} // namespace brisel
