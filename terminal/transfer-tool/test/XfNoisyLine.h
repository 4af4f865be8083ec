#pragma once
// A line with noise for transfers against lrzsz: two relay threads copy bytes between two file
// descriptors and flip single bits at random (seeded, so a run can be repeated), and an lrzsz
// program run directly on a socket pair so that its exit status is known.
#include <atomic>
#include <memory>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <thread>

namespace brisel::test {

class TNoisyRelay {
public:
    // Every bit passing either way is flipped with probability bitErrorRate; besides, when
    // damageFromB is not negative, the byte at that offset of the stream from B to A is damaged.
    TNoisyRelay(int fdA, int fdB, double bitErrorRate, unsigned seed, long long damageFromB = -1);
    ~TNoisyRelay();
    TNoisyRelay(const TNoisyRelay&) = delete;
    TNoisyRelay& operator=(const TNoisyRelay&) = delete;

    void Stop();
    int Flips() const { return flips_; }

private:
    void Copy(int from, int to, unsigned seed, long long damageAt);

    double rate_;
    std::atomic<bool> running_{true};
    std::atomic<int> flips_{0};
    std::thread aToB_;
    std::thread bToA_;
};

// An lrzsz program in `folder` talking over one end of a socket pair; the other end is `Line()`.
class TLrzszProcess {
public:
    TLrzszProcess(const std::string& command, const std::string& folder);
    ~TLrzszProcess();
    TLrzszProcess(const TLrzszProcess&) = delete;
    TLrzszProcess& operator=(const TLrzszProcess&) = delete;

    int Line() const { return line_; }
    // True when the program has ended within timeoutMs; its exit status is then ExitStatus().
    bool Wait(int timeoutMs);
    int ExitStatus() const { return status_; }

private:
    int line_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
};

// An lrzsz program behind a noisy relay on a fresh pty: our engine opens SlavePath().
class TNoisyLrzszPeer {
public:
    TNoisyLrzszPeer(const std::string& command, const std::string& folder, double bitErrorRate, unsigned seed,
                    long long damageFromPeer = -1);
    ~TNoisyLrzszPeer();
    TNoisyLrzszPeer(const TNoisyLrzszPeer&) = delete;
    TNoisyLrzszPeer& operator=(const TNoisyLrzszPeer&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    bool Wait(int timeoutMs) { return process_.Wait(timeoutMs); }
    int ExitStatus() const { return process_.ExitStatus(); }
    int Flips() const { return relay_ ? relay_->Flips() : 0; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    TLrzszProcess process_;
    std::unique_ptr<TNoisyRelay> relay_;
};

} // namespace brisel::test
