#include "qt/PathLabel.h"

#include <QPainter>
#include <QStyle>

namespace {

const QString kEllipsis = QStringLiteral("...");

}  // namespace

QString ElidePath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) return path;
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString folder = path.left(cut + 1), file = path.mid(cut + 1);
    // As many of the folder's characters as fit, taken alike from its start and its end.
    for (qsizetype kept = folder.size() - 1; kept > 0; --kept) {
        const QString shown =
            folder.left((kept + 1) / 2) + kEllipsis + folder.right(kept / 2) + file;
        if (metrics.horizontalAdvance(shown) <= width) return shown;
    }
    return kEllipsis + file;
}

QString PathLabel::ShownText() const {
    return ElidePath(text(), fontMetrics(), contentsRect().width());
}

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          ShownText(), foregroundRole());
}
