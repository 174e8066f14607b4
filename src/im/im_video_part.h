#pragma once
// The seam between the IM chat window and its video part.
//
// The chat window owns the places (`pnl_d` for the friend's picture, `pnl_l`
// for the own camera, the parent of the device settings `pnl_AvSet`) and the
// signalling (4301, 4302, 4303). The video part owns what runs while a call
// is up: the two panels on the engine, the volume bars, the device settings.
// The window gets its video part from a factory so that it can be built and
// tested without an engine.
#include <functional>
#include <memory>

#include "wire/records/im.h"

class QWidget;

namespace orv::im {

class ImVideoPart {
 public:
  virtual ~ImVideoPart() = default;
  // The video start (4304) for this window's friend: creates both panels and
  // starts the streams at the relay ports it names.
  virtual void StartVideo(const wire::TIMVideoStart& start) = 0;
  // Stops both streams and frees the panels; harmless when none runs.
  virtual void StopVideo() = 0;
  virtual bool Running() const = 0;
  // "音视频设置": opens the device settings (pnl_AvSet); a part without
  // settings ignores it.
  virtual void ShowSettings() {}
};

// Where the video part puts its widgets; all three outlive the part.
struct ImVideoPlaces {
  QWidget* friendVideo = nullptr;  // pnl_d
  QWidget* ownVideo = nullptr;     // pnl_l
  QWidget* settings = nullptr;     // parent of pnl_AvSet
};

using ImVideoPartFactory = std::function<std::unique_ptr<ImVideoPart>(const ImVideoPlaces& places)>;

// Shows a received user profile (3006) in a profile window owned by `owner`.
using ShowProfileHook = std::function<void(QWidget* owner, const wire::TIMProfileNotice& profile)>;

// Dresses a newly built IM window (contact list, chat, profile) in the
// program's skin; the program's data module lives above this layer.
using ImSkinHook = std::function<void(QWidget* window)>;

}  // namespace orv::im
