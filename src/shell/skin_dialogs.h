#pragma once
// The skinned confirmation and one-line input boxes behind an interface, so
// that tests can answer them and see what the user would have been asked.
#include <QString>

class QWidget;

namespace orv::shell {

class SkinDialogs {
 public:
  virtual ~SkinDialogs() = default;
  // A Yes/No question; true when answered Yes.
  virtual bool confirm(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A one-line input; true and the typed text when confirmed.
  virtual bool input(QWidget* parent, const QString& caption, const QString& prompt, QString& value, bool password) = 0;
};

// The boxes in use: the data module's skinned boxes unless a test installed its own.
SkinDialogs& skinDialogs();
// Replaces the boxes in use (nullptr restores the skinned ones); returns the previous.
SkinDialogs* setSkinDialogs(SkinDialogs* dialogs);

}  // namespace orv::shell
