/*
 * Holds back what Qt logs while the QApplication is built, so that a start without a display ends
 * in one readable line. StartQtApplication installs HoldWhileStarting, which stores messages in
 * the vector behind g_held or, on a fatal one, ends the process or hands everything on. After a
 * successful start the earlier handler is put back, the held messages go to it in order, and Qt's
 * translations are loaded.
 */
#include "qt/QtStart.h"

#include <QByteArray>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace {

// The part of Qt's fatal message when no platform plugin could start.
constexpr char kNoPlatformMessage[] = "no Qt platform plugin could be initialized";

// What Qt said while it started, kept so that a failed start can replace it with one line.
struct HeldMessage {
    QtMsgType type;
    // Copies, because the pointers in Qt's log context need not outlive the handler call.
    std::string file, function, category;
    int line;
    QString text;
};

QtMessageHandler g_previousHandler = nullptr;
// Points at a local vector of StartQtApplication and is null outside it, so HoldWhileStarting must
// not be the installed handler then.
std::vector<HeldMessage>* g_held = nullptr;

void Pass(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
}

void Replay(const HeldMessage& held) {
    const QMessageLogContext context(held.file.c_str(), held.line, held.function.c_str(),
                                     held.category.c_str());
    Pass(held.type, context, held.text);
}

[[noreturn]] void EndWithoutDisplay() {
    const QByteArray told = qgetenv("QT_QPA_PLATFORM");
    const std::string asTold = told.isEmpty()
                                   ? std::string()
                                   : " (Qt was told QT_QPA_PLATFORM=" + told.toStdString() + ")";
    std::fprintf(stderr,
                 "%s: no display to show its window on%s: run it inside a desktop session "
                 "(DISPLAY or WAYLAND_DISPLAY must name a running display), from the "
                 "desktop's menu or a terminal there\n",
                 platform::ApplicationName().c_str(), asTold.c_str());
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers, as the QApplication constructor is still on the
    // stack here. It need not flush streams either, hence the fflush before it.
    std::_Exit(1);
}

void HoldWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QLatin1String(kNoPlatformMessage))) {
        EndWithoutDisplay();
    }
    // Qt aborts the process once the handler returns from a fatal message, so the held ones have
    // to go out now or be lost.
    if (type == QtFatalMsg) {
        // Any other fatal message is Qt's own to tell, after what came before it.
        for (const HeldMessage& held : *g_held) Replay(held);
        g_held->clear();
        Pass(type, context, text);
        return;
    }
    // Context strings may be null, and a std::string must not be built from null.
    g_held->push_back({type, context.file ? context.file : "",
                       context.function ? context.function : "",
                       context.category ? context.category : "", context.line, text});
}

}  // namespace

QTranslator* LoadQtTranslations(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;  // English, or a language Qt has no translation for
        return nullptr;
    }
    application.installTranslator(translator);
    return translator;
}

std::unique_ptr<QApplication> StartQtApplication(int& argc, char** argv) {
    std::vector<HeldMessage> held;
    g_held = &held;
    g_previousHandler = qInstallMessageHandler(HoldWhileStarting);
    auto application = std::make_unique<QApplication>(argc, argv);
    // Comes before the replay and before g_held goes null: from here new messages reach the
    // earlier handler and no longer touch `held`.
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage& message : held) Replay(message);
    g_held = nullptr;
    LoadQtTranslations(*application);
    return application;
}
