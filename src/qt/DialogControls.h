#pragma once
// Builds a template's controls as Qt widgets and gives them the window-text operations that
// the dialogs and the workers use.

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "qt/DialogUnits.h"
#include "ui/DialogTemplates.h"

// Texts come with Windows line ends; Qt breaks lines at "\n" alone.
QString ToDisplayText(const std::string& text);

// Creates every control of `dialog` as a child of `parent`, at its template rectangle and
// with its template text, in template order. Object names are "ctl<id>".
std::vector<QWidget*> CreateTemplateControls(const ui::DialogTemplate& dialog,
                                             const DialogUnits& units, QWidget* parent);

// The control's window text as it was set (line ends kept); a bar answers with its caption.
std::string GetControlWindowText(const QWidget* control);
// Sets a control's window text: labels, buttons, the group box's title, a bar's caption.
// Labels also carry the text as their accessible description.
void SetControlWindowText(QWidget* control, const std::string& text);
