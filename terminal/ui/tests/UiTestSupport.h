#pragma once
// The whole window's tests on the user's road: the one application of the binary, private
// settings, ports and runtime folders, and board-sim on a COM port.
#include <gtest/gtest.h>

#include <string>

#include "pty/SimProcess.h"
#include "UiHome.h"
#include "screen-widget/TMJWcrt.h"
#include "testing/QtEnvironment.h"

namespace brisel::test {

[[maybe_unused]] inline testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("brisel_ui_user_test"));

inline QString ScreenText(TMJWcrt& screen)
{
    QString text;
    for (int r = 1; r <= screen.Rows(); ++r)
        text += QString::fromLatin1(screen.Screen().RowBytes(r, screen.Columns())).trimmed() + "\n";
    return text;
}

// Starts board-sim; returns its COM name ("COM210").
inline QString StartBoard(virelo::sim::SimProcess& board, std::vector<std::string> args = {})
{
    EXPECT_TRUE(board.start(BOARD_SIM_PATH, std::move(args)));
    const std::string first = board.line();
    EXPECT_TRUE(board.ready());
    return QString::fromStdString(first.substr(0, first.find(' ')));
}

} // namespace brisel::test
