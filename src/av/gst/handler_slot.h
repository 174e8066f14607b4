#pragma once
// The frame handler of one sender or receiver. Replacing it waits for a call
// that is running on an engine thread, so that once SetFrameHandler returns
// the old handler is neither running nor called again. Recursive: a handler
// may replace itself.
#include <mutex>

#include "av/frame.h"

namespace orv::av::gst {

class HandlerSlot {
 public:
  void set(FrameHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  bool has() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(handler_);
  }
  void call(const Frame& frame) {
    std::lock_guard lock(mutex_);
    if (handler_) handler_(frame);
  }

 private:
  mutable std::recursive_mutex mutex_;
  FrameHandler handler_;
};

}  // namespace orv::av::gst
