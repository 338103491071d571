#pragma once
// A horizontal progress bar that paints its own fill and a centred text (the percentage or a
// caption): what it holds and decides, without the painting. The front end's progress control
// paints from these numbers: the fill, then the text twice, clipped to the filled and to the
// empty part in their own colours, so that it stays legible across the fill's edge. A position
// change repaints only when the filled width in pixels changes.

#include <cstdint>
#include <string>

#include "ui/DialogView.h"

class CTextProgressCtrl {
  public:
    CTextProgressCtrl();
    ~CTextProgressCtrl();  // lets its control go
    CTextProgressCtrl(const CTextProgressCtrl&) = delete;
    CTextProgressCtrl& operator=(const CTextProgressCtrl&) = delete;

    // Takes over a progress control (the window's data exchange); null lets it go. The four
    // colours are read from the system at the first binding; later changes do not reach them.
    void Attach(ui::BarView* control);

    // No repaint; the new range shows at the next repaint. Nothing checks that low < high.
    void SetRange(int32_t low, int32_t high);
    // Returns the previous position, or -1 without a live control (then nothing is stored).
    // Repaints only when the filled width changes.
    int32_t SetPos(int32_t position);
    // Positions wrap around in 32 bits.
    int32_t OffsetPos(int32_t delta);
    // Repaints when the control is alive and the value changes.
    void SetTextVisible(bool on);

    void SetFillColor(ui::Colour colour) { m_crFill = colour; }
    void SetEmptyColor(ui::Colour colour) { m_crEmpty = colour; }
    void SetTextOnFillColor(ui::Colour colour) { m_crTextOnFill = colour; }
    void SetTextOnEmptyColor(ui::Colour colour) { m_crTextOnEmpty = colour; }
    ui::Colour GetFillColor() const { return m_crFill; }
    ui::Colour GetEmptyColor() const { return m_crEmpty; }
    ui::Colour GetTextOnFillColor() const { return m_crTextOnFill; }
    ui::Colour GetTextOnEmptyColor() const { return m_crTextOnEmpty; }

    int32_t GetPos() const { return m_nPosition; }
    bool GetTextVisible() const { return m_bDrawText; }

    // The control's messages, as its front end passes them on.
    // WM_SIZE: the next SetPos repaints whatever the position.
    void OnSize();
    // WM_SETTEXT, after the control has stored its window text: a different text becomes the
    // caption (empty: the percentage again) and repaints.
    void OnSetText(const std::string& text);
    // WM_GETTEXT: copies the caption (not the window text) into `buffer`, cut to whole UTF-8
    // characters that fit with a terminating NUL; the bytes copied without the NUL.
    int OnGetText(char* buffer, int bufferSize) const;

    // What a repaint draws. Nothing at all when the range is empty or reversed.
    bool RangeIsValid() const { return m_nRangeLow < m_nRangeHigh; }
    double Fraction() const;
    // The filled width on a client area this wide; saturates instead of overflowing.
    int32_t FillWidthFor(int clientWidth) const;
    // The caption, or the position as a whole percentage ("%d%%").
    std::string DisplayText() const;

  private:
    void Repaint();

    ui::BarView* m_control = nullptr;
    bool m_bColoursRead = false;

    int32_t m_nPosition = 0;
    int32_t m_nRangeHigh = 100;
    int32_t m_nRangeLow = 0;
    std::string m_strCaption;  // UTF-8
    bool m_bDrawText = true;
    int32_t m_nFillWidth = -1;  // -1: not yet known
    ui::Colour m_crFill;
    ui::Colour m_crEmpty;
    ui::Colour m_crTextOnEmpty;
    ui::Colour m_crTextOnFill;
};
