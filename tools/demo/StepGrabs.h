#pragma once
// Pictures of the main window for runs that nobody watches: one at each step (the main label
// changes, a box or the date question comes up) and one as the bar passes each quarter. A box
// is drawn over the window as it would stand there. steps.txt in the folder lists them.

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <string>

class QtMainWindow;

namespace demo {

class StepGrabs : public QObject {
  public:
    // `folder` exists (PrepareFolder). Owned by the window.
    StepGrabs(QtMainWindow& window, std::string folder);

    // Grabs the window as it opens, then at every step.
    void Begin();

    // Makes `requested`, or a new folder under the temporary folder when it is empty; false
    // with the reason in `error`.
    static bool PrepareFolder(const std::string& requested, std::string& folder,
                              std::string& error);

  private:
    void OnStep(const QString& step);
    void OnProgressTick();
    void Save(const QPixmap& picture, const QString& what);
    bool IsMainLabelText(const QString& step) const;
    QPixmap WithBox(const QPixmap& window, const QString& text) const;

    QtMainWindow& m_window;
    std::string m_folder;
    int m_count = 0;
    int m_nextQuarter = 25;
    QTimer m_progressTimer;
};

}  // namespace demo
