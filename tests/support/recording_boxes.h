#pragma once
// Message boxes that record what the user would have been shown; installed
// for the lifetime of the object.
#include <QString>
#include <vector>

#include "foundation/message_boxes.h"

namespace orv::testing {

class RecordingBoxes final : public foundation::MessageBoxes {
 public:
  struct Box {
    QString caption;
    QString text;
    foundation::BoxIcon icon;
  };
  RecordingBoxes() { previous_ = foundation::setMessageBoxes(this); }
  ~RecordingBoxes() override { foundation::setMessageBoxes(previous_); }
  RecordingBoxes(const RecordingBoxes&) = delete;
  RecordingBoxes& operator=(const RecordingBoxes&) = delete;

  void show(const QString& caption, const QString& text, foundation::BoxIcon icon) override {
    boxes.push_back({caption, text, icon});
  }
  bool Shown(const QString& text) const {
    for (const auto& b : boxes)
      if (b.text == text) return true;
    return false;
  }
  std::vector<Box> boxes;

 private:
  foundation::MessageBoxes* previous_ = nullptr;
};

}  // namespace orv::testing
