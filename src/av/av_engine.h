#pragma once
// What the client asks of its audio/video engine: device lists, the room
// sender and receivers, and the sender and receiver of one-to-one IM video.
// The engine captures, codes, sends, receives and plays; the client only
// creates the objects, hands them addresses, ports and user IDs, switches
// sound and picture, and draws the pictures delivered to the frame handlers.
//
// Objects are shared (std::shared_ptr) and released by dropping the last
// reference; releasing a sender or receiver stops it.
//
// Threads: every operation is called on the user-interface thread. Frame
// handlers may run on a thread of the engine. Once SetFrameHandler returns, the
// previous handler is neither running nor called again, and once the last
// reference is dropped no handler of the object runs any more, so a window
// can unregister (or release its object) in its destructor and be gone safely.
//
// Addresses are IPv4 values as the records carry them ("network value as
// received": the first byte of the dotted form in the low 8 bits).
//
// Sound levels (GetValue) are peak sample magnitudes 0 … 32767; the volume
// bars show level·100/8000 per cent, so 8000 and above fill a bar.
#include <cstdint>
#include <memory>
#include <string>

#include "av/frame.h"
#include "av/relay_protocol.h"

namespace orv::av {

// The video capture devices (cameras) present when the list was asked for.
class VideoDeviceList {
 public:
  static constexpr std::size_t kMaxNameLength = 50;  // characters
  virtual ~VideoDeviceList() = default;
  // Name of device `index`; empty for an index out of range.
  virtual std::string GetName(int index) const = 0;
  virtual int Count() const = 0;
};

// The sound input channels and the playback volume.
class AudioChannelList {
 public:
  static constexpr std::size_t kMaxNameLength = 1024;  // characters
  virtual ~AudioChannelList() = default;
  virtual int Count() const = 0;
  // Name of channel `index`; empty for an index out of range.
  virtual std::string GetName(int index) const = 0;
  // Whether the channel is in use for recording.
  virtual bool IsSelected(int index) const = 0;
  virtual void SetSelected(int index, bool selected) = 0;
  // Input volume of the channel, 0 … 1.
  virtual double GetVolume(int index) const = 0;
  virtual void SetVolume(int index, double volume) = 0;
  // Playback volume, 0 … 65535.
  virtual std::uint16_t GetOutputVolume() const = 0;
  virtual void SetOutputVolume(std::uint16_t volume) = 0;
};

// Sends the own sound and camera picture to a room's media server.
class RoomAvSender {
 public:
  virtual ~RoomAvSender() = default;
  // Current input sound level of the own stream.
  virtual std::int32_t GetValue() const = 0;
  // Receives the local camera pictures (kind Frame::kLocalFrame) once Start ran.
  virtual void SetFrameHandler(FrameHandler handler) = 0;
  // What the next Connect shows the media server to act for its user (his
  // room session); an engine without a media server ignores it.
  virtual void SetSessionProof(MediaProof /*proof*/) {}
  // Begins sending the own sound and picture as `userId` to ip:port.
  virtual void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) = 0;
  // Stops sending and the local picture delivery.
  virtual void Stop() = 0;
  // Opens the engine's own video settings dialog.
  virtual void ShowSettings() = 0;
  // Switches the capture device to the one of that name (a VideoDeviceList name).
  virtual void Select(const std::string& deviceName) = 0;
  // Switches picture and sound independently (1 = sent, 0 = not sent).
  virtual void SetSendState(std::uint8_t videoOn, std::uint8_t audioOn) = 0;
  // 1: sound coded for music ("CD quality"), 0: for voice.
  virtual void SetSongMode(std::uint8_t songMode) = 0;
  // Adds the delivery of the local camera pictures to the frame handler.
  virtual void Start() = 0;
};

// Receives and plays the stream of one microphone of a room.
class RoomAvReceiver {
 public:
  virtual ~RoomAvReceiver() = default;
  // Output sound level of the received stream.
  virtual std::uint16_t GetValue() const = 0;
  // Receives each decoded picture (kind Frame::kReceivedFrame).
  virtual void SetFrameHandler(FrameHandler handler) = 0;
  // As the sender's: the proof the next Connect shows.
  virtual void SetSessionProof(MediaProof /*proof*/) {}
  // Starts receiving the stream of the microphone at ip:port, as `userId`.
  virtual void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) = 0;
  virtual void Stop() = 0;
  // Resets the sound output (drops what is buffered for playing).
  virtual void Apply() = 0;
  // Resets the picture (the next picture starts afresh).
  virtual void Reset() = 0;
  // Playback buffering in milliseconds.
  virtual void SetDelay(std::int32_t milliseconds) = 0;
};

// Sends the own sound and camera picture in a one-to-one IM video call.
class ImAvSender {
 public:
  virtual ~ImAvSender() = default;
  virtual std::int32_t GetValue() const = 0;
  // Receives the local camera pictures (kind Frame::kLocalFrame, 320 × 240).
  virtual void SetFrameHandler(FrameHandler handler) = 0;
  virtual void SetSessionProof(MediaProof /*proof*/) {}
  virtual void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) = 0;
  virtual void Stop() = 0;
  virtual void Select(const std::string& deviceName) = 0;
};

// Receives the friend's stream in a one-to-one IM video call.
class ImAvReceiver {
 public:
  virtual ~ImAvReceiver() = default;
  virtual std::int32_t GetValue() const = 0;
  // Receives each decoded picture (kind Frame::kReceivedFrame, 320 × 240).
  virtual void SetFrameHandler(FrameHandler handler) = 0;
  virtual void SetSessionProof(MediaProof /*proof*/) {}
  virtual void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) = 0;
  virtual void Stop() = 0;
};

// What the engine found on the machine when it started, so that the client
// can say once what the user will miss.
struct DeviceReport {
  bool running = false;      // false: nothing is captured, sent or played
  std::string failure;       // why not, when not running
  bool camera = false;       // a camera of the machine (not the test picture)
  bool microphone = false;   // a sound input of the machine (not the test tone)
  bool speaker = false;      // a sound output of the machine
  bool testDevices = false;  // the test picture and tone stand in for camera and microphone
};

// Creates the engine's objects; each call gives a new object.
class AvEngine {
 public:
  virtual ~AvEngine() = default;
  virtual DeviceReport Devices() const { return {}; }
  virtual std::shared_ptr<VideoDeviceList> GetVideoDrvList() = 0;
  virtual std::shared_ptr<AudioChannelList> GetAudioDrvList() = 0;
  virtual std::shared_ptr<RoomAvSender> CreateOrvAvSender() = 0;
  virtual std::shared_ptr<RoomAvReceiver> CreateOrvAvReceiver() = 0;
  virtual std::shared_ptr<ImAvSender> CreateImAvSender() = 0;
  virtual std::shared_ptr<ImAvReceiver> CreateImAvReceiver() = 0;
};

}  // namespace orv::av
