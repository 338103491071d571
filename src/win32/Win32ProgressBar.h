#pragma once
// A progress control of a template (msctls_progress32), taken over for a CTextProgressCtrl:
// it paints what the bar's numbers say with GDI (the two fills in the bar's colours, then the
// text twice, each time clipped to one part, all into one off-screen bitmap that goes to the
// screen in one step, no background erase) and hands its window text to the bar.

#include <windows.h>

#include "ui/DialogView.h"

class CTextProgressCtrl;

namespace win32ui {

class Win32ProgressBar : public ui::BarView {
  public:
    // Subclasses the control until it is destroyed or this object goes. `border`: a one-pixel
    // frame around the client area, as the template's bordered bars have.
    Win32ProgressBar(HWND control, bool border);
    ~Win32ProgressBar() override;
    Win32ProgressBar(const Win32ProgressBar&) = delete;
    Win32ProgressBar& operator=(const Win32ProgressBar&) = delete;

    HWND Control() const { return m_control; }

    void Bind(CTextProgressCtrl* bar) override { m_bar = bar; }
    bool IsAlive() const override;
    int ClientWidth() const override;
    void Invalidate() override;
    ui::Colour HighlightColour() const override;
    ui::Colour WindowColour() const override;

  private:
    static LRESULT CALLBACK SubclassProc(HWND control, UINT message, WPARAM wParam,
                                         LPARAM lParam, UINT_PTR id, DWORD_PTR self);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void Draw(HDC dc, const RECT& client) const;
    LRESULT CopyCaption(WPARAM size, LPARAM buffer) const;
    void Release();

    HWND m_control;
    CTextProgressCtrl* m_bar = nullptr;
};

}  // namespace win32ui
