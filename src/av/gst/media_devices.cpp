/*
 * Wraps GStreamer's device monitor for one engine. The constructor probes the sound output and, in
 * machine mode, the sound inputs once, keeping a reference to each device it holds, while cameras
 * are probed again on each call. The Create methods turn a device into a new element and fall back
 * to a test source or a fakesink when there is no device or its element cannot be made. The
 * channel list, its selection and its volumes are shared by every list, sender and receiver, so
 * they are read and changed under the mutex. The destructor drops the held device references.
 */
#include "av/gst/media_devices.h"

#include <gst/gst.h>

#include <algorithm>
#include <cstdlib>

#include "av/av_engine.h"

namespace orv::av::gst {
namespace {

std::string DisplayName(GstDevice* d) {
  gchar* n = gst_device_get_display_name(d);
  std::string s = n ? n : "";
  g_free(n);
  return s;
}

// Drops the probe's references and empties the vector, so no released pointer is left in it.
void UnrefAll(std::vector<GstDevice*>& devices) {
  for (GstDevice* d : devices) gst_object_unref(d);
  devices.clear();
}

GstElement* Make(const char* factory) {
  GstElement* e = gst_element_factory_make(factory, nullptr);
  return e;
}

}  // namespace

// Counts characters by their lead bytes (every byte not of the form 10xxxxxx) and cuts just before
// the lead byte of the character after the limit, so a multibyte character is never split: "héllo"
// cut to 2 gives "hé", three bytes. Text within the limit is returned whole.
std::string CutCharacters(const std::string& text, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) {  // the first byte of a character
      if (count == characters) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

MediaDevices::MediaDevices(Mode mode) : mode_(mode) {
  if (mode_ != Mode::kSynthetic) {
    auto outputs = Probe("Audio/Sink");
    // Only the first output is kept; it needs its own reference because UnrefAll drops the
    // probe's.
    if (!outputs.empty()) speaker_ = GST_DEVICE(gst_object_ref(outputs.front()));
    UnrefAll(outputs);
  }
  if (mode_ == Mode::kMachine) {
    std::vector<GstDevice*> inputs = Probe("Audio/Source");
    for (GstDevice* d : inputs) {
      // Each channel holds its own device reference, released in the destructor, and its name is
      // cut to the list's limit.
      channels_.push_back(Channel{CutCharacters(DisplayName(d), AudioChannelList::kMaxNameLength),
                                  GST_DEVICE(gst_object_ref(d)), false, 1.0});
    }
    UnrefAll(inputs);
  } else {
    // In the test modes there is one channel with a null device, which stands for the test tone.
    channels_.push_back(Channel{kTestTone, nullptr, false, 1.0});
  }
  // The first channel starts selected; a machine without sound inputs has no channels, so
  // RecordingChannel gives -1.
  if (!channels_.empty()) channels_.front().selected = true;
}

MediaDevices::~MediaDevices() {
  for (Channel& c : channels_) {
    if (c.device) gst_object_unref(c.device);
  }
  if (speaker_) gst_object_unref(speaker_);
}

std::vector<GstDevice*> MediaDevices::Probe(const char* classes) const {
  std::vector<GstDevice*> found;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, classes, nullptr);
  GList* list = gst_device_monitor_get_devices(monitor);
  // The vector takes over the references the list holds, so only the list cells are freed here;
  // every caller must release them with UnrefAll.
  for (GList* l = list; l; l = l->next) found.push_back(GST_DEVICE(l->data));  // takes the list's reference
  g_list_free(list);
  gst_object_unref(monitor);
  return found;
}

std::vector<std::string> MediaDevices::CameraNames() {
  // The test modes list only the test camera and do not probe.
  if (mode_ != Mode::kMachine) return {kTestCamera};
  auto cameras = Probe("Video/Source");
  std::vector<std::string> names;
  for (GstDevice* d : cameras) names.push_back(CutCharacters(DisplayName(d), VideoDeviceList::kMaxNameLength));
  UnrefAll(cameras);
  return names;
}

bool MediaDevices::HasCamera() {
  auto cameras = Probe("Video/Source");
  const bool found = !cameras.empty();
  UnrefAll(cameras);
  return found;
}

bool MediaDevices::HasMicrophone() const {
  std::lock_guard lock(mutex_);
  return std::any_of(channels_.begin(), channels_.end(), [](const Channel& c) { return c.device != nullptr; });
}

bool MediaDevices::HasSpeaker() const { return speaker_ != nullptr; }

GstElement* MediaDevices::CreateCamera(const std::string& name) {
  // Names are compared after the same cut CameraNames applies, so a listed name matches; when
  // several match, the last one wins, and an unknown or empty name keeps the first camera.
  if (mode_ == Mode::kMachine && name != kTestCamera) {
    auto cameras = Probe("Video/Source");
    GstDevice* chosen = cameras.empty() ? nullptr : cameras.front();
    for (GstDevice* d : cameras) {
      if (CutCharacters(DisplayName(d), VideoDeviceList::kMaxNameLength) == name) chosen = d;
    }
    GstElement* e = chosen ? gst_device_create_element(chosen, nullptr) : nullptr;
    UnrefAll(cameras);
    // No cameras, or an element that could not be made, falls through to the test picture;
    // kTestCamera also lands there in machine mode.
    if (e) return e;
  }
  GstElement* e = Make("videotestsrc");
  // A still picture of rings (no moving or random parts): what a receiver
  // decodes can be compared with it.
  g_object_set(e, "is-live", TRUE, nullptr);
  gst_util_set_object_arg(G_OBJECT(e), "pattern", "circular");
  return e;
}

// The first selected channel in list order; it takes no lock itself because callers already hold
// the non-recursive mutex_.
int MediaDevices::RecordingChannel() const {
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    if (channels_[i].selected) return static_cast<int>(i);
  }
  return -1;
}

GstElement* MediaDevices::CreateMicrophone(bool standIn) {
  std::lock_guard lock(mutex_);
  const int i = RecordingChannel();
  if (!standIn && i >= 0 && channels_[static_cast<std::size_t>(i)].device) {
    if (GstElement* e = gst_device_create_element(channels_[static_cast<std::size_t>(i)].device, nullptr)) return e;
  }
  GstElement* e = Make("audiotestsrc");
  // 960 samples per buffer is 20 ms at 48 kHz.
  g_object_set(e, "is-live", TRUE, "samplesperbuffer", 960, nullptr);
  if (mode_ == Mode::kMachine) {
    // Nobody asked for the test tone: a user without a working microphone
    // is silent, never a beep in everyone's ears.
    gst_util_set_object_arg(G_OBJECT(e), "wave", "silence");
  } else {
    // A 440 Hz tone at half of full scale: its level (about 16384) is known.
    g_object_set(e, "freq", 440.0, "volume", 0.5, nullptr);
  }
  return e;
}

GstElement* MediaDevices::CreateSpeaker() {
  std::lock_guard lock(mutex_);
  if (speaker_) {
    if (GstElement* e = gst_device_create_element(speaker_, nullptr)) return e;
  }
  // With sync the fakesink takes buffers at the clock's pace, like a real output; without async
  // the pipeline reaches playing without waiting for a first buffer.
  GstElement* e = Make("fakesink");
  g_object_set(e, "sync", TRUE, "async", FALSE, nullptr);
  return e;
}

int MediaDevices::ChannelCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(channels_.size());
}

std::string MediaDevices::ChannelName(int index) const {
  std::lock_guard lock(mutex_);
  // An index out of range gives an empty name here, false and 0.0 in the getters below, and the
  // setters ignore it.
  if (index < 0 || index >= static_cast<int>(channels_.size())) return {};
  return channels_[static_cast<std::size_t>(index)].name;
}

bool MediaDevices::IsSelected(int index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int>(channels_.size())) return false;
  return channels_[static_cast<std::size_t>(index)].selected;
}

void MediaDevices::SetSelected(int index, bool selected) {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int>(channels_.size())) return;
  channels_[static_cast<std::size_t>(index)].selected = selected;
}

double MediaDevices::Volume(int index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int>(channels_.size())) return 0.0;
  return channels_[static_cast<std::size_t>(index)].volume;
}

void MediaDevices::SetVolume(int index, double volume) {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int>(channels_.size())) return;
  // The volume is clamped to 0 … 1: -0.2 becomes 0, 1.7 becomes 1, and NaN fails the comparison
  // and becomes 0.
  if (!(volume >= 0.0)) volume = 0.0;  // NaN too
  channels_[static_cast<std::size_t>(index)].volume = std::min(volume, 1.0);
}

double MediaDevices::RecordingVolume() const {
  std::lock_guard lock(mutex_);
  const int i = RecordingChannel();
  // With no selected channel the input is left at full volume.
  return i < 0 ? 1.0 : channels_[static_cast<std::size_t>(i)].volume;
}

}  // namespace orv::av::gst
