/*
 * Adapts the bus interface to a NATS client connection. Publish and Request go straight to the
 * library, while Subscribe and Serve wrap a handler or responder in a Callback whose raw pointer
 * the library hands back to OnMessage on its own threads. Every Callback of a successful
 * subscription is kept in callbacks_ until the bus goes, so a late delivery never sees a freed
 * closure. OnMessage runs a callback under its running mutex only while alive is set, and a
 * subscription's end clears alive under that mutex before the library subscription is destroyed.
 */
#include "server/bus/nats_bus.h"

#include <nats/nats.h>

namespace orv::server::bus {

// Owns the library connection: closes it, then destroys it, and does nothing when nc is null.
struct NatsBus::Connection {
  natsConnection* nc = nullptr;
  ~Connection() {
    if (nc) {
      natsConnection_Close(nc);
      natsConnection_Destroy(nc);
    }
  }
};

struct NatsBus::Callback {
  natsConnection* nc = nullptr;
  Handler handler;
  Responder responder;
  std::mutex running;  // held while the handler runs; the subscription's end waits
  bool alive = true;
};

namespace {

// Runs on a library thread for each message of a subscription; the message is destroyed here
// whether or not the callback ran.
void OnMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
  auto* c = static_cast<NatsBus::Callback*>(closure);
  {
    std::lock_guard lock(c->running);
    if (c->alive) {
      const std::string subject = natsMsg_GetSubject(msg);
      const auto* data = reinterpret_cast<const std::uint8_t*>(natsMsg_GetData(msg));
      const wire::ByteView payload(data, static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
      if (c->handler) {
        c->handler(subject, payload);
      } else if (c->responder) {
        // Only a request carries a reply subject: a plain publish that reaches a server has its
        // answer discarded, and a responder returning nothing sends nothing.
        const char* reply = natsMsg_GetReply(msg);
        if (std::optional<wire::Bytes> answer = c->responder(subject, payload); answer && reply && *reply)
          natsConnection_Publish(c->nc, reply, answer->data(), static_cast<int>(answer->size()));
      }
    }
  }
  natsMsg_Destroy(msg);
}

class NatsSubscription final : public Subscription {
 public:
  NatsSubscription(natsSubscription* sub, std::shared_ptr<NatsBus::Callback> callback)
      : sub_(sub), callback_(std::move(callback)) {}
  ~NatsSubscription() override {
    // Unsubscribing first stops new deliveries; taking running then waits for a callback already
    // running before alive is cleared, so none runs after this destructor.
    natsSubscription_Unsubscribe(sub_);
    {
      std::lock_guard lock(callback_->running);
      callback_->alive = false;
    }
    natsSubscription_Destroy(sub_);
  }

 private:
  natsSubscription* sub_;
  std::shared_ptr<NatsBus::Callback> callback_;
};

class EmptySubscription final : public Subscription {};

}  // namespace

NatsBus::NatsBus(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

NatsBus::~NatsBus() {
  // Every subscription is ended by its owner first; closing the connection
  // stops the library's delivery threads before the closures go.
  connection_.reset();
}

std::unique_ptr<NatsBus> NatsBus::Connect(const std::string& url, const std::string& name, std::string* error) {
  natsOptions* opts = nullptr;
  auto fail = [&](natsStatus s) -> std::unique_ptr<NatsBus> {
    // Writes the library's status text and the URL into error when one is given, frees the options
    // and returns null.
    if (error) *error = "NATS " + url + ": " + natsStatus_GetText(s);
    if (opts) natsOptions_Destroy(opts);
    return nullptr;
  };
  natsStatus s = natsOptions_Create(&opts);
  if (s != NATS_OK) return fail(s);
  if ((s = natsOptions_SetURL(opts, url.c_str())) != NATS_OK) return fail(s);
  if ((s = natsOptions_SetName(opts, name.c_str())) != NATS_OK) return fail(s);
  // The server may restart: keep trying, every quarter second.
  if ((s = natsOptions_SetMaxReconnect(opts, -1)) != NATS_OK) return fail(s);
  if ((s = natsOptions_SetReconnectWait(opts, 250)) != NATS_OK) return fail(s);
  // Two seconds for the library's connection timeout.
  if ((s = natsOptions_SetTimeout(opts, 2000)) != NATS_OK) return fail(s);
  auto connection = std::make_unique<Connection>();
  if ((s = natsConnection_Connect(&connection->nc, opts)) != NATS_OK) {
    // Cleared so the Connection's destructor does not close a connection that never opened.
    connection->nc = nullptr;
    return fail(s);
  }
  natsOptions_Destroy(opts);
  return std::unique_ptr<NatsBus>(new NatsBus(std::move(connection)));
}

void NatsBus::Publish(const std::string& subject, wire::ByteView payload) {
  natsConnection_Publish(connection_->nc, subject.c_str(), payload.data(), static_cast<int>(payload.size()));
}

std::unique_ptr<Subscription> NatsBus::Add(const std::string& pattern, std::shared_ptr<Callback> callback) {
  callback->nc = connection_->nc;
  natsSubscription* sub = nullptr;
  // On failure the callback is not kept and the returned subscription does nothing when ended.
  if (natsConnection_Subscribe(&sub, connection_->nc, pattern.c_str(), OnMessage, callback.get()) != NATS_OK)
    return std::make_unique<EmptySubscription>();
  {
    std::lock_guard lock(callbacksMutex_);
    callbacks_.push_back(callback);
  }
  return std::make_unique<NatsSubscription>(sub, std::move(callback));
}

std::unique_ptr<Subscription> NatsBus::Subscribe(const std::string& pattern, Handler handler) {
  auto c = std::make_shared<Callback>();
  c->handler = std::move(handler);
  return Add(pattern, std::move(c));
}

std::unique_ptr<Subscription> NatsBus::Serve(const std::string& pattern, Responder responder) {
  auto c = std::make_shared<Callback>();
  c->responder = std::move(responder);
  return Add(pattern, std::move(c));
}

std::optional<wire::Bytes> NatsBus::Request(const std::string& subject, wire::ByteView payload,
                                            std::chrono::milliseconds timeout) {
  // Fails at once while reconnecting instead of waiting out the timeout.
  if (!Connected()) return std::nullopt;
  natsMsg* reply = nullptr;
  const natsStatus s = natsConnection_Request(&reply, connection_->nc, subject.c_str(), payload.data(),
                                              static_cast<int>(payload.size()), timeout.count());
  if (s != NATS_OK || !reply) return std::nullopt;
  const auto* data = reinterpret_cast<const std::uint8_t*>(natsMsg_GetData(reply));
  // The answer is copied out before the reply message is destroyed.
  wire::Bytes answer(data, data + natsMsg_GetDataLength(reply));
  natsMsg_Destroy(reply);
  return answer;
}

bool NatsBus::Connected() const { return natsConnection_Status(connection_->nc) == NATS_CONN_STATUS_CONNECTED; }

bool NatsBus::Flush(std::chrono::milliseconds timeout) {
  return natsConnection_FlushTimeout(connection_->nc, timeout.count()) == NATS_OK;
}

}  // namespace orv::server::bus
