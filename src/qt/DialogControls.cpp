/*
 * Turns a dialog template into Qt child widgets and gives them one way to read and set their text.
 * CreateTemplateControls walks the template in order: each entry becomes a widget of the matching
 * kind, gets its object name and its text, and is then placed in pixels through DialogUnits.
 * SetControlWindowText and GetControlWindowText work as a pair. For ordinary controls the text as
 * set lives in a dynamic property and the widget shows a converted copy, while a progress bar's
 * text goes through its window title and is read back from its bar object.
 */
#include "qt/DialogControls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "common/ControlIds.h"
#include "qt/AppIcon.h"
#include "qt/PathLabel.h"
#include "qt/QtProgressBar.h"
#include "ui/TextProgressCtrl.h"

namespace {

using ui::ControlKind;
using ui::TemplateControl;

// Where a control keeps its text as set, with "\r\n" line ends intact.
constexpr char kWindowTextProperty[] = "dlvWindowText";
constexpr int kCaptionBufferSize = 1024;

// The id or the kind can ask for a PathLabel, but alignment and wrapping follow the kind alone:
// IDC_PATH_LABEL with kind StaticCentre gives a PathLabel that is centred and wraps.
QLabel* MakeLabel(const TemplateControl& control, QWidget* parent) {
    const bool path = control.id == IDC_PATH_LABEL || control.kind == ControlKind::StaticPath;
    auto* label = path ? new PathLabel(parent) : new QLabel(parent);
    // Qt would otherwise guess the format, and a text holding something like "<b>" could be drawn
    // as markup.
    label->setTextFormat(Qt::PlainText);
    switch (control.kind) {
        case ControlKind::StaticCentre:
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label->setWordWrap(true);
            break;
        case ControlKind::StaticLeftNoWrap:
        case ControlKind::StaticPath:
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            break;
        case ControlKind::StaticSunken:
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            break;
        default:
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);
            break;
    }
    return label;
}

QWidget* MakeControl(const TemplateControl& control, QWidget* parent) {
    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(parent);
            button->setDefault(control.kind == ControlKind::DefPushButton);
            // In a QDialog a push button is auto-default unless told otherwise and would take
            // Enter while focused; switched off here, Enter stays with the DefPushButton.
            button->setAutoDefault(control.kind == ControlKind::DefPushButton);
            return button;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(parent);
        case ControlKind::StaticIcon: {
            auto* icon = new QLabel(parent);
            icon->setPixmap(LoadAppIcon().pixmap(kIconSize, kIconSize));
            return icon;
        }
        case ControlKind::DropDownList:
            return new QComboBox(parent);
        case ControlKind::ProgressBar:
            return new QtProgressBar(parent, false);
        case ControlKind::ProgressBarBordered:
            return new QtProgressBar(parent, true);
        default:
            return MakeLabel(control, parent);
    }
}

QRect ControlRect(const TemplateControl& control, const DialogUnits& units, QWidget* widget) {
    const ui::UnitRect& r = control.rect;
    QRect rect = units.ToPixels(r.x, r.y, r.width, r.height);
    // A drop-down list's height is that of its dropped list; closed it is one line high, and
    // an icon control takes the icon's size.
    if (control.kind == ControlKind::DropDownList) rect.setHeight(widget->sizeHint().height());
    if (control.kind == ControlKind::StaticIcon) rect.setSize(QSize(kIconSize, kIconSize));
    return rect;
}

}  // namespace

// Only whole "\r\n" pairs change: "a\r\nb" becomes "a\nb", while a lone "\r" or "\n" stays.
QString ToDisplayText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// The result runs parallel to dialog.controls, so widgets[i] belongs to controls[i]. The pointers
// do not own: a non-null parent deletes the widgets.
std::vector<QWidget*> CreateTemplateControls(const ui::DialogTemplate& dialog,
                                             const DialogUnits& units, QWidget* parent) {
    std::vector<QWidget*> widgets;
    widgets.reserve(dialog.controls.size());
    for (const TemplateControl& control : dialog.controls) {
        QWidget* widget = MakeControl(control, parent);
        // Id 1001 gives "ctl1001"; controls that share an id share the name too.
        widget->setObjectName(QStringLiteral("ctl%1").arg(control.id));
        // A bar's template text is set before the bar takes over and never becomes its caption.
        if (qobject_cast<QtProgressBar*>(widget) == nullptr) {
            SetControlWindowText(widget, control.text);
        }
        widget->setGeometry(ControlRect(control, units, widget));
        widgets.push_back(widget);
    }
    return widgets;
}

// A control whose text was never set gives an empty string. Text put straight on the widget, past
// SetControlWindowText, is not seen here.
std::string GetControlWindowText(const QWidget* control) {
    if (auto* widget = qobject_cast<const QtProgressBar*>(control)) {
        if (widget->Bar() == nullptr) return {};
        char caption[kCaptionBufferSize];
        widget->Bar()->OnGetText(caption, sizeof caption);
        return caption;
    }
    return control->property(kWindowTextProperty).toString().toStdString();
}

void SetControlWindowText(QWidget* control, const std::string& text) {
    if (auto* bar = qobject_cast<QtProgressBar*>(control)) {
        bar->setWindowTitle(QString::fromStdString(text));  // the bar takes it as its caption
        return;
    }
    // Stored before conversion, so a reader gets "\r\n" back although the widget shows "\n". A
    // control that matches none of the casts below, such as a combo box, keeps its text only here.
    control->setProperty(kWindowTextProperty, QString::fromStdString(text));
    const QString shown = ToDisplayText(text);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(shown);
        label->setAccessibleDescription(shown);
        // A PathLabel passes the QLabel cast as well, so its extra step sits inside that branch.
        if (qobject_cast<PathLabel*>(label) != nullptr) label->setToolTip(shown);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->setText(shown);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(shown);
    }
}
