#pragma once
// The lines a run's trace starts with, so that a trace attached to a bug report says which
// tool, on which system, found which files.

// Tool version and build, the system, the program, the data folder and the size of each of
// its four files. Only the first call of a process writes anything.
void TraceRunHeader();
