#pragma once
// The cameras, sound inputs and sound output of the machine as GStreamer's
// device monitor sees them, and the sound settings every list, sender and
// receiver of one engine share. A machine without a camera gets one synthetic
// test camera, one without sound inputs a synthetic tone, one without a sound
// server a silent output; real devices are used when present.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

typedef struct _GstDevice GstDevice;
typedef struct _GstElement GstElement;

namespace orv::av::gst {

class MediaDevices {
 public:
  static constexpr const char* kTestCamera = "Test camera";
  static constexpr const char* kTestTone = "Test tone";

  // `synthetic`: ignore the machine's devices (tests, demonstrations).
  explicit MediaDevices(bool synthetic);
  ~MediaDevices();
  MediaDevices(const MediaDevices&) = delete;
  MediaDevices& operator=(const MediaDevices&) = delete;

  // The cameras present now (probed on each call), names cut to 50 characters.
  std::vector<std::string> CameraNames();
  // A new source element for the camera of that name; the first camera for an
  // unknown or empty name; the test camera when there is none. Never null.
  GstElement* CreateCamera(const std::string& name);
  // A new source element for the first selected sound input (the test tone
  // when that is the synthetic one, nothing is selected, or `tone`). Never null.
  GstElement* CreateMicrophone(bool tone = false);
  // A new sound output element: the machine's, or a clock-paced silent one.
  GstElement* CreateSpeaker();

  // The sound input channels (probed once, at engine creation).
  int ChannelCount() const;
  std::string ChannelName(int index) const;
  bool IsSelected(int index) const;
  void SetSelected(int index, bool selected);
  double Volume(int index) const;
  void SetVolume(int index, double volume);
  // The input volume of the channel a sender records from, 0 … 1.
  double RecordingVolume() const;
  std::uint16_t OutputVolume() const { return outputVolume_.load(); }
  void SetOutputVolume(std::uint16_t v) { outputVolume_ = v; }

 private:
  struct Channel {
    std::string name;
    GstDevice* device = nullptr;  // null: the synthetic tone
    bool selected = false;
    double volume = 1.0;
  };
  std::vector<GstDevice*> Probe(const char* classes) const;
  int RecordingChannel() const;  // index, -1 none; mutex held

  bool synthetic_;
  mutable std::mutex mutex_;
  std::vector<Channel> channels_;
  GstDevice* speaker_ = nullptr;
  std::atomic<std::uint16_t> outputVolume_{65535};
};

// Cuts UTF-8 text to at most `characters` characters.
std::string CutCharacters(const std::string& text, std::size_t characters);

}  // namespace orv::av::gst
