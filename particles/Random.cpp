#include "Random.h"

#include <utility>

namespace {

// 32-bit linear congruential generator; its bits 16..30 give 0..32767.
uint32_t randomState = 1;
std::function<int()> randomSource;

}  // namespace

void SeedRandom(uint32_t seed) { randomState = seed; }

int NextRandom()
{
    if (randomSource) return randomSource();
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

void SetRandomSource(std::function<int()> source) { randomSource = std::move(source); }
