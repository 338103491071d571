#include "ui/TextProgressCtrl.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Truncates toward zero; saturates instead of overflowing for huge or undefined fractions.
int32_t TruncateToInt(double value) {
    // An empty range with the position on its bound gives 0/0, which is NaN; converting that, or a
    // value outside 32 bits, to an integer would be undefined.
    if (std::isnan(value)) return 0;
    if (value >= double(INT32_MAX)) return INT32_MAX;
    if (value <= double(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Length of the longest prefix of `text` of at most `limit` bytes that ends on a whole
// UTF-8 character.
size_t WholeCharacterPrefix(const std::string& text, size_t limit) {
    // This also keeps text[end] below inside the string. Example: "aé" is the bytes 61 C3 A9; with
    // limit 2, byte 2 is a continuation byte, so the end moves back to 1 and only "a" is kept.
    if (limit >= text.size()) return text.size();
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

}  // namespace

CTextProgressCtrl::CTextProgressCtrl() = default;

CTextProgressCtrl::~CTextProgressCtrl() {
    // Unbinds the control, which would otherwise keep a pointer to a destroyed object.
    Attach(nullptr);
}

void CTextProgressCtrl::Attach(ui::BarView* control) {
    if (control == m_control) return;
    ui::BarView* previous = m_control;
    m_control = control;
    if (previous != nullptr) previous->Bind(nullptr);
    if (control == nullptr) return;
    control->Bind(this);
    if (!m_bColoursRead) {
        // With these the text reads inverted across the fill's edge.
        m_crFill = control->HighlightColour();
        m_crEmpty = control->WindowColour();
        m_crTextOnEmpty = m_crFill;
        m_crTextOnFill = m_crEmpty;
        m_bColoursRead = true;
    }
}

void CTextProgressCtrl::SetRange(int32_t low, int32_t high) {
    m_nRangeLow = low;
    m_nRangeHigh = high;
}

int32_t CTextProgressCtrl::SetPos(int32_t position) {
    if (m_control == nullptr || !m_control->IsAlive()) return -1;
    const int32_t previous = m_nPosition;
    m_nPosition = position;
    // The position must be stored first, because Fraction reads it. With range 0 to 100 and a
    // client width of 50, positions 50 and 51 both give 25 pixels, so that step causes no repaint.
    const int32_t width = FillWidthFor(m_control->ClientWidth());
    if (width != m_nFillWidth) {
        m_nFillWidth = width;
        Repaint();
    }
    m_control->PositionChanged();
    return previous;
}

int32_t CTextProgressCtrl::OffsetPos(int32_t delta) {
    // Added as unsigned, since signed overflow is undefined: INT32_MAX plus 1 becomes INT32_MIN.
    return SetPos(static_cast<int32_t>(static_cast<uint32_t>(m_nPosition) + uint32_t(delta)));
}

void CTextProgressCtrl::SetTextVisible(bool on) {
    if (m_control != nullptr && m_control->IsAlive() && on != m_bDrawText) Repaint();
    m_bDrawText = on;
}

void CTextProgressCtrl::OnSize() {
    m_nFillWidth = -1;
}

void CTextProgressCtrl::OnSetText(const std::string& text) {
    if (text == m_strCaption) return;
    m_strCaption = text;
    Repaint();
}

int CTextProgressCtrl::OnGetText(char* buffer, int bufferSize) const {
    if (buffer == nullptr || bufferSize <= 0) return 0;
    const size_t count = WholeCharacterPrefix(m_strCaption, size_t(bufferSize) - 1);
    std::memcpy(buffer, m_strCaption.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

double CTextProgressCtrl::Fraction() const {
    return (double(m_nPosition) - double(m_nRangeLow)) /
           (double(m_nRangeHigh) - double(m_nRangeLow));
}

int32_t CTextProgressCtrl::FillWidthFor(int clientWidth) const {
    return TruncateToInt(clientWidth * Fraction());
}

std::string CTextProgressCtrl::DisplayText() const {
    if (!m_strCaption.empty()) return m_strCaption;
    // Cut, not rounded: position 2 in a range of 0 to 3 shows 66%.
    return std::to_string(TruncateToInt(Fraction() * 100.0)) + "%";
}

void CTextProgressCtrl::Repaint() {
    if (m_control != nullptr) m_control->Invalidate();
}
