#pragma once
// What the server tests share: a temporary folder, options for a server on
// free loopback ports, a client peer on a packet client that waits for
// answers, and a builder of request bytes written field by field.
#include <arpa/inet.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/app/server_options.h"
#include "transport/pack_udp_client.h"
#include "wire/bytes.h"
#include "wire/gbk.h"

namespace orv::server::testing {

using namespace std::chrono_literals;

// Only bounds a test that has already failed.
inline constexpr auto kPatience = 30s;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-server-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A server on free ports of 127.0.0.1, fast password hashes, no web pages.
inline ServerOptions TestOptions(const TempDir& dir) {
  ServerOptions o;
  o.dbPath = dir.File("server.db");
  o.probePort = 0;
  o.hallPort = 0;
  o.auxPort = 0;
  o.gamePort = 0;
  o.imPort = 0;
  o.anyRoomPorts = true;
  o.presencePort = 0;
  o.media = false;  // the relay binds fixed ports; its own tests start it
  o.web = false;
  o.hashCost = HashCost::Minimal;
  return o;
}

inline std::uint32_t Address(const char* dotted) { return inet_addr(dotted); }

// Request bytes written at their offsets.
class Bytes {
 public:
  explicit Bytes(std::size_t size) : b_(size, 0) {}
  Bytes& i32(std::size_t at, std::int32_t v) { return put(at, &v, 4); }
  Bytes& u16(std::size_t at, std::uint16_t v) { return put(at, &v, 2); }
  Bytes& u8(std::size_t at, std::uint8_t v) { return put(at, &v, 1); }
  // A short text: its length byte and its GBK bytes.
  Bytes& gbkText(std::size_t at, const std::string& gbk) {
    u8(at, static_cast<std::uint8_t>(gbk.size()));
    return put(at + 1, gbk.data(), gbk.size());
  }
  Bytes& text(std::size_t at, const std::string& utf8) { return gbkText(at, wire::utf8ToGbk(utf8)); }
  Bytes& raw(std::size_t at, const wire::Bytes& bytes) { return put(at, bytes.data(), bytes.size()); }
  const wire::Bytes& get() const { return b_; }
  operator const wire::Bytes&() const { return b_; }

 private:
  Bytes& put(std::size_t at, const void* p, std::size_t n) {
    if (at + n > b_.size()) throw std::logic_error("field past the record's end");
    if (n) std::memcpy(b_.data() + at, p, n);
    return *this;
  }
  wire::Bytes b_;
};

// A record: the command and the header, then the sender block.
inline Bytes Request(std::size_t size, std::int32_t cmd, std::int32_t userId = 0, std::int32_t key = 0,
                     std::int32_t roomId = 0) {
  Bytes b(size);
  b.i32(0, cmd).i32(4, 1).i32(8, roomId);
  if (size >= 20) b.i32(12, userId).i32(16, key);
  return b;
}

inline std::int32_t I32(const wire::Bytes& b, std::size_t at) {
  std::int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline std::uint16_t U16(const wire::Bytes& b, std::size_t at) {
  std::uint16_t v = 0;
  if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
  return v;
}
inline std::uint8_t U8(const wire::Bytes& b, std::size_t at) { return at < b.size() ? b[at] : 0; }

// A client on its own packet client: sends requests as the client's managers
// do (asking for acknowledgement) and keeps every record that comes back.
class Peer {
 public:
  explicit Peer(const char* address = "127.0.0.1") {
    transport::PacketClientOptions o;
    o.bindAddress = address;
    o.reliability.firstResend = 20ms;
    o.reliability.maxResend = 200ms;
    client_ = std::make_shared<transport::PackUdpClient>(o);
    client_->SetReceiveHandler([this](std::uint32_t, std::uint16_t, const std::uint8_t* data, std::int32_t length) {
      std::lock_guard lock(mutex_);
      records_.emplace_back(data, data + length);
      changed_.notify_all();
      return true;
    });
    client_->SetActive(1);
  }
  ~Peer() { client_->SetActive(0); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool Up() const { return client_->IsActive(); }
  bool Send(std::uint16_t port, const wire::Bytes& record, std::int32_t resendCount = 60) {
    return client_->Send(Address("127.0.0.1"), port, resendCount, record.data(),
                         static_cast<std::int32_t>(record.size())) > 0;
  }
  // The first record with this command not taken yet; removed from the inbox.
  std::optional<wire::Bytes> Take(std::int32_t cmd) { return TakeAny({cmd}); }
  // The first record with one of these commands.
  std::optional<wire::Bytes> TakeAny(std::initializer_list<std::int32_t> cmds) {
    std::unique_lock lock(mutex_);
    std::optional<wire::Bytes> found;
    changed_.wait_for(lock, kPatience, [&] {
      for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (std::find(cmds.begin(), cmds.end(), I32(*it, 0)) == cmds.end()) continue;
        found = std::move(*it);
        records_.erase(it);
        return true;
      }
      return false;
    });
    return found;
  }
  // Sends and takes the answer.
  std::optional<wire::Bytes> Ask(std::uint16_t port, const wire::Bytes& record, std::int32_t answerCmd) {
    if (!Send(port, record)) return std::nullopt;
    return Take(answerCmd);
  }
  std::uint16_t Port() const { return client_->LocalPort(); }
  // Whether the server on `port` acknowledged a record within the patience.
  bool WaitAcknowledged(std::uint16_t port) const {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!client_->LastAcknowledged(Address("127.0.0.1"), port)) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Records not taken yet.
  std::vector<wire::Bytes> Pending() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  std::shared_ptr<transport::PackUdpClient> client_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<wire::Bytes> records_;
};

}  // namespace orv::server::testing
