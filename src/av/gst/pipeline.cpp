// GValueArray, the type of the level element's fields, is deprecated in GLib
// but still what the element posts.
#define GLIB_DISABLE_DEPRECATION_WARNINGS
#include "av/gst/pipeline.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace orv::av::gst {

// Stop comes first, so every streaming thread has ended before the sync handler is cleared. After
// that the bus can no longer call into this object, and the reference from Build is dropped.
Pipeline::~Pipeline() {
  Stop();
  if (pipeline_) {
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline_);
  }
}

bool Pipeline::Build(const std::string& description, std::string* error) {
  GError* err = nullptr;
  // With fatal errors requested, a description naming an unknown element or a broken link fails
  // instead of giving a partial pipeline. The check below still treats any result that carries an
  // error as a failure and releases it.
  GstElement* p = gst_parse_launch_full(description.c_str(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &err);
  if (!p || err) {
    if (error) *error = err ? err->message : "pipeline not built";
    if (err) g_error_free(err);
    if (p) gst_object_unref(p);
    return false;
  }
  pipeline_ = p;
  GstBus* bus = gst_element_get_bus(pipeline_);
  // The handler runs on whichever thread posts the message and reads handler_ without a lock, so
  // OnMessage is set before Play.
  gst_bus_set_sync_handler(
      bus,
      [](GstBus*, GstMessage* m, gpointer self) -> GstBusSyncReply {
        auto* pipeline = static_cast<Pipeline*>(self);
        if (pipeline->handler_) pipeline->handler_(m);
        return GST_BUS_DROP;  // nobody pops the bus
      },
      this, nullptr);
  gst_object_unref(bus);
  return true;
}

GstElement* Pipeline::Element(const char* name) const {
  if (!pipeline_) return nullptr;
  GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline_), name);
  // The returned pointer is borrowed: it stays valid only while the pipeline holds the element.
  if (e) gst_object_unref(e);  // the pipeline keeps its own reference
  return e;
}

bool Pipeline::AddSource(GstElement* source, const char* to) {
  GstElement* target = Element(to);
  if (!pipeline_ || !source || !target) return false;
  // If the link below fails, the element stays in the bin, unlinked, and false is returned.
  gst_bin_add(GST_BIN(pipeline_), source);
  return gst_element_link(source, target) != FALSE;
}

bool Pipeline::AddSink(const char* from, GstElement* sink) {
  GstElement* origin = Element(from);
  if (!pipeline_ || !sink || !origin) return false;
  gst_bin_add(GST_BIN(pipeline_), sink);
  return gst_element_link(origin, sink) != FALSE;
}

void Pipeline::OnMessage(MessageHandler handler) { handler_ = std::move(handler); }

bool Pipeline::Play(std::string* error) {
  if (!pipeline_) return false;
  // An asynchronous change counts as started. On failure the pipeline goes back to null, so no
  // element is left half started.
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    if (error) *error = "the pipeline did not start";
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    return false;
  }
  return true;
}

void Pipeline::Stop() {
  if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_NULL);
}

void Pipeline::RecalculateLatency() {
  if (pipeline_) gst_bin_recalculate_latency(GST_BIN(pipeline_));
}

std::optional<std::uint64_t> Pipeline::RunningTime() const {
  if (!pipeline_) return std::nullopt;
  GstClock* clock = gst_element_get_clock(pipeline_);
  if (!clock) return std::nullopt;
  const GstClockTime now = gst_clock_get_time(clock);
  gst_object_unref(clock);
  const GstClockTime base = gst_element_get_base_time(pipeline_);
  // Clock time minus base time, clamped at zero: a clock at 5 s with a base of 2 s gives 3 s.
  return now > base ? now - base : 0;
}

std::optional<std::int32_t> LevelPeak(GstMessage* m) {
  if (GST_MESSAGE_TYPE(m) != GST_MESSAGE_ELEMENT) return std::nullopt;
  const GstStructure* s = gst_message_get_structure(m);
  if (!s || !gst_structure_has_name(s, "level")) return std::nullopt;
  const GValue* peaks = gst_structure_get_value(s, "peak");
  if (!peaks || !G_VALUE_HOLDS(peaks, G_TYPE_VALUE_ARRAY)) return std::nullopt;
  auto* array = static_cast<GValueArray*>(g_value_get_boxed(peaks));
  // Starting at -200 dB, an empty array gives 32767 × 10^-10, which becomes 0. A peak of -6 dB
  // gives 32767 × 0.501 ≈ 16422.4, which is 16422 after adding 0.5 and truncating. A peak of 0 dB
  // or above clamps to 32767.
  double loudest = -200.0;
  for (guint i = 0; array && i < array->n_values; ++i) {
    loudest = std::max(loudest, g_value_get_double(g_value_array_get_nth(array, i)));
  }
  // Decibels below full scale to a 16-bit sample magnitude.
  const double magnitude = 32767.0 * std::pow(10.0, loudest / 20.0);
  return static_cast<std::int32_t>(std::clamp(magnitude, 0.0, 32767.0) + 0.5);
}

std::optional<std::string> ErrorText(GstMessage* m) {
  if (GST_MESSAGE_TYPE(m) != GST_MESSAGE_ERROR) return std::nullopt;
  GError* err = nullptr;
  gst_message_parse_error(m, &err, nullptr);
  std::string text = err ? err->message : "error";
  if (err) g_error_free(err);
  std::string source = GST_MESSAGE_SRC(m) ? GST_OBJECT_NAME(GST_MESSAGE_SRC(m)) : "";
  // The posting element's name prefixes the text as "name: text"; without a source only the text
  // is returned.
  return source.empty() ? text : source + ": " + text;
}

}  // namespace orv::av::gst
