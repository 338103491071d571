/*
 * Turns a position within a range into a filled width and a centred text. Position, caption and
 * text visibility changes request a repaint, and paintEvent then recomputes the fill from the
 * current position and range; the stored m_nFillWidth only tells SetPos whether a repaint is
 * needed. A caption travels through the Qt window title and comes back in changeEvent, where it
 * replaces the percentage.
 */
#include "TextProgressCtrl.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBorderWidth = 1;

// Truncates toward zero; saturates instead of overflowing for huge or undefined fractions.
int32_t TruncateToInt(double value) {
    // An empty range with the position on its bound gives 0/0, a NaN, which would pass both
    // comparisons below and reach an undefined cast.
    if (std::isnan(value)) return 0;
    if (value >= double(INT32_MAX)) return INT32_MAX;
    if (value <= double(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Length of the longest prefix of `text` of at most `limit` bytes that ends on a whole
// UTF-8 character.
size_t WholeCharacterPrefix(const std::string& text, size_t limit) {
    if (limit >= text.size()) return text.size();
    // text[end] is the first byte left out; while it is a continuation byte, the cut lies inside a
    // character. A two-byte character with limit 1 moves end from 1 to 0.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

}  // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent, bool border)
    : QWidget(parent), m_bBorder(border) {
    // The colours are read once: a later palette change does not reach an existing bar.
    const QPalette colours = palette();
    m_crFill = colours.color(QPalette::Active, QPalette::Highlight);
    m_crEmpty = colours.color(QPalette::Active, QPalette::Base);
    // Each text colour is the other part's background, so the text inverts at the fill's edge.
    // Changing a fill colour later leaves the text colours alone.
    m_crTextOnEmpty = m_crFill;
    m_crTextOnFill = m_crEmpty;
    m_crBorder = colours.color(QPalette::Active, QPalette::WindowText);
    // The paint covers the whole widget: no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // The margins shrink contentsRect(), from which ClientRect takes the area to fill.
    if (m_bBorder) setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
    UpdateAccessibleText();
}

CTextProgressCtrl::~CTextProgressCtrl() = default;

// Only the bounds change here; the remembered fill width waits for a later SetPos.
void CTextProgressCtrl::SetRange(int32_t low, int32_t high) {
    m_nRangeLow = low;
    m_nRangeHigh = high;
}

int32_t CTextProgressCtrl::SetPos(int32_t position) {
    const int32_t previous = m_nPosition;
    m_nPosition = position;
    // Whole pixels are compared: 200 pixels wide with range 0 to 1000, positions 500 and 504 both
    // give 100.
    const int32_t width = FillWidthFor(ClientRect().width());
    if (width != m_nFillWidth) {
        m_nFillWidth = width;
        update();
    }
    // Outside the width test, since the percentage can change alone: on 50 pixels, 50% and 51%
    // both fill 25.
    UpdateAccessibleText();
    return previous;
}

// The sum wraps around in 32 bits instead of overflowing.
int32_t CTextProgressCtrl::OffsetPos(int32_t delta) {
    return SetPos(static_cast<int32_t>(static_cast<uint32_t>(m_nPosition) + uint32_t(delta)));
}

int32_t CTextProgressCtrl::StepIt() {
    return OffsetPos(m_nIncrement);
}

void CTextProgressCtrl::SetStep(int32_t step) {
    m_nIncrement = step;
}

void CTextProgressCtrl::SetTextVisible(bool on) {
    // update() only schedules the paint, so the flag stored afterwards is the one it sees.
    if (on != m_bDrawText) update();
    m_bDrawText = on;
}

void CTextProgressCtrl::SetWindowText(const char* text) {
    // The window text is stored first; changeEvent then takes it as the caption.
    setWindowTitle(text == nullptr ? QString() : QString::fromUtf8(text));
}

int CTextProgressCtrl::GetWindowText(char* buffer, int bufferSize) const {
    if (buffer == nullptr || bufferSize <= 0) return 0;
    // One byte is kept back for the NUL: a buffer of 1 receives an empty string and the result is
    // 0.
    const size_t count = WholeCharacterPrefix(m_strCaption, size_t(bufferSize) - 1);
    std::memcpy(buffer, m_strCaption.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

void CTextProgressCtrl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) OnCaptionChanged(windowTitle());
}

void CTextProgressCtrl::OnCaptionChanged(const QString& text) {
    const std::string caption = text.toStdString();
    if (caption == m_strCaption) return;
    m_strCaption = caption;
    update();
    UpdateAccessibleText();
}

// Not limited to 0..1: position 150 in 0 to 100 gives 1.5. Converting before subtracting keeps
// extreme bounds from overflowing.
double CTextProgressCtrl::Fraction() const {
    return (double(m_nPosition) - double(m_nRangeLow)) /
           (double(m_nRangeHigh) - double(m_nRangeLow));
}

int32_t CTextProgressCtrl::FillWidthFor(int clientWidth) const {
    return TruncateToInt(clientWidth * Fraction());
}

QString CTextProgressCtrl::DisplayText() const {
    if (!m_strCaption.empty()) return QString::fromStdString(m_strCaption);
    // The percentage is cut, not rounded: 2 of 3 shows 66%.
    return QStringLiteral("%1%").arg(TruncateToInt(Fraction() * 100.0));
}

QRect CTextProgressCtrl::ClientRect() const {
    return contentsRect();
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_nFillWidth = -1;  // the next SetPos repaints whatever the position
}

void CTextProgressCtrl::paintEvent(QPaintEvent* event) {
    QPainter screen(this);
    // An empty or reversed range draws nothing; the paint request is still begun and ended.
    if (!RangeIsValid()) return;
    const QRect area = event->rect();
    const qreal ratio = devicePixelRatioF();
    // The image covers just the area to repaint, in device pixels: at ratio 2, 100 by 20 becomes
    // 200 by 40.
    QImage offscreen(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    offscreen.setDevicePixelRatio(ratio);
    {
        // The inner block ends this painter before its image is drawn to the screen.
        QPainter painter(&offscreen);
        painter.translate(-area.topLeft());  // draw in the bar's own coordinates
        DrawBar(painter);
    }
    screen.drawImage(area.topLeft(), offscreen);
}

void CTextProgressCtrl::DrawBar(QPainter& painter) const {
    const QRect client = ClientRect();
    if (m_bBorder) {
        painter.fillRect(rect(), m_crBorder);
    }
    // A position outside the range stays within the bar: 150% of 200 pixels is 300, drawn as 200.
    const int32_t width = std::clamp(FillWidthFor(client.width()), 0, client.width());
    const QRect fill(client.left(), client.top(), width, client.height());
    // Starts where the fill ends, so the two parts cover the client area without gap or overlap,
    // as the opaque paint attribute requires.
    const QRect empty(client.left() + width, client.top(), client.width() - width, client.height());
    if (!fill.isEmpty()) painter.fillRect(fill, m_crFill);
    if (!empty.isEmpty()) painter.fillRect(empty, m_crEmpty);
    if (m_bDrawText) DrawText(painter, client, fill, empty);
}

void CTextProgressCtrl::DrawText(QPainter& painter, const QRect& client, const QRect& fill,
                                 const QRect& empty) const {
    const QString text = DisplayText();
    // The drawing context's default font, not the dialog's.
    painter.setFont(QApplication::font());
    painter.setBackgroundMode(Qt::TransparentMode);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    // Both passes centre the text in the whole client area, so the letters coincide and only the
    // clip decides which colour shows.
    if (!fill.isEmpty()) {
        painter.setClipRect(fill);
        painter.setPen(m_crTextOnFill);
        painter.drawText(client, flags, text);
    }
    if (!empty.isEmpty()) {
        painter.setClipRect(empty);
        painter.setPen(m_crTextOnEmpty);
        painter.drawText(client, flags, text);
    }
}

void CTextProgressCtrl::UpdateAccessibleText() {
    // An invalid range is described by an empty text, matching a bar that draws nothing. Otherwise
    // the text is set even when drawing it is switched off.
    const QString text = RangeIsValid() ? DisplayText() : QString();
    if (text == m_strAccessibleText) return;
    m_strAccessibleText = text;
    setAccessibleDescription(text);
}
