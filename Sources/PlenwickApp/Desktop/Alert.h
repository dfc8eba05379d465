#pragma once
// An alert the program puts to the user (a question with its buttons, or a warning), and the
// program's own way of showing one: a modal message box over a window. Screens and start-up
// steps never show one themselves; they ask the model's services, which tests replace.
// GUI thread only.

#include <QString>
#include <QStringList>
#include <functional>

class QMessageBox;
class QWidget;

namespace plenwick {

struct Alert {
    enum class Style { informational, warning };
    Style style = Style::informational;
    QString message;
    QString informativeText;
    QStringList buttons; // empty: the platform's single default button
    QString name;        // the box's objectName
    bool operator==(const Alert&) const = default;
};

// Shows an alert modally and returns the index of the chosen button (-1: none).
using ShowAlert = std::function<int(const Alert&)>;

// Modal message boxes over the window `parent` gives at the time (none: no window), the first
// button accepting and the others rejecting.
ShowAlert messageBoxes(std::function<QWidget*()> parent = {});
// The message box that shows `alert` over `parent`, not shown yet (a picture draws it as is).
QMessageBox* messageBox(const Alert& alert, QWidget* parent = nullptr);

} // namespace plenwick
