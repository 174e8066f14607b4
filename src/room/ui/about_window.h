#pragma once
// TfrmAboutForm: the about window of the room's help menu, with the program's
// name and version; B_OK ("关闭") closes it.
#include <QDialog>

namespace orv::room {

class TfrmAboutForm final : public QDialog {
  Q_OBJECT
 public:
  // `title`: the application's title (the configuration's AppTitle).
  explicit TfrmAboutForm(const QString& title, QWidget* parent = nullptr);
};

}  // namespace orv::room
