#pragma once
// The TCP connection that tells the room server, besides the UDP presence
// record, that the user is still there: one character every 10 seconds.
// Nothing is ever read from it and its errors are silent.
#include <QString>
#include <cstdint>
#include <memory>

namespace orv::protocol {

class IPresenceSocket {
 public:
  virtual ~IPresenceSocket() = default;
  // Starts connecting to host:port and returns at once; does nothing while a
  // connection is up or under way.
  virtual void Connect(const QString& host, std::uint16_t port) = 0;
  virtual bool IsConnected() const = 0;
  // Sends the presence character "A" on the open connection.
  virtual void SendSignal() = 0;
  // Drops the connection at once.
  virtual void Close() = 0;
};

// The QTcpSocket one; lives on the thread that creates it (the user-interface thread).
std::unique_ptr<IPresenceSocket> CreateTcpPresenceSocket();

}  // namespace orv::protocol
