#pragma once
// The reference server in this process on free ports of 127.0.0.1 (fast
// password hashes, no web pages), started for the lifetime of the object,
// and a real packet client whose probe (always to port 6201) is carried to
// the server's probe port instead.
#include <QTemporaryDir>
#include <memory>

#include "../server/server_test_env.h"
#include "protocol/hall_net_mng.h"
#include "protocol/probe_port_mapping.h"
#include "server/app/server_app.h"
#include "transport/pack_udp_client.h"

namespace orv::testing {

class ReferenceServer {
 public:
  ReferenceServer() { started_ = server_.Start(); }
  ~ReferenceServer() { server_.Stop(); }
  bool Started() const { return started_; }
  std::shared_ptr<transport::IPacketClient> Client() const {
    return std::make_shared<protocol::ProbePortMapping>(server_.ProbePort());
  }
  server::ServerApp& App() { return server_; }

 private:
  server::testing::TempDir dir_;
  server::ServerApp server_{server::testing::TestOptions(dir_)};
  bool started_ = false;
};

}  // namespace orv::testing
