#pragma once

#include <cstdint>

// Carries one unattended upgrade: starts detection, waits for the job, starts the slot-0
// worker, and ends the process with exit code 1 once the upgrade has failed.
uint32_t SupervisorThread(void* unused);
// Starts SupervisorThread on a new thread; the window calls it last in its initialisation.
void StartSupervisor();
