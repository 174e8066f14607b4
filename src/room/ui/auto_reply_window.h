#pragma once
// TfrmAutoReply: the auto-reply window (caption "自动回复") over the program's
// one AutoReply. It shows the stored replies and the chosen one; BtnOk keeps
// the text and the switch for the rest of the program run.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include "room/auto_reply.h"

namespace orv::room {

class TfrmAutoReply final : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAutoReply(AutoReply& reply, QWidget* parent = nullptr);

  QComboBox& MessageBox() { return *CbbMsg; }
  QCheckBox& Switch() { return *btZdhf; }
  QPushButton& OkButton() { return *BtnOk; }

 private:
  AutoReply& reply_;
  QComboBox* CbbMsg = nullptr;
  QCheckBox* btZdhf = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCance = nullptr;
};

}  // namespace orv::room
