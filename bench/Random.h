// The generators' pseudo-random sequence: xorshift64*, fast, and the same
// sequence on every platform, so that a seed names the same document
// everywhere.
#pragma once

#include <cstdint>

namespace tarnock::bench {

class TRandom {
public:
    explicit TRandom(uint64_t Seed) : FState(Seed ? Seed : 1) {}  // 0 would stay 0

    uint32_t Next() {
        FState ^= FState >> 12;
        FState ^= FState << 25;
        FState ^= FState >> 27;
        return uint32_t((FState * 0x2545F4914F6CDD1Dull) >> 32);
    }
    uint32_t Below(uint32_t N) { return Next() % N; }

private:
    uint64_t FState;
};

}  // namespace tarnock::bench
