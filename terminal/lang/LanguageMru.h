#pragma once
// The Language menu's list: at most four names, the newest on top; a name already listed moves
// to the top instead of appearing twice.
#include <QString>
#include <QStringList>

namespace brisel {

class TLanguageMru {
public:
    static constexpr qsizetype kMaxItems = 4;

    void Clear() { items_.clear(); }
    void Add(const QString& name)
    {
        items_.removeAll(name);
        items_.prepend(name);
        while (items_.size() > kMaxItems)
            items_.removeLast();
    }
    const QStringList& Items() const { return items_; }
    // "&1 English": the position (1 to 4) as the accelerator.
    static QString Caption(qsizetype index, const QString& name)
    {
        return QStringLiteral("&%1 %2").arg(index + 1).arg(name);
    }

private:
    QStringList items_;
};

} // namespace brisel
