#pragma once
// Application message boxes behind an interface, so that tests can replace
// them and see what the user would have been shown.
#include <QString>

namespace orv::foundation {

enum class BoxIcon { Error, Information, Warning };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows a modal application message box and returns when it is closed.
  virtual void show(const QString& caption, const QString& text, BoxIcon icon) = 0;
};

// The boxes in use: Qt message boxes unless a test installed its own.
MessageBoxes& messageBoxes();
// Replaces the boxes in use (nullptr restores the Qt boxes); returns the previous one.
MessageBoxes* setMessageBoxes(MessageBoxes* boxes);

// The two boxes most texts use: caption "错误" with the error icon, and
// caption "提示" with the information icon.
void ShowErrorBox(const QString& text);
void ShowInfoBox(const QString& text);

}  // namespace orv::foundation
