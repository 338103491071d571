#pragma once
// The progress control of the Qt window: paints what its CTextProgressCtrl says (the fill and
// the text twice, clipped to each part in its colour) into one off-screen image that goes to
// the screen in one step, and hands its window text to the bar.

#include <QColor>
#include <QString>
#include <QWidget>

#include "ui/DialogView.h"

class CTextProgressCtrl;

class QtProgressBar : public QWidget, public ui::BarView {
    Q_OBJECT

  public:
    // `border`: a one-pixel frame around the client area, as the template's bordered bars have.
    explicit QtProgressBar(QWidget* parent = nullptr, bool border = false);
    ~QtProgressBar() override;  // lets its bar go

    CTextProgressCtrl* Bar() const { return m_bar; }
    // The area inside the border, in widget coordinates.
    QRect ClientRect() const;
    // The text a repaint of the whole bar draws now; empty without a bar.
    QString DisplayText() const;

    void Bind(CTextProgressCtrl* bar) override;
    bool IsAlive() const override { return true; }
    int ClientWidth() const override { return ClientRect().width(); }
    void Invalidate() override { update(); }
    void PositionChanged() override { UpdateAccessibleText(); }
    ui::Colour HighlightColour() const override;
    ui::Colour WindowColour() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window text (setWindowTitle) is stored first, then the bar takes it (WM_SETTEXT).
    void changeEvent(QEvent* event) override;

  private:
    void DrawBar(class QPainter& painter) const;
    void DrawCaption(QPainter& painter, const QRect& client, const QRect& fill,
                     const QRect& empty) const;
    void UpdateAccessibleText();

    CTextProgressCtrl* m_bar = nullptr;
    QColor m_crBorder;
    bool m_bBorder;
    QString m_strAccessibleText;
};

// Conversions between the bar's colours and Qt's.
QColor ToQColor(ui::Colour colour);
ui::Colour FromQColor(const QColor& colour);
