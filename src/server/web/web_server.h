#pragma once
// The HTTP server of the web pages the client opens from "Global.ini": the
// hall's room-group tree and room lists, rankings, user information, agent,
// help, home, payment and forgotten-password pages. Serves GET (and HEAD)
// only, on its own threads, reading the Directory one call at a time.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/web/directory.h"

namespace orv::server::web {

// The paths served, as the default "Global.ini" names them.
const std::vector<std::string_view>& servedPaths();

class WebServer {
 public:
  static constexpr int kDefaultPort = 8088;

  // A connection open this long is closed, however slowly it is still sending.
  static constexpr std::chrono::milliseconds kConnectionDeadline{10000};

  // `directory` must outlive the server. Port 0 asks for any free port.
  explicit WebServer(const Directory& directory, std::string bindAddress = "127.0.0.1", int port = kDefaultPort,
                     std::chrono::milliseconds connectionDeadline = kConnectionDeadline);
  ~WebServer();  // stops
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds and serves on a thread of its own. False when the address cannot be
  // bound (in use, not local); true when already started.
  bool Start();
  // Stops serving and waits for the threads; safe to call more than once.
  void Stop();
  // The port bound by Start (the one chosen when 0 was asked); 0 before.
  int Port() const;
  const std::string& BindAddress() const { return bindAddress_; }

 private:
  struct Impl;
  const Directory& directory_;
  std::string bindAddress_;
  int port_;
  std::chrono::milliseconds connectionDeadline_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orv::server::web
