#pragma once
// The grid's model menu: one entry per model name, the names grouped by device family so that
// the menu fits on a screen.
#include <QString>
#include <QStringList>

#include <vector>

namespace tarvik {

struct TModelMenuGroup {
    QString family;    // empty: the entries stand in the menu itself ("Unknown")
    QStringList names; // in model-table order
};

// The names of the protocol's model-table rows, each name once, in table order.
QStringList ModelMenuNames(int protocol);

// The family a row of the model table belongs to, as the menu groups it; empty for "Unknown".
QString ModelFamily(int row);

// `names` grouped by family: the stand-alone entries first, then the families in a fixed order
// (servos by series, then the sensors and the boards).
std::vector<TModelMenuGroup> ModelMenuGroups(const QStringList& names, int protocol);

} // namespace tarvik
