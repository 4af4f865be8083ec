// Our byte interpreter against libvterm's vterm_input_write, fed the same 64 MiB stream.
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "StreamGen.h"
#include "screen/ScreenBuffer.h"

namespace {

// Builds one stream before any clock starts, then pushes it in equal chunks through three
// receivers: our own screen, libvterm with its screen layer, and libvterm with its state layer
// alone. Each run creates and destroys its terminal inside the timed lambda, so no state carries
// over and set-up counts for all three alike. The best time of each becomes a rate, and the ratios
// divide libvterm's seconds by ours.
constexpr std::size_t kStreamSize = 64u << 20;
constexpr std::size_t kChunk = 4096;

// Keeps the shortest run, since other load on the machine can only lengthen one. The huge starting
// value is replaced by the first run, so runs must be at least 1.
double BestSeconds(int runs, const std::function<void()>& once)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        once();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

template <class Feed>
void Chunked(const std::string& s, Feed feed)
{
    for (std::size_t off = 0; off < s.size(); off += kChunk)
        feed(s.data() + off, std::min(kChunk, s.size() - off));
}

} // namespace

int main()
{
    const std::string stream = bench::MakeStream(kStreamSize);
    const double mib = static_cast<double>(stream.size()) / (1 << 20);
    unsigned sink = 0;

    const double ours = BestSeconds(3, [&] {
        brisel::ScreenBuffer screen;
        Chunked(stream, [&](const char* p, std::size_t n) { screen.WriteBuf(p, n); });
        // Reading the cursor gives the work a visible result, so the compiler cannot drop it.
        sink += screen.WhereX();
    });

    const double vtermScreen = BestSeconds(3, [&] {
        VTerm* vt = vterm_new(24, 80);
        vterm_set_utf8(vt, 0);
        // Obtaining the screen hooks it onto the state layer, so the cell grid is updated too.
        VTermScreen* vs = vterm_obtain_screen(vt);
        vterm_screen_reset(vs, 1);
        Chunked(stream, [&](const char* p, std::size_t n) { vterm_input_write(vt, p, n); });
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        sink += static_cast<unsigned>(pos.col);
        vterm_free(vt);
    });

    const double vtermState = BestSeconds(3, [&] {
        VTerm* vt = vterm_new(24, 80);
        vterm_set_utf8(vt, 0);
        // No screen is obtained here, so libvterm parses and tracks the cursor without storing
        // cells.
        VTermState* st = vterm_obtain_state(vt);
        vterm_state_reset(st, 1);
        Chunked(stream, [&](const char* p, std::size_t n) { vterm_input_write(vt, p, n); });
        VTermPos pos;
        vterm_state_get_cursorpos(st, &pos);
        sink += static_cast<unsigned>(pos.col);
        vterm_free(vt);
    });

    std::printf("stream: %.0f MiB (text, CR LF, SGR colours, cursor moves), 80x24, %zu-byte writes\n", mib, kChunk);
    std::printf("brisel ScreenBuffer::WriteBuf        %7.3f s  %8.1f MiB/s\n", ours, mib / ours);
    std::printf("libvterm vterm_input_write (screen)  %7.3f s  %8.1f MiB/s  ours is %.1fx faster\n",
                vtermScreen, mib / vtermScreen, vtermScreen / ours);
    std::printf("libvterm vterm_input_write (state)   %7.3f s  %8.1f MiB/s  ours is %.1fx faster\n",
                vtermState, mib / vtermState, vtermState / ours);
    // The test uses the unrounded ratio: 2.96 prints as 3.0x above but counts as not met.
    std::printf("goal: at least 3x faster than libvterm's screen: %s\n", vtermScreen / ours >= 3 ? "met" : "NOT met");
    return sink == 0xffffffffu;
}
