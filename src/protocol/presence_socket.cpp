#include "protocol/presence_socket.h"

#include <QTcpSocket>

#include "foundation/client_log.h"

namespace orv::protocol {
namespace {

class TcpPresenceSocket final : public IPresenceSocket {
 public:
  TcpPresenceSocket() {
    // Errors are silent to the user: the socket falls back to unconnected and
    // the next presence signal connects again. The client log gets each new
    // kind of failure once (not every retry), and a connection that was up.
    QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &socket_, [this](QAbstractSocket::SocketError e) {
      if (e == lastLogged_) return;
      lastLogged_ = e;
      // The address asked for: a connection that failed has no peer to name.
      foundation::LogEvent(
          QStringLiteral("presence"),
          QStringLiteral("room presence connection to %1:%2: %3").arg(host_).arg(port_).arg(socket_.errorString()));
    });
    QObject::connect(&socket_, &QAbstractSocket::connected, &socket_,
                     [this] { lastLogged_ = QAbstractSocket::UnknownSocketError; });
    // Whatever the server writes is thrown away so that it cannot pile up.
    QObject::connect(&socket_, &QIODevice::readyRead, &socket_, [this] { socket_.skip(socket_.bytesAvailable()); });
  }
  ~TcpPresenceSocket() override { socket_.abort(); }

  void Connect(const QString& host, std::uint16_t port) override {
    if (socket_.state() != QAbstractSocket::UnconnectedState) return;
    host_ = host;
    port_ = port;
    socket_.connectToHost(host, port);  // asynchronous, a dotted address needs no lookup
  }
  bool IsConnected() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
  void SendSignal() override {
    if (IsConnected()) socket_.write("A", 1);
  }
  void Close() override { socket_.abort(); }

 private:
  QTcpSocket socket_;
  QString host_;
  std::uint16_t port_ = 0;
  QAbstractSocket::SocketError lastLogged_ = QAbstractSocket::UnknownSocketError;
};

}  // namespace

std::unique_ptr<IPresenceSocket> CreateTcpPresenceSocket() { return std::make_unique<TcpPresenceSocket>(); }

}  // namespace orv::protocol
