#pragma once
// One GStreamer pipeline built from a description, with its messages handled
// on the streaming threads as they are posted (no main loop needed): the
// level measurements and errors.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace orv::av::gst {

class Pipeline {
 public:
  using MessageHandler = std::function<void(GstMessage*)>;

  Pipeline() = default;
  ~Pipeline();  // stopped and released
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Builds the pipeline; false with GStreamer's reason.
  bool Build(const std::string& description, std::string* error);
  // Adds `source` (taking it) and links it to the element named `to`.
  bool AddSource(GstElement* source, const char* to);
  // Adds `sink` (taking it) and links the element named `from` to it.
  bool AddSink(const char* from, GstElement* sink);
  // Called for every message, on the thread that posts it.
  void OnMessage(MessageHandler handler);
  bool Play(std::string* error);
  // To the null state: every streaming thread has ended when this returns.
  void Stop();

  bool IsBuilt() const { return pipeline_ != nullptr; }
  // An element by name (owned by the pipeline); null when absent.
  GstElement* Element(const char* name) const;
  // Distributes a changed latency of an element (the sinks play later or sooner).
  void RecalculateLatency();
  // The pipeline's running time in nanoseconds; none before it plays.
  std::optional<std::uint64_t> RunningTime() const;

 private:
  GstElement* pipeline_ = nullptr;
  MessageHandler handler_;
};

// The peak of a level element's message as a sample magnitude 0 … 32767
// (the loudest channel); none for other messages.
std::optional<std::int32_t> LevelPeak(GstMessage* message);
// The error text of an error message; none for other messages.
std::optional<std::string> ErrorText(GstMessage* message);

}  // namespace orv::av::gst
