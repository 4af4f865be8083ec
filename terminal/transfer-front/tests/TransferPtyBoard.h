#pragma once
// The far end of a pty, played by the test: what the window writes arrives here, and what the
// test writes here arrives at the window's port.
#include <cstdint>
#include <string>
#include <vector>

namespace brisel::test {

class TPtyBoard {
public:
    TPtyBoard();
    ~TPtyBoard();
    TPtyBoard(const TPtyBoard&) = delete;
    TPtyBoard& operator=(const TPtyBoard&) = delete;

    const std::string& Path() const { return path_; }
    void Write(const std::vector<uint8_t>& bytes);
    void Write(const std::string& text) { Write(std::vector<uint8_t>(text.begin(), text.end())); }
    // Reads until `count` bytes came or timeoutMs passed without any byte.
    std::vector<uint8_t> Read(size_t count, int timeoutMs = 5000);
    // Everything that arrives within quietMs of silence.
    std::vector<uint8_t> Drain(int quietMs = 100);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

} // namespace brisel::test
