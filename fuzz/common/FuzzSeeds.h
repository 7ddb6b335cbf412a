#pragma once
// Every fuzz target also lists a few well-formed inputs. The fuzzing build writes them into
// its corpus folder at start-up (BRINEWICK_FUZZ_SEEDS); the normal build replays them
// through the same entry point, so the targets are exercised without a fuzzing compiler.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> fuzzSeeds();

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
