#pragma once
// The seam between the processes of one site: publish and subscribe on
// subjects, and a request that waits for one answer. Subjects are dotted
// tokens ("orv.room.301.hall"); a pattern's "*" stands for one token and a
// final ">" for one or more. Two implementations: InProcessBus (one process,
// tests) and NatsBus (several processes and hosts on a NATS server).
//
// Handlers run on the bus's own threads, never inside Publish; the calls of
// one subscription come one at a time, in the order a publisher sent them.
// What arrives is another process's word, not a user's, but it is still
// checked for length before it is used.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wire/bytes.h"

namespace orv::server::bus {

// Ends its subscription when destroyed: once the destructor returns, its
// handler is not running and will not be called again.
class Subscription {
 public:
  virtual ~Subscription() = default;
};

class Bus {
 public:
  using Handler = std::function<void(const std::string& subject, wire::ByteView payload)>;
  // Answers a request; nullopt: this subscriber leaves it to others.
  using Responder = std::function<std::optional<wire::Bytes>(const std::string& subject, wire::ByteView payload)>;

  virtual ~Bus() = default;

  // Sends to every subscriber whose pattern matches, the sender's own included.
  virtual void Publish(const std::string& subject, wire::ByteView payload) = 0;
  virtual std::unique_ptr<Subscription> Subscribe(const std::string& pattern, Handler handler) = 0;
  // Serves requests on the subjects the pattern matches. What is published on
  // them reaches the responder too, in order with the requests (one delivery
  // thread per subscription); its answer to a published message goes nowhere.
  virtual std::unique_ptr<Subscription> Serve(const std::string& pattern, Responder responder) = 0;
  // The first answer, or nullopt when none came within `timeout` (nobody
  // serves the subject, or the bus is down).
  virtual std::optional<wire::Bytes> Request(const std::string& subject, wire::ByteView payload,
                                             std::chrono::milliseconds timeout) = 0;
};

// Whether `subject` matches `pattern` ("*" one token, a last ">" the rest).
bool SubjectMatches(const std::string& pattern, const std::string& subject);

}  // namespace orv::server::bus
