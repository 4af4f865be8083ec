// Fuzz target: arbitrary bytes, split into calls at arbitrary points, under arbitrary
// sizes and line-break modes, must never leave the cursor outside the screen or touch memory
// outside the grid (AddressSanitizer watches the latter).
#include <cstdint>
#include <cstdlib>

#include "screen/ScreenBuffer.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckInvariants(const brisel::ScreenBuffer& s)
{
    Check(s.WhereX() >= 1 && s.WhereX() <= s.Columns());
    Check(s.WhereY() >= 1 && s.WhereY() <= s.Rows());
    Check(s.Columns() >= 2 && s.Columns() <= brisel::ScreenBuffer::kGridSize);
    Check(s.Rows() >= 2 && s.Rows() <= brisel::ScreenBuffer::kGridSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    brisel::ScreenBuffer s;
    // The first bytes choose the size, the line-break mode and the write lengths.
    s.SetColumns(2 + data[0] % 200);
    s.SetRows(2 + data[1] % 60);
    s.SetLineBreak(static_cast<brisel::TLineBreak>(data[2] % 3));
    const std::size_t step = 1 + data[3] % 64;
    // A small history, so rows that leave the top are kept, dropped and selected too.
    s.History().SetCapacity(data[3] & 0x40 ? 32 : 0);
    data += 4;
    size -= 4;
    for (std::size_t off = 0; off < size; off += step) {
        const std::size_t n = size - off < step ? size - off : step;
        s.WriteBuf(data + off, n);
        CheckInvariants(s);
        // Now and then resize or select, as the host does while bytes arrive.
        const uint8_t b = data[off];
        if (b == 0xfe) {
            s.SetColumns(2 + data[off + n - 1] % 120);
            CheckInvariants(s);
        } else if (b == 0xfd) {
            s.SetRows(2 + data[off + n - 1] % 40);
            CheckInvariants(s);
        } else if (b == 0xfc) {
            s.Select({data[off + n - 1], 1}, {s.WhereX(), s.WhereY()});
            (void)s.SelectedLines();
        } else if (b == 0xfb) {
            s.Select({1, s.FirstRow() - data[off + n - 1] % 4}, {s.WhereX(), s.WhereY()});
            s.ShiftSelection(-1);
            (void)s.SelectedLines();
            s.History().SetCapacity(data[off + n - 1] % 40);
        }
    }
    (void)s.ScreenLines();
    return 0;
}
