#include "protocol/presence_socket.h"

#include <QTcpSocket>

namespace orv::protocol {
namespace {

class TcpPresenceSocket final : public IPresenceSocket {
 public:
  TcpPresenceSocket() {
    // Errors are silent: the socket falls back to unconnected and the next
    // presence signal connects again.
    QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &socket_, [](QAbstractSocket::SocketError) {});
    // Whatever the server writes is thrown away so that it cannot pile up.
    QObject::connect(&socket_, &QIODevice::readyRead, &socket_, [this] { socket_.skip(socket_.bytesAvailable()); });
  }
  ~TcpPresenceSocket() override { socket_.abort(); }

  void Connect(const QString& host, std::uint16_t port) override {
    if (socket_.state() != QAbstractSocket::UnconnectedState) return;
    socket_.connectToHost(host, port);  // asynchronous, a dotted address needs no lookup
  }
  bool IsConnected() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
  void SendSignal() override {
    if (IsConnected()) socket_.write("A", 1);
  }
  void Close() override { socket_.abort(); }

 private:
  QTcpSocket socket_;
};

}  // namespace

std::unique_ptr<IPresenceSocket> CreateTcpPresenceSocket() { return std::make_unique<TcpPresenceSocket>(); }

}  // namespace orv::protocol
