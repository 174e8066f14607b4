#pragma once
// What the network manager tests share: the application object, a session
// and configuration in a temporary folder, a packet client that records what
// it is asked to send, the expected bytes of a record, and test peers on the
// loopback interface.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/host_resolver.h"
#include "foundation/session_state.h"
#include "support/fake_packet_client.h"
#include "support/test_app.h"
#include "transport/loopback_helpers.h"
#include "transport/pack_udp_client.h"

namespace orv::protocol::testing {

using ::orv::testing::EnsureApp;
using ::orv::testing::RunUntil;

inline std::uint32_t Address(const char* dotted) { return inet_addr(dotted); }

// Nothing is looked up: the tests set the addresses themselves.
class NoResolver : public foundation::HostResolver {
 public:
  std::uint32_t resolve(const QString&) override { return 0; }
};

// A configuration without "Global.ini" and a session, both in a temporary
// folder, with the values the managers read filled in.
struct Session {
  Session() {
    orv::testing::EnsureApp();
    foundation::TCFGPlaces places;
    places.configDir = dir.filePath(QStringLiteral("Config"));
    places.skinDir = dir.filePath(QStringLiteral("skin/"));
    places.settingsDir = dir.filePath(QStringLiteral("settings"));
    places.resolver = &resolver;
    cfg = std::make_unique<foundation::TCFG>(places);
    session = foundation::TBChatCFG::Create({}, dir.path(), dir.path());
    cfg->ServerIp = transport::testing::Loopback();
    cfg->ServerIpText = QStringLiteral("127.0.0.1");
    session->ServerId = 0x0A0B0C0D;
    session->RoomInfo.roomId = 305;
    session->SetUserId(10001);
    session->SessionKey = 0x5A5A1234;
    session->CurrentUser.Info.nickName = "小明";
  }

  QTemporaryDir dir;
  NoResolver resolver;
  std::unique_ptr<foundation::TCFG> cfg;
  std::unique_ptr<foundation::TBChatCFG> session;
};

// The bytes a record must have, written field by field at their offsets.
class Bytes {
 public:
  explicit Bytes(std::size_t size) : b_(size, '\0') {}
  Bytes& i32(std::size_t at, std::int32_t v) { return put(at, &v, 4); }
  Bytes& u16(std::size_t at, std::uint16_t v) { return put(at, &v, 2); }
  Bytes& u8(std::size_t at, std::uint8_t v) { return put(at, &v, 1); }
  Bytes& f64(std::size_t at, double v) { return put(at, &v, 8); }
  Bytes& raw(std::size_t at, const std::string& s) { return put(at, s.data(), s.size()); }
  // A length byte and the text.
  Bytes& text(std::size_t at, const std::string& gbk) {
    u8(at, static_cast<std::uint8_t>(gbk.size()));
    return raw(at + 1, gbk);
  }
  const std::string& str() const { return b_; }
  operator const std::string&() const { return b_; }

 private:
  Bytes& put(std::size_t at, const void* p, std::size_t n) {
    if (at + n > b_.size()) throw std::logic_error("field past the record's end");
    std::memcpy(b_.data() + at, p, n);
    return *this;
  }
  std::string b_;
};

// A server stand-in on the loopback interface that keeps every record it gets.
struct Peer {
  explicit Peer(const char* address = "127.0.0.1", std::uint16_t port = 0) {
    transport::PacketClientOptions o = transport::testing::FastOptions();
    o.bindAddress = address;
    o.bindPort = port;
    client = std::make_shared<transport::PackUdpClient>(o);
    client->SetReceiveHandler(inbox.Handler());
    client->SetActive(1);
  }
  ~Peer() { client->SetActive(0); }
  bool Up() const { return client->IsActive(); }
  std::uint16_t Port() const { return client->LocalPort(); }
  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    for (const auto& r : inbox.Items()) out.push_back(r.record);
    return out;
  }

  transport::testing::Inbox inbox;
  std::shared_ptr<transport::PackUdpClient> client;
};

// A plain UDP socket on a loopback address that sends enveloped records at
// once (in order, unlike packet clients whose I/O threads send later).
class RawSender {
 public:
  explicit RawSender(const char* address) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(address);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawSender() { ::close(fd_); }
  RawSender(const RawSender&) = delete;
  RawSender& operator=(const RawSender&) = delete;
  bool Up() const { return ok_; }

  // A record without acknowledgement, to 127.0.0.1:port.
  bool SendRecord(std::uint16_t port, const std::string& record) const {
    std::string datagram = Bytes(12).u8(0, 'O').u8(1, 'V').u8(2, 1).i32(4, 0x1234567).str() + record;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = transport::testing::Loopback();
    to.sin_port = htons(port);
    return ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(datagram.size());
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// The manager's own packet client: a real one on loopback, recorded.
inline std::shared_ptr<::orv::testing::FakePacketClient> LoopbackClient() {
  return std::make_shared<::orv::testing::FakePacketClient>(
      std::make_shared<transport::PackUdpClient>(transport::testing::FastOptions()));
}

}  // namespace orv::protocol::testing
