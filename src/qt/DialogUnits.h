#pragma once
// Dialog units of a template font in pixels, as the Windows dialog manager measures them: the
// horizontal base is the average width of the Latin letters, the vertical base the font's
// height; x pixels = x · base / 4, y pixels = y · base / 8.

#include <QFont>
#include <QRect>

// The family the templates ask for first, then a CJK font that Linux has: SimSun ("宋体")
// exists only on Windows, WenQuanYi Micro Hei (fonts-wqy-microhei) takes its place.
inline constexpr char kFallbackDialogFont[] = "WenQuanYi Micro Hei";
QFont DialogFont(const char* family, int pointSize);

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int width, int height) const;

  private:
    int m_baseX;
    int m_baseY;
};
