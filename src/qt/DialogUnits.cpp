/*
 * Measures a font once into two base values and scales template coordinates with them.
 */
#include "qt/DialogUnits.h"

#include <QFontMetrics>
#include <QStringList>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kAlphabetPairs = 26;  // the average over 52 letters, rounded

// a · b / c rounded half away from zero, like the Windows MulDiv the dialog manager uses.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    // Half the divisor is added before the truncating division: 7 · 6 / 4 gives (42 + 2) / 4 = 11.
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

QFont DialogFont(const char* family, int pointSize) {
    QFont font;
    font.setFamilies({QString::fromUtf8(family), QString::fromUtf8(kFallbackDialogFont)});
    font.setPointSize(pointSize);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth = metrics.horizontalAdvance(QString::fromLatin1(kAlphabet));
    // An alphabet 312 pixels wide gives (12 + 1) / 2 = 6; one of 338 gives (13 + 1) / 2 = 7,
    // rounded up from 6.5.
    m_baseX = (alphabetWidth / kAlphabetPairs + 1) / 2;
    m_baseY = metrics.height();
}

int DialogUnits::ToPixelsX(int units) const {
    return MulDiv(units, m_baseX, 4);
}
int DialogUnits::ToPixelsY(int units) const {
    return MulDiv(units, m_baseY, 8);
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}
