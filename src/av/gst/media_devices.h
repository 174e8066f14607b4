#pragma once
// The cameras, sound inputs and sound output of the machine as GStreamer's
// device monitor sees them, and the sound settings every list, sender and
// receiver of one engine share. Real devices are used when present. A machine
// without a camera lists none and one without sound inputs records silence,
// unless the test devices are asked for: then the synthetic test camera and
// tone stand in for them. One without a sound server gets a silent output.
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

  enum class Mode {
    kMachine,     // the machine's devices only
    kTestInputs,  // the test camera and tone as inputs, the machine's sound output
    kSynthetic,   // the test camera and tone, a silent output (tests, demonstrations)
  };

  explicit MediaDevices(Mode mode);
  ~MediaDevices();
  MediaDevices(const MediaDevices&) = delete;
  MediaDevices& operator=(const MediaDevices&) = delete;

  // The cameras present now (probed on each call), names cut to 50 characters.
  std::vector<std::string> CameraNames();
  // A new source element for the camera of that name; the first camera for an
  // unknown or empty name; the test camera when there is none. Never null.
  GstElement* CreateCamera(const std::string& name);
  // A new source element for the first selected sound input. Without one (or
  // with `standIn`, when the machine's could not be opened): the test tone in
  // the test modes, silence otherwise. Never null.
  GstElement* CreateMicrophone(bool standIn = false);
  // Whether the machine has a camera, sound input and output, as found now.
  bool HasCamera();
  bool HasMicrophone() const;
  bool HasSpeaker() const;
  bool TestInputs() const { return mode_ != Mode::kMachine; }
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

  Mode mode_;
  mutable std::mutex mutex_;
  std::vector<Channel> channels_;
  GstDevice* speaker_ = nullptr;
  std::atomic<std::uint16_t> outputVolume_{65535};
};

// Cuts UTF-8 text to at most `characters` characters.
std::string CutCharacters(const std::string& text, std::size_t characters);

}  // namespace orv::av::gst
