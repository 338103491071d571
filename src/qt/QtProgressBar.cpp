/*
 * Draws a text progress bar for a CTextProgressCtrl, which supplies the fill width, colours and
 * caption, while this widget supplies the surface, the palette colours and the events. Bind joins
 * the two; title and size changes are then passed on to the bar. Painting composes the picture off
 * screen and copies it in one step. With no bar bound, or with an invalid range, nothing is drawn.
 */
#include "qt/QtProgressBar.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "ui/TextProgressCtrl.h"

namespace {
constexpr int kBorderWidth = 1;
}  // namespace

QColor ToQColor(ui::Colour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

ui::Colour FromQColor(const QColor& colour) {
    return {uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue())};
}

QtProgressBar::QtProgressBar(QWidget* parent, bool border) : QWidget(parent), m_bBorder(border) {
    // Taken from the active colour group, so the border does not change when the window loses the
    // focus.
    m_crBorder = palette().color(QPalette::Active, QPalette::WindowText);
    // The paint covers the whole widget: no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // The margins take the border out of contentsRect(): a bordered widget of 100 × 20 leaves a
    // ClientRect() of 98 × 18.
    if (m_bBorder) setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
}

QtProgressBar::~QtProgressBar() {
    if (CTextProgressCtrl* bar = m_bar) {
        // Cleared before the detach, so that a call back into this widget finds no bar.
        m_bar = nullptr;
        bar->Attach(nullptr);
    }
}

// The bar is not owned. Null unbinds it, which also empties the accessible text.
void QtProgressBar::Bind(CTextProgressCtrl* bar) {
    m_bar = bar;
    UpdateAccessibleText();
    update();
}

ui::Colour QtProgressBar::HighlightColour() const {
    return FromQColor(palette().color(QPalette::Active, QPalette::Highlight));
}

ui::Colour QtProgressBar::WindowColour() const {
    return FromQColor(palette().color(QPalette::Active, QPalette::Base));
}

QRect QtProgressBar::ClientRect() const {
    return contentsRect();
}

QString QtProgressBar::DisplayText() const {
    return m_bar == nullptr ? QString() : QString::fromStdString(m_bar->DisplayText());
}

void QtProgressBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowTitleChange || m_bar == nullptr) return;
    // SetControlWindowText uses the window title as its way to the caption; this is where it
    // arrives.
    m_bar->OnSetText(windowTitle().toStdString());
    UpdateAccessibleText();
}

void QtProgressBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_bar != nullptr) m_bar->OnSize();
}

void QtProgressBar::paintEvent(QPaintEvent* event) {
    // Begun and ended even when nothing is drawn, so that the request does not come back.
    QPainter screen(this);
    if (m_bar == nullptr || !m_bar->RangeIsValid()) return;
    const QRect area = event->rect();
    const qreal ratio = devicePixelRatioF();
    // At a pixel ratio of 2, an area of 50 × 10 gets an image of 100 × 20 that still covers 50 ×
    // 10 in painter units, which keeps the text sharp.
    QImage offscreen(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    offscreen.setDevicePixelRatio(ratio);
    {
        // The inner block ends this painter before the image is drawn to the screen.
        QPainter painter(&offscreen);
        painter.translate(-area.topLeft());  // draw in the bar's own coordinates
        DrawBar(painter);
    }
    screen.drawImage(area.topLeft(), offscreen);
}

void QtProgressBar::DrawBar(QPainter& painter) const {
    const QRect client = ClientRect();
    if (m_bBorder) painter.fillRect(rect(), m_crBorder);
    // The clamp keeps the fill inside the client area, so the two rectangles meet without
    // overlapping: of 98 pixels, 40 filled leave 58.
    const int32_t width = std::clamp(m_bar->FillWidthFor(client.width()), 0, client.width());
    const QRect fill(client.left(), client.top(), width, client.height());
    const QRect empty(client.left() + width, client.top(), client.width() - width, client.height());
    if (!fill.isEmpty()) painter.fillRect(fill, ToQColor(m_bar->GetFillColor()));
    if (!empty.isEmpty()) painter.fillRect(empty, ToQColor(m_bar->GetEmptyColor()));
    if (m_bar->GetTextVisible()) DrawCaption(painter, client, fill, empty);
}

void QtProgressBar::DrawCaption(QPainter& painter, const QRect& client, const QRect& fill,
                                const QRect& empty) const {
    const QString text = DisplayText();
    // The drawing context's default font, not the dialog's.
    painter.setFont(QApplication::font());
    painter.setBackgroundMode(Qt::TransparentMode);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    // The whole caption is drawn at the same place for both parts, clipped to one part at a time,
    // so a letter that crosses the edge changes colour exactly there.
    if (!fill.isEmpty()) {
        painter.setClipRect(fill);
        painter.setPen(ToQColor(m_bar->GetTextOnFillColor()));
        painter.drawText(client, flags, text);
    }
    if (!empty.isEmpty()) {
        painter.setClipRect(empty);
        painter.setPen(ToQColor(m_bar->GetTextOnEmptyColor()));
        painter.drawText(client, flags, text);
    }
}

void QtProgressBar::UpdateAccessibleText() {
    const QString text = m_bar != nullptr && m_bar->RangeIsValid() ? DisplayText() : QString();
    // An unchanged text returns early, which spares assistive tools a repeated change notice.
    if (text == m_strAccessibleText) return;
    m_strAccessibleText = text;
    setAccessibleDescription(text);
}
