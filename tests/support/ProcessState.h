#pragma once

// Puts every process-wide variable of the core back to its start value: upgrade state, job,
// version, preset image, the window's verified flag, slots, address table and payload size,
// main window, port system, data folder and time scale.
void ResetProcessState();
