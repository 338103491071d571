// The soak through the whole program: many upgrades of the demo (the real window and core on
// the simulated card, offscreen), each with a fault drawn from the fault matrix by a seeded
// generator, each ending the way its cell says within its bound (the flash checked on every
// success). The children leave nothing behind by construction; the parent, which starts and
// reaps them all, must end with the descriptors and threads it began with and no child left.
//
// DLV_SOAK_UPGRADES (default 20), DLV_SOAK_SEED, DLV_SOAK_JOBS (children at a time, default 2).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FaultMatrix.h"
#include "ProcessCounts.h"

namespace {

constexpr uint64_t kDefaultUpgrades = 20;
constexpr uint64_t kDefaultSeed = 20090324;
constexpr uint64_t kDefaultJobs = 2;
constexpr uint64_t kMaxJobs = 16;

struct Drawn {
    size_t cell;  // index into the matrix
    faults::CaseRun run;
};

std::vector<Drawn> Draw(uint64_t upgrades, uint64_t seed) {
    std::mt19937_64 generator(seed);
    std::uniform_int_distribution<size_t> pick(0, faults::FaultCases().size() - 1);
    std::vector<Drawn> drawn(upgrades);
    for (Drawn& upgrade : drawn) upgrade.cell = pick(generator);
    return drawn;
}

// Runs every drawn upgrade, `jobs` children at a time.
void RunAll(std::vector<Drawn>& drawn, uint64_t jobs) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (uint64_t i = 0; i < jobs; ++i) {
        workers.emplace_back([&] {
            for (size_t at = next++; at < drawn.size(); at = next++) {
                drawn[at].run = faults::RunCase(faults::FaultCases()[drawn[at].cell]);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
}

TEST(WholeProgramSoak, EveryUpgradeEndsAsItsCellSaysAndNothingIsLeftBehind) {
    const uint64_t upgrades = faults::EnvNumber("DLV_SOAK_UPGRADES", kDefaultUpgrades);
    const uint64_t seed = faults::EnvNumber("DLV_SOAK_SEED", kDefaultSeed);
    const uint64_t jobs = std::min(faults::EnvNumber("DLV_SOAK_JOBS", kDefaultJobs), kMaxJobs);
    std::printf("soak: %llu upgrades, seed %llu, %llu at a time\n", (unsigned long long)upgrades,
                (unsigned long long)seed, (unsigned long long)jobs);
    RecordProperty("seed", std::to_string(seed));
    std::vector<Drawn> drawn = Draw(upgrades, seed);

    const faults::ProcessCounts before = faults::CountProcess();
    const auto start = std::chrono::steady_clock::now();
    RunAll(drawn, jobs);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int threadsAfter = faults::SettledThreadCount(before.threads);
    const faults::ProcessCounts after = faults::CountProcess();

    int failures = 0, successes = 0;
    const Drawn* slowest = nullptr;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const faults::FaultCase& cell = faults::FaultCases()[drawn[i].cell];
        const faults::CaseRun& run = drawn[i].run;
        if (cell.flash != faults::Flash::NotChecked && run.failure.empty()) ++successes;
        if (!slowest || run.seconds > slowest->run.seconds) slowest = &drawn[i];
        if (run.failure.empty()) continue;
        ++failures;
        ADD_FAILURE() << "upgrade " << i + 1 << " of " << upgrades << " (seed " << seed << "), "
                      << cell.name << ": " << run.failure << "\n"
                      << Describe(run.result);
    }
    std::printf("soak: %d failures; %d completed upgrades with the flash checked; wall %.1f s",
                failures, successes, wall);
    if (slowest) {
        std::printf(", slowest %.2f s (%s)", slowest->run.seconds,
                    faults::FaultCases()[slowest->cell].name.c_str());
    }
    std::printf("\nsoak: descriptors %d -> %d, threads %d -> %d\n", before.openFds, after.openFds,
                before.threads, threadsAfter);
    EXPECT_EQ(failures, 0) << "seed " << seed;
    EXPECT_EQ(after.openFds, before.openFds) << "descriptors leaked";
    EXPECT_EQ(threadsAfter, before.threads) << "threads left behind";
    EXPECT_FALSE(faults::HasChildren()) << "a child was left running or unreaped";
}

}  // namespace
