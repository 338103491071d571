#pragma once
// Starting the Qt application where there may be no display.

#include <QApplication>
#include <memory>

// The Qt application, or, when Qt finds no display to show windows on, one line on stderr
// saying so and how to run the program, and the end of the process with exit code 1. Qt itself
// would end the process with its own fatal message and abort() (exit code 134).
std::unique_ptr<QApplication> StartQtApplication(int& argc, char** argv);
