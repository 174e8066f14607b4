#pragma once
// Message boxes that record what the user would have been shown, and the
// offers to log in again with their reasons; installed for the lifetime of
// the object.
#include <QString>
#include <vector>

#include "foundation/login_again.h"
#include "foundation/message_boxes.h"

namespace orv::testing {

class RecordingBoxes final : public foundation::MessageBoxes, public foundation::LoginAgainOffer {
 public:
  struct Box {
    QString caption;
    QString text;
    foundation::BoxIcon icon;
  };
  RecordingBoxes() {
    previous_ = foundation::setMessageBoxes(this);
    previousOffer_ = foundation::setLoginAgain(this);
  }
  ~RecordingBoxes() override {
    foundation::setMessageBoxes(previous_);
    foundation::setLoginAgain(previousOffer_);
  }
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
  void Offer(const QString& reason) override { offers.push_back(reason); }
  std::vector<Box> boxes;
  std::vector<QString> offers;  // reasons given with an offer to log in again

 private:
  foundation::MessageBoxes* previous_ = nullptr;
  foundation::LoginAgainOffer* previousOffer_ = nullptr;
};

}  // namespace orv::testing
