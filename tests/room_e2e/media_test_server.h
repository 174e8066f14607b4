#pragma once
// What the media end-to-end tests start: an in-process reference server whose
// media relay serves free ports, the GStreamer engine with its synthetic
// camera and tone, and the same engine with the relay's well-known ports
// mapped onto the ones it serves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../server/server_test_env.h"
#include "av/gst/gst_av_engine.h"
#include "av/port_mapped_engine.h"
#include "server/app/server_app.h"
#include "server/media/media_relay.h"

namespace orv::server::testing {

inline ServerOptions MediaOptions(const TempDir& dir) {
  ServerOptions o = TestOptions(dir);
  o.media = true;
  o.mediaEphemeralPorts = true;
  return o;
}

class MediaTestServer {
 public:
  // Fails the test (fatally) when the engine or the server cannot start:
  // call it under ASSERT_NO_FATAL_FAILURE.
  void Start() {
    std::string error;
    av::GstEngineOptions options;
    options.synthetic = true;
    gst_ = av::CreateGstAvEngine(options, &error);
    ASSERT_TRUE(gst_) << "the GStreamer engine cannot run here: " << error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    ASSERT_NE(server_.Media(), nullptr);
    mapped_ = std::make_shared<av::PortMappedEngine>(gst_, [this](std::uint16_t port) {
      const std::uint16_t local = server_.Media()->LocalPort(port);
      return local != 0 ? local : port;
    });
  }

  ServerApp& Server() { return server_; }
  // The engine on the ports it is given.
  const std::shared_ptr<av::AvEngine>& Gst() const { return gst_; }
  // The engine as the clients use it: well-known relay ports mapped.
  const std::shared_ptr<av::AvEngine>& Mapped() const { return mapped_; }

 private:
  TempDir dir_;
  ServerApp server_{MediaOptions(dir_)};
  std::shared_ptr<av::AvEngine> gst_;
  std::shared_ptr<av::AvEngine> mapped_;
};

}  // namespace orv::server::testing
