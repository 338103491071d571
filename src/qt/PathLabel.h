#pragma once
// The label that shows the image's path. A path wider than the label shows its whole file name
// and as much of the folder as fits, with "..." where the middle of the folder was; the whole
// path is its text (what the window logic reads back) and its tool tip.

#include <QLabel>

class PathLabel : public QLabel {
    Q_OBJECT

  public:
    explicit PathLabel(QWidget* parent) : QLabel(parent) {}

    // What the label shows of its text at its width.
    QString ShownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// `path` shown in `width` pixels of `metrics`: whole when it fits, else the folder elided in the
// middle and the file name kept whole.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width);
