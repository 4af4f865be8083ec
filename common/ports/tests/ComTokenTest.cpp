#include "ports/ComDevices.h"

#include <gtest/gtest.h>

using namespace virelo;

TEST(ComToken, TakesTheLastParenthesisedPartOrTheTrailingText)
{
    const struct {
        const char* name;
        int com;
    } cases[] = {
        {"USB Serial Port (COM7)", 7},
        {"COM1", 1},
        {"Z310 (Rev 2) (COM12)", 12},    // two parenthesised parts, the second wins
        {"Modem (COM4) (internal)", -1}, // the last part has no COM
        {"Adapter (COM3) spare", -1},    // trailing text after the last part
        {"Adapter (COM5", 5},            // never closed: the trailing piece
        {"Printer port (LPT1)", -1},
        {"USB Serial Port (com7)", -1}, // COM in capitals only
        {"Port (COM300)", 300},         // converts; the list drops it later
        {"Port (COMx1)", -1},
        {"Port (COM)", -1},
        {"Port (COM99999999999)", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComToken(c.name), c.com) << c.name;
}
