#pragma once
// The bus between processes and hosts: a connection to a NATS server
// (nats://host:port). It reconnects by itself while the server is away;
// what is published meanwhile is buffered by the client library up to its
// bound, and requests fail at once (a hall worker waiting on an admission
// while the server is away would hold up the logins behind it).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/bus/bus.h"

namespace orv::server::bus {

class NatsBus final : public Bus {
 public:
  // Connects; nullptr with a reason when the server cannot be reached.
  // `name` shows in the NATS server's connection list.
  static std::unique_ptr<NatsBus> Connect(const std::string& url, const std::string& name, std::string* error);
  ~NatsBus() override;
  NatsBus(const NatsBus&) = delete;
  NatsBus& operator=(const NatsBus&) = delete;

  void Publish(const std::string& subject, wire::ByteView payload) override;
  std::unique_ptr<Subscription> Subscribe(const std::string& pattern, Handler handler) override;
  std::unique_ptr<Subscription> Serve(const std::string& pattern, Responder responder) override;
  std::optional<wire::Bytes> Request(const std::string& subject, wire::ByteView payload,
                                     std::chrono::milliseconds timeout) override;
  // Whether the connection is up now (not reconnecting or closed).
  bool Connected() const;
  // Waits until the server has everything published so far (tests).
  bool Flush(std::chrono::milliseconds timeout);

  struct Callback;  // a subscription's handler as the library calls it

 private:
  struct Connection;
  explicit NatsBus(std::unique_ptr<Connection> connection);
  std::unique_ptr<Subscription> Add(const std::string& pattern, std::shared_ptr<Callback> callback);

  std::unique_ptr<Connection> connection_;
  // The library may still hold a callback's closure after its unsubscription:
  // the closures live as long as the connection.
  std::mutex callbacksMutex_;
  std::vector<std::shared_ptr<Callback>> callbacks_;
};

}  // namespace orv::server::bus
