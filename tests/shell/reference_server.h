/*
 * Runs the reference server inside the test process and hands out packet clients that reach it.
 * The server runs with test options over its own temporary folder between construction and
 * destruction. Each client sends from a loopback-bound UDP client and rewrites only the hall's
 * fixed probe port to the server's real one.
 */
#pragma once
// The reference server in this process on free ports, and a real packet
// client whose probe (always to port 6201) is carried to the server's probe
// port instead.
#include <QTemporaryDir>
#include <memory>

#include "../server/server_test_env.h"
#include "protocol/hall_net_mng.h"
#include "server/app/server_app.h"
#include "transport/pack_udp_client.h"

namespace orv::shell::testing {

class ProbePortMapping final : public transport::IPacketClient {
 public:
  explicit ProbePortMapping(std::uint16_t probePort) : probePort_(probePort) {}
  void SetActive(int flag) override { inner_->SetActive(flag); }
  bool IsActive() const override { return inner_->IsActive(); }
  void SetReceiveHandler(ReceiveHandler handler) override { inner_->SetReceiveHandler(std::move(handler)); }
  std::int32_t Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const void* data,
                    std::int32_t length) override {
    // Only the port changes: the address and payload pass through, so the answers come back to the
    // same inner client.
    if (port == protocol::THallNetMng::kProbePort) port = probePort_;
    return inner_->Send(address, port, resendCount, data, length);
  }

 private:
  std::uint16_t probePort_;
  std::shared_ptr<transport::PackUdpClient> inner_ = std::make_shared<transport::PackUdpClient>([] {
    transport::PacketClientOptions o;
    o.bindAddress = "127.0.0.1";
    return o;
  }());
};

class ReferenceServer {
 public:
  ReferenceServer() { started_ = server_.Start(); }
  ~ReferenceServer() { server_.Stop(); }
  bool Started() const { return started_; }
  // Each call builds a new wrapper with its own inner UDP client.
  std::shared_ptr<transport::IPacketClient> Client() const {
    return std::make_shared<ProbePortMapping>(server_.ProbePort());
  }
  server::ServerApp& App() { return server_; }

 private:
  // Declared before server_, so the folder exists when the options are built from it and is
  // removed only after the server is stopped and destroyed.
  server::testing::TempDir dir_;
  server::ServerApp server_{server::testing::TestOptions(dir_)};
  bool started_ = false;
};

}  // namespace orv::shell::testing
