#pragma once

#include <cstdint>
#include <functional>

// The one random generator of the system: uniform integers 0..32767
// inclusive on every platform (the C library's rand() range differs).
void SeedRandom(uint32_t seed);
int NextRandom();

// Tests replace the generator with their own source; an empty function
// restores it.
void SetRandomSource(std::function<int()> source);
