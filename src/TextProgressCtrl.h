#pragma once
// A horizontal progress bar that paints its own fill and a centred text (the percentage or a
// caption). The text is drawn twice, clipped to the filled and to the empty part in their own
// colours, so it stays legible across the fill's edge. A repaint draws into one off-screen
// image that goes to the screen in one step, and a position change repaints only when the
// filled width in pixels changes.

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>

class CTextProgressCtrl : public QWidget {
    Q_OBJECT

  public:
    // `border`: a one-pixel frame around the client area, as the template's bordered bars have.
    explicit CTextProgressCtrl(QWidget* parent = nullptr, bool border = false);
    ~CTextProgressCtrl() override;

    // No repaint; the new range shows at the next repaint. Nothing checks that low < high.
    void SetRange(int32_t low, int32_t high);
    // Returns the previous position; repaints only when the filled width changes. A Qt widget
    // is always its own live window, so the "no window" result -1 does not occur here.
    int32_t SetPos(int32_t position);
    int32_t OffsetPos(int32_t delta);
    int32_t StepIt();
    void SetStep(int32_t step);
    void SetTextVisible(bool on);

    void SetFillColor(const QColor& colour) { m_crFill = colour; }
    void SetEmptyColor(const QColor& colour) { m_crEmpty = colour; }
    void SetTextOnFillColor(const QColor& colour) { m_crTextOnFill = colour; }
    void SetTextOnEmptyColor(const QColor& colour) { m_crTextOnEmpty = colour; }
    QColor GetFillColor() const { return m_crFill; }
    QColor GetEmptyColor() const { return m_crEmpty; }
    QColor GetTextOnFillColor() const { return m_crTextOnFill; }
    QColor GetTextOnEmptyColor() const { return m_crTextOnEmpty; }

    int32_t GetPos() const { return m_nPosition; }
    int32_t GetStep() const { return m_nIncrement; }
    bool GetTextVisible() const { return m_bDrawText; }

    // The window text: a non-empty caption replaces the percentage; null or empty brings the
    // percentage back. setWindowTitle() does the same.
    void SetWindowText(const char* text);
    // Copies the caption (not the window text) into `buffer`, cut to whole characters that fit
    // with a terminating NUL; returns the bytes copied without the NUL.
    int GetWindowText(char* buffer, int bufferSize) const;

    // The text a repaint of the whole bar draws now.
    QString DisplayText() const;
    // The area inside the border, in widget coordinates.
    QRect ClientRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool RangeIsValid() const { return m_nRangeLow < m_nRangeHigh; }
    double Fraction() const;
    int32_t FillWidthFor(int clientWidth) const;
    void OnCaptionChanged(const QString& text);
    void DrawBar(class QPainter& painter) const;
    void DrawText(QPainter& painter, const QRect& client, const QRect& fill,
                  const QRect& empty) const;
    void UpdateAccessibleText();

    int32_t m_nPosition = 0;
    int32_t m_nIncrement = 1;
    int32_t m_nRangeHigh = 100;
    int32_t m_nRangeLow = 0;
    std::string m_strCaption;  // UTF-8
    bool m_bDrawText = true;
    int32_t m_nFillWidth = -1;  // -1: not yet known
    QColor m_crFill;
    QColor m_crEmpty;
    QColor m_crTextOnEmpty;
    QColor m_crTextOnFill;
    QColor m_crBorder;
    bool m_bBorder;
    QString m_strAccessibleText;
};
