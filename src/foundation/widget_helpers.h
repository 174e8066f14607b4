#pragma once
// Small helpers every window uses to make its named widgets: the object name
// is the component's name, which the skin and the tests find it by.
#include <QString>

class QFrame;
class QPushButton;
class QWidget;

namespace orv::foundation {

// A push button named `name` with `text` and, when given, a tool tip.
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& text, const QString& hint = {});
// A plain frame named `name`, the windows' panels.
QFrame* NamedPanel(QWidget* parent, const char* name);

}  // namespace orv::foundation
