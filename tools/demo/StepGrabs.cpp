/*
 * Saves numbered pictures of the main window and lists each in an index file as it is taken. Begin
 * ties the three sources to Save: the window's opening, its step signal, and a timer that polls
 * the progress bar. A step's text alone tells which kind it is: OnStep compares it with the main
 * label, and for anything else WithBox paints a box with that text over the grab. PrepareFolder
 * has to come first, since Save expects the folder to be there.
 */
#include "demo/StepGrabs.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QTextStream>
#include <QVBoxLayout>
#include <system_error>

#include "common/ControlIds.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "qt/DialogControls.h"
#include "qt/QtMainWindow.h"
#include "ui/DownLoad_VarroDlg.h"

namespace demo {
namespace {

constexpr int kProgressCheckMs = 50;
constexpr int kQuarter = 25;
constexpr char kIndexName[] = "steps.txt";
constexpr char kTemporaryPrefix[] = "DownLoad_Varro_demo-grabs";

// One line for the index and the trace.
QString OneLine(QString text) {
    return text.replace('\n', ' ').simplified();
}

bool MakeTemporaryFolder(std::string& folder, std::string& error) {
    std::error_code code;
    folder = platform::MakeTemporaryFolder(kTemporaryPrefix, code);
    if (code) error = "cannot make a folder for the grabs: " + code.message();
    return !code;
}

}  // namespace

StepGrabs::StepGrabs(QtMainWindow& window, std::string folder)
    : QObject(&window), m_window(window), m_folder(std::move(folder)) {}

bool StepGrabs::PrepareFolder(const std::string& requested, std::string& folder,
                              std::string& error) {
    if (requested.empty()) return MakeTemporaryFolder(folder, error);
    std::error_code code;
    if (!platform::MakeFolders(requested, code)) {
        error = code == std::errc::not_a_directory
                    ? "the grabs cannot go to " + requested + ": it is not a folder"
                    : "cannot make the folder for the grabs " + requested + ": " + code.message();
        return false;
    }
    folder = requested;
    return true;
}

void StepGrabs::Begin() {
    // Save appends to the index, so a list left by an earlier run in the same folder has to go
    // first.
    QFile::remove(QString::fromStdString(m_folder + "/" + kIndexName));
    connect(&m_window, &QtMainWindow::opened, this, [this] { Save(m_window.grab(), "start"); });
    connect(&m_window, &QtMainWindow::stepChanged, this, &StepGrabs::OnStep);
    connect(&m_progressTimer, &QTimer::timeout, this, &StepGrabs::OnProgressTick);
    m_progressTimer.start(kProgressCheckMs);
}

void StepGrabs::OnStep(const QString& step) {
    // The signal carries only text: if the main label shows the same text now, the label is what
    // changed; otherwise the step is taken for a box.
    if (IsMainLabelText(step)) {
        Save(m_window.grab(), "label: " + step);
    } else {
        Save(WithBox(m_window.grab(), step), "box: " + step);
    }
}

void StepGrabs::OnProgressTick() {
    const int position = m_window.MainDialog().BarSlot(0).GetPos();
    // One grab covers every quarter passed since the last tick: at position 60 with 25 next, the
    // mark moves on to 75 and a single "progress: 60%" is saved. Once 75 is passed the mark stands
    // at 100 and no more grabs follow, even if the bar starts again, since the mark never goes
    // back.
    if (m_nextQuarter > 100 - kQuarter || position < m_nextQuarter) return;
    while (m_nextQuarter <= position && m_nextQuarter <= 100 - kQuarter) m_nextQuarter += kQuarter;
    Save(m_window.grab(), QString("progress: %1%").arg(position));
}

bool StepGrabs::IsMainLabelText(const QString& step) const {
    const QWidget* label = m_window.GetDlgItem(IDC_MAIN_LABEL);
    return label != nullptr && ToDisplayText(GetControlWindowText(label)) == step;
}

// The box's text and OK button in a raised frame, centred over the window.
QPixmap StepGrabs::WithBox(const QPixmap& window, const QString& text) const {
    QFrame box;
    box.setFrameStyle(QFrame::Box | QFrame::Plain);
    box.setLineWidth(1);
    box.setAutoFillBackground(true);
    box.setFont(m_window.font());
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(text));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->setCenterButtons(true);
    layout->addWidget(buttons);
    // The box is never shown, so its layout is worked out here by hand; adjustSize and the grab
    // need the final sizes.
    layout->activate();
    box.adjustSize();
    const QPixmap picture = box.grab();

    QPixmap combined = window;
    QPainter painter(&combined);
    // Pixmap sizes are in device pixels but the painter works in logical ones. At ratio 2, a
    // window of 1600x1200 is 800x600 and a box of 600x300 is 300x150, which puts its corner at
    // (250, 225).
    const qreal ratio = window.devicePixelRatio();
    const QSizeF logical = QSizeF(combined.size()) / ratio;
    const QPointF topLeft((logical.width() - picture.width() / picture.devicePixelRatio()) / 2,
                          (logical.height() - picture.height() / picture.devicePixelRatio()) / 2);
    painter.drawPixmap(topLeft, picture);
    return combined;
}

void StepGrabs::Save(const QPixmap& picture, const QString& what) {
    // Padded to two digits so that the names sort in the order taken: 01.png, 02.png. The number
    // is used up even if the save fails.
    const QString name = QString("%1.png").arg(++m_count, 2, 10, QChar('0'));
    const QString path = QString::fromStdString(m_folder) + "/" + name;
    const bool saved = picture.save(path, "PNG");
    // Opened and closed for each picture, so the list is complete up to the last grab if the run
    // is cut short.
    QFile index(QString::fromStdString(m_folder + "/" + kIndexName));
    if (index.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream(&index) << name << "  " << OneLine(what) << "\n";
    }
    platform::Trace(std::string("demo: ") + (saved ? "grab " : "cannot save grab ") +
                    path.toStdString() + ": " + OneLine(what).toStdString());
}

}  // namespace demo
