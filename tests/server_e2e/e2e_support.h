#pragma once
// What the end-to-end tests share: a Qt application for the managers, a
// resolver of dotted addresses, the probe port carried to the in-process
// server's, and an inbox of what reaches a listening window.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <initializer_list>
#include <mutex>

#include "../server/server_test_env.h"
#include "foundation/configuration.h"
#include "foundation/host_resolver.h"
#include "foundation/session_state.h"
#include "protocol/hall_net_mng.h"
#include "protocol/probe_port_mapping.h"
#include "protocol/receive_forwarder.h"
#include "support/test_app.h"
#include "transport/pack_udp_client.h"
#include "wire/record.h"
#include "wire/records/hall.h"

namespace orv::server {

using namespace std::chrono_literals;

using ::orv::testing::EnsureApp;

class DottedResolver : public foundation::HostResolver {
 public:
  std::uint32_t resolve(const QString& host) override { return inet_addr(host.toLatin1().constData()); }
};

using protocol::ProbePortMapping;

// What reaches the listening window, with the sender's address.
class Inbox {
 public:
  protocol::ReceiveFunction Receiver() {
    return [this](std::uint32_t address, std::uint16_t, const std::uint8_t* data, std::int32_t length) {
      std::lock_guard lock(mutex_);
      records_.push_back({address, wire::Bytes(data, data + length)});
      changed_.notify_all();
      return true;
    };
  }
  // The next record with this command (address and bytes).
  std::optional<std::pair<std::uint32_t, wire::Bytes>> Take(std::int32_t cmd) { return TakeAny({cmd}); }
  // The next record with one of these commands.
  std::optional<std::pair<std::uint32_t, wire::Bytes>> TakeAny(std::initializer_list<std::int32_t> cmds) {
    std::unique_lock lock(mutex_);
    std::optional<std::pair<std::uint32_t, wire::Bytes>> found;
    changed_.wait_for(lock, testing::kPatience, [&] {
      for (auto it = records_.begin(); it != records_.end(); ++it) {
        const std::int32_t cmd = wire::peekCmd(wire::view(it->second));
        if (std::find(cmds.begin(), cmds.end(), cmd) == cmds.end()) continue;
        found = std::move(*it);
        records_.erase(it);
        return true;
      }
      return false;
    });
    return found;
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return records_.size();
  }
  // Every record not taken yet, in arrival order.
  std::vector<wire::Bytes> Snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<wire::Bytes> out;
    for (const auto& r : records_) out.push_back(r.second);
    return out;
  }
  // The records with this command not taken yet.
  std::size_t CountOf(std::int32_t cmd) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        records_.begin(), records_.end(), [cmd](const auto& r) { return wire::peekCmd(wire::view(r.second)) == cmd; }));
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::uint32_t, wire::Bytes>> records_;
};

// Decodes an answer that must have exactly its record's length.
template <class T>
T Exactly(const std::optional<std::pair<std::uint32_t, wire::Bytes>>& received) {
  EXPECT_TRUE(received) << "no answer " << T::kCmd;
  if (!received) return T{};
  const auto decoded = wire::decode<T>(wire::view(received->second));
  EXPECT_TRUE(decoded && decoded->exact) << "answer " << T::kCmd << " of " << received->second.size() << " bytes";
  return decoded ? decoded->rec : T{};
}

// Probe and hall login through the client's hall manager, keeping what the
// answers hand out in the session; the login answer's result.
inline int HallLogIn(protocol::THallNetMng& hall, foundation::TCFG& cfg, foundation::TBChatCFG& session, Inbox& inbox,
                     std::int32_t userId, const QString& password) {
  hall.ProbeServer(cfg.Servers[0].Ip);
  const auto probe = Exactly<wire::ProbeAnswer>(inbox.Take(902));
  session.ServerId = probe.serverId;
  session.HallPort = probe.hallPort;
  session.AuxPort = probe.auxPort;
  cfg.ServerIp = cfg.Servers[0].Ip;
  hall.Login(userId, password, 1);
  const auto a = Exactly<wire::LoginAnswer>(inbox.Take(904));
  if (a.result == 0) {
    session.SessionKey = a.sessionKey;
    session.CurrentUser.Info = a.user;
  }
  return a.result;
}

// The hall's two room entry steps (lookup, then 912); the 912 result, -1
// without one.
inline int HallAdmit(protocol::THallNetMng& hall, foundation::TBChatCFG& session, Inbox& inbox, std::int32_t roomId) {
  hall.RequestRoom(roomId);
  const auto lookup = Exactly<wire::RoomLookupAnswer>(inbox.Take(906));
  session.RoomInfo = lookup.room;
  hall.EnterRoom(roomId, QString(), 1);
  const auto entry = inbox.Take(912);
  if (!entry) return -1;
  const auto a = Exactly<wire::RoomEntryAnswer>(entry);
  if (a.result == 0) session.RoomInfo = a.room;
  return a.result;
}

}  // namespace orv::server
