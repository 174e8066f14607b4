#include "av/null_av_engine.h"

#include <algorithm>
#include <utility>

namespace orv::av {

// ---- NullMediaObject -------------------------------------------------------

std::vector<std::string> NullMediaObject::calls() const {
  // Returns a copy, so the caller can inspect it while other threads keep recording.
  std::lock_guard lock(mutex_);
  return calls_;
}

void NullMediaObject::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

bool NullMediaObject::connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

std::int32_t NullMediaObject::connectedUserId() const {
  std::lock_guard lock(mutex_);
  return userId_;
}

std::uint32_t NullMediaObject::connectedIp() const {
  std::lock_guard lock(mutex_);
  return ip_;
}

std::uint16_t NullMediaObject::connectedPort() const {
  std::lock_guard lock(mutex_);
  return port_;
}

bool NullMediaObject::hasFrameHandler() const {
  std::lock_guard lock(handlerMutex_);
  return static_cast<bool>(handler_);
}

void NullMediaObject::setLevel(std::int32_t level) {
  std::lock_guard lock(mutex_);
  level_ = level;
}

void NullMediaObject::deliver(const Frame& frame) {
  std::lock_guard lock(handlerMutex_);
  // The handler runs with handlerMutex_ held, so setHandler waits for it. The mutex is recursive,
  // so a handler that calls deliver or hasFrameHandler on the same thread does not deadlock.
  if (handler_) handler_(frame);
}

void NullMediaObject::record(const char* operation) {
  std::lock_guard lock(mutex_);
  calls_.emplace_back(operation);
}

void NullMediaObject::setHandler(FrameHandler handler) {
  // record takes mutex_ itself and returns before handlerMutex_ is locked, so the two locks are
  // never held together here.
  record("SetFrameHandler");
  // Waits for a running delivery; the old handler is destroyed outside the lock.
  FrameHandler old;
  {
    std::lock_guard lock(handlerMutex_);
    old = std::exchange(handler_, std::move(handler));
  }
}

void NullMediaObject::connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) {
  std::lock_guard lock(mutex_);
  // Recorded directly under the same lock rather than through record(), so a reader sees the
  // "Connect" entry and the new address together.
  calls_.emplace_back("Connect");
  connected_ = true;
  userId_ = userId;
  ip_ = ip;
  port_ = port;
}

void NullMediaObject::stop() {
  std::lock_guard lock(mutex_);
  calls_.emplace_back("Stop");
  // Only connected_ is cleared; connectedUserId, connectedIp and connectedPort still report the
  // last Connect.
  connected_ = false;
}

std::int32_t NullMediaObject::level() const {
  std::lock_guard lock(mutex_);
  return level_;
}

// ---- NullRoomAvSender ------------------------------------------------------

std::int32_t NullRoomAvSender::GetValue() const { return level(); }
// The "SetFrameHandler" entry comes from setHandler; SetSessionProof, by contrast, adds no entry.
void NullRoomAvSender::SetFrameHandler(FrameHandler handler) { setHandler(std::move(handler)); }
MediaProof NullMediaObject::proof() const {
  std::lock_guard lock(mutex_);
  return proof_;
}

void NullMediaObject::setProof(MediaProof proof) {
  std::lock_guard lock(mutex_);
  proof_ = proof;
}

void NullRoomAvSender::Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) { connect(userId, ip, port); }

void NullRoomAvSender::Stop() {
  // stop() locks mutex_ on its own, so started_ is cleared in a second critical section; a reader
  // may briefly see the "Stop" entry with started still true.
  stop();
  std::lock_guard lock(mutex_);
  started_ = false;
}

void NullRoomAvSender::ShowSettings() {
  // record is called before the lock because mutex_ is not recursive and record locks it.
  record("ShowSettings");
  std::lock_guard lock(mutex_);
  ++settingsShown_;
}

void NullRoomAvSender::Select(const std::string& deviceName) {
  record("Select");
  std::lock_guard lock(mutex_);
  selectedDevice_ = deviceName;
}

void NullRoomAvSender::SetSendState(std::uint8_t videoOn, std::uint8_t audioOn) {
  record("SetSendState");
  std::lock_guard lock(mutex_);
  // The raw bytes are kept, so SetSendState(2, 0) is read back as {2, 0}, not normalised to
  // booleans.
  sendState_ = SendState{videoOn, audioOn};
}

void NullRoomAvSender::SetSongMode(std::uint8_t songMode) {
  record("SetSongMode");
  std::lock_guard lock(mutex_);
  songMode_ = songMode;
}

void NullRoomAvSender::Start() {
  record("Start");
  std::lock_guard lock(mutex_);
  // Start touches only started_; connected_ changes only through Connect and Stop.
  started_ = true;
}

std::optional<NullRoomAvSender::SendState> NullRoomAvSender::sendState() const {
  std::lock_guard lock(mutex_);
  return sendState_;
}

std::uint8_t NullRoomAvSender::songMode() const {
  std::lock_guard lock(mutex_);
  return songMode_;
}

std::string NullRoomAvSender::selectedDevice() const {
  std::lock_guard lock(mutex_);
  return selectedDevice_;
}

bool NullRoomAvSender::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

int NullRoomAvSender::settingsShown() const {
  std::lock_guard lock(mutex_);
  return settingsShown_;
}

// ---- NullRoomAvReceiver ----------------------------------------------------

std::uint16_t NullRoomAvReceiver::GetValue() const { return static_cast<std::uint16_t>(std::clamp(level(), 0, 65535)); }
void NullRoomAvReceiver::SetFrameHandler(FrameHandler handler) { setHandler(std::move(handler)); }
void NullRoomAvReceiver::Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) {
  connect(userId, ip, port);
}
void NullRoomAvReceiver::Stop() { stop(); }
// Apply and Reset leave no state beyond their entries in calls().
void NullRoomAvReceiver::Apply() { record("Apply"); }
void NullRoomAvReceiver::Reset() { record("Reset"); }

void NullRoomAvReceiver::SetDelay(std::int32_t milliseconds) {
  record("SetDelay");
  std::lock_guard lock(mutex_);
  // Stored exactly as given, including zero or negative values.
  delay_ = milliseconds;
}

std::optional<std::int32_t> NullRoomAvReceiver::delay() const {
  std::lock_guard lock(mutex_);
  return delay_;
}

// ---- IM objects ------------------------------------------------------------

std::int32_t NullImAvSender::GetValue() const { return level(); }
void NullImAvSender::SetFrameHandler(FrameHandler handler) { setHandler(std::move(handler)); }
void NullImAvSender::Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) { connect(userId, ip, port); }
void NullImAvSender::Stop() { stop(); }

void NullImAvSender::Select(const std::string& deviceName) {
  record("Select");
  std::lock_guard lock(mutex_);
  selectedDevice_ = deviceName;
}

std::string NullImAvSender::selectedDevice() const {
  std::lock_guard lock(mutex_);
  return selectedDevice_;
}

std::int32_t NullImAvReceiver::GetValue() const { return level(); }
void NullImAvReceiver::SetFrameHandler(FrameHandler handler) { setHandler(std::move(handler)); }
void NullImAvReceiver::Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) { connect(userId, ip, port); }
void NullImAvReceiver::Stop() { stop(); }

// ---- Device lists ----------------------------------------------------------

struct NullAvEngine::Sound {
  // names, selected and volumes are parallel vectors of the same length, so one index check
  // against names covers all three.
  std::mutex mutex;
  std::vector<std::string> names;
  std::vector<bool> selected;
  std::vector<double> volumes;
  std::uint16_t outputVolume = 0;
};

namespace {

class NullVideoDeviceList final : public VideoDeviceList {
 public:
  explicit NullVideoDeviceList(std::vector<std::string> names) : names_(std::move(names)) {}
  std::string GetName(int index) const override {
    // An out-of-range index, negative included, gives an empty name.
    return index >= 0 && static_cast<std::size_t>(index) < names_.size() ? names_[static_cast<std::size_t>(index)]
                                                                         : std::string();
  }
  int Count() const override { return static_cast<int>(names_.size()); }

 private:
  std::vector<std::string> names_;
};

// Templated on the sound record so that it can use NullAvEngine's private Sound, which only the
// engine names when it instantiates the list.
template <class Sound>
class NullAudioChannelList final : public AudioChannelList {
 public:
  explicit NullAudioChannelList(std::shared_ptr<Sound> sound) : sound_(std::move(sound)) {}

  int Count() const override {
    std::lock_guard lock(sound_->mutex);
    return static_cast<int>(sound_->names.size());
  }
  std::string GetName(int index) const override {
    std::lock_guard lock(sound_->mutex);
    return valid(index) ? sound_->names[at(index)] : std::string();
  }
  bool IsSelected(int index) const override {
    std::lock_guard lock(sound_->mutex);
    return valid(index) && sound_->selected[at(index)];
  }
  void SetSelected(int index, bool selected) override {
    std::lock_guard lock(sound_->mutex);
    // Out-of-range indices are ignored rather than growing the vectors.
    if (valid(index)) sound_->selected[at(index)] = selected;
  }
  double GetVolume(int index) const override {
    std::lock_guard lock(sound_->mutex);
    return valid(index) ? sound_->volumes[at(index)] : 0.0;
  }
  void SetVolume(int index, double volume) override {
    std::lock_guard lock(sound_->mutex);
    // Clamped to 0 … 1: 1.7 is stored as 1.0 and -0.2 as 0.0.
    if (valid(index)) sound_->volumes[at(index)] = std::clamp(volume, 0.0, 1.0);
  }
  std::uint16_t GetOutputVolume() const override {
    std::lock_guard lock(sound_->mutex);
    return sound_->outputVolume;
  }
  void SetOutputVolume(std::uint16_t volume) override {
    std::lock_guard lock(sound_->mutex);
    // Stored unclamped; any 16-bit value is accepted.
    sound_->outputVolume = volume;
  }

 private:
  static std::size_t at(int index) { return static_cast<std::size_t>(index); }
  // The sign is checked before the cast, because at(-1) would wrap to the largest size_t.
  bool valid(int index) const { return index >= 0 && at(index) < sound_->names.size(); }
  std::shared_ptr<Sound> sound_;
};

template <class T>
std::vector<std::shared_ptr<T>> live(const std::vector<std::weak_ptr<T>>& all) {
  std::vector<std::shared_ptr<T>> out;
  // Expired entries are skipped but kept; the list keeps its order, so the result is oldest first.
  for (const auto& w : all)
    if (auto p = w.lock()) out.push_back(std::move(p));
  return out;
}

template <class T>
std::shared_ptr<T> remember(std::vector<std::weak_ptr<T>>& all) {
  // Expired entries are pruned on each creation, so the list grows only with objects still alive.
  std::erase_if(all, [](const std::weak_ptr<T>& w) { return w.expired(); });
  auto object = std::make_shared<T>();
  all.push_back(object);
  return object;
}

}  // namespace

// ---- NullAvEngine ----------------------------------------------------------

DeviceReport NullAvEngine::Devices() const {
  DeviceReport r;
  // Only the failure text is reported; every other field keeps its default.
  r.failure = failure_;
  return r;
}

NullAvEngine::NullAvEngine(NullDevices devices, std::string failure)
    : devices_(std::move(devices)), failure_(std::move(failure)), sound_(std::make_shared<Sound>()) {
  const std::size_t n = devices_.soundInputs.size();
  sound_->names = devices_.soundInputs;
  sound_->selected.assign(n, false);
  // The first input starts selected and each volume starts at 0.5; with no inputs nothing is
  // selected.
  if (n > 0) sound_->selected[0] = true;
  sound_->volumes.assign(n, 0.5);
  // 0x8000 is 32768, the midpoint of the 16-bit output range.
  sound_->outputVolume = 0x8000;
}

NullAvEngine::~NullAvEngine() = default;

std::shared_ptr<VideoDeviceList> NullAvEngine::GetVideoDrvList() {
  // Each call copies the camera names into a new list that never changes afterwards, unlike the
  // audio lists, which all share sound_.
  return std::make_shared<NullVideoDeviceList>(devices_.cameras);
}

std::shared_ptr<AudioChannelList> NullAvEngine::GetAudioDrvList() {
  return std::make_shared<NullAudioChannelList<Sound>>(sound_);
}

// Each call makes a new object that dies with its caller's last reference, since the engine keeps
// only a weak one.
std::shared_ptr<RoomAvSender> NullAvEngine::CreateOrvAvSender() { return remember(roomSenders_); }
std::shared_ptr<RoomAvReceiver> NullAvEngine::CreateOrvAvReceiver() { return remember(roomReceivers_); }
std::shared_ptr<ImAvSender> NullAvEngine::CreateImAvSender() { return remember(imSenders_); }
std::shared_ptr<ImAvReceiver> NullAvEngine::CreateImAvReceiver() { return remember(imReceivers_); }

std::vector<std::shared_ptr<NullRoomAvSender>> NullAvEngine::roomSenders() const { return live(roomSenders_); }
std::vector<std::shared_ptr<NullRoomAvReceiver>> NullAvEngine::roomReceivers() const { return live(roomReceivers_); }
std::vector<std::shared_ptr<NullImAvSender>> NullAvEngine::imSenders() const { return live(imSenders_); }
std::vector<std::shared_ptr<NullImAvReceiver>> NullAvEngine::imReceivers() const { return live(imReceivers_); }

}  // namespace orv::av
