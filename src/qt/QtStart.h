#pragma once
// Starting the Qt application where there may be no display.

#include <QApplication>
#include <memory>

class QTranslator;

// Qt's own translations for the user's language (qtbase_<locale>), so that the buttons of
// message boxes and the file dialog speak it as a Windows box speaks the system's language.
// The translator, owned by `application`; null when there is none for the locale.
QTranslator* LoadQtTranslations(QCoreApplication& application);

// The Qt application with Qt's translations, or, when Qt finds no display to show windows on, one
// line on stderr saying so and how to run the program, and the end of the process with exit code 1.
// Qt itself would end the process with its own fatal message and abort() (exit code 134).
std::unique_ptr<QApplication> StartQtApplication(int& argc, char** argv);
