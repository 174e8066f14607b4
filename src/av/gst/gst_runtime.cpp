/*
 * Starts GStreamer at most once per process and reports the outcome on every call, lists which of
 * the engine's element factories are not installed, and reads a monotonic clock in milliseconds.
 */
#include "av/gst/gst_runtime.h"

#include <gst/gst.h>

#include <chrono>
#include <mutex>

namespace orv::av::gst {

bool EnsureGstreamer(std::string* error) {
  static std::once_flag once;
  static bool ok = false;
  static std::string reason;
  // call_once runs the start only on the first call; later calls reuse the stored result and
  // reason, so a failed start is not retried.
  std::call_once(once, [] {
    GError* err = nullptr;
    ok = gst_init_check(nullptr, nullptr, &err) != FALSE;
    if (!ok) reason = err ? err->message : "GStreamer did not start";
    if (err) g_error_free(err);
  });
  if (!ok && error) *error = reason;
  return ok;
}

std::string MissingElements() {
  static const char* const kElements[] = {
      "videotestsrc",  "audiotestsrc", "videoconvert",    "videoscale", "videorate", "audioconvert",
      "audioresample", "volume",       "level",           "valve",      "tee",       "queue",
      "vp8enc",        "vp8dec",       "opusenc",         "opusdec",    "rtpvp8pay", "rtpvp8depay",
      "rtpopuspay",    "rtpopusdepay", "rtpjitterbuffer", "appsrc",     "appsink",   "fakesink"};
  std::string missing;
  // A factory that is found is released at once; missing names are joined with ", ", e.g. "vp8enc,
  // opusenc".
  for (const char* name : kElements) {
    GstElementFactory* f = gst_element_factory_find(name);
    if (f) {
      gst_object_unref(f);
      continue;
    }
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  return missing;
}

std::uint32_t NowMs() {
  using namespace std::chrono;
  // Truncated to 32 bits, so it wraps about every 49.7 days (2^32 ms); unsigned differences
  // between two readings stay correct across a wrap.
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace orv::av::gst
