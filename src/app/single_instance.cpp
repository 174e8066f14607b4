#include "app/single_instance.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <cstring>
#include <memory>

namespace orv::app {
namespace {

constexpr qsizetype kRequestSize = sizeof(SingleInstance::kRequest) - 1;
// A peer that neither sends the request nor goes away is dropped after this.
constexpr int kPeerTimeoutMs = 3000;

}  // namespace

QString ClientInstancePath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  return folder + QStringLiteral("/orvella-client");
}

SingleInstance::SingleInstance(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Listening() const { return server_ && server_->isListening(); }

void SingleInstance::StopListening() {
  if (server_) server_->close();
}

bool SingleInstance::HandOverToRunningClient(int waitMs) {
  if (AskRunning(waitMs)) return true;
  Listen();
  // Two starts at the same moment: the one that lost the socket asks the winner.
  if (!Listening() && AskRunning(waitMs)) return true;
  return false;
}

bool SingleInstance::AskRunning(int waitMs) {
  QLocalSocket socket;
  socket.connectToServer(path_);
  if (!socket.waitForConnected(waitMs)) return false;
  socket.write(kRequest, kRequestSize);
  if (!socket.waitForBytesWritten(waitMs)) return false;
  // The running client answers once it has taken the request; a socket that
  // accepts but never answers (a hung client) does not count as running.
  QByteArray reply;
  while (reply.size() < qsizetype(std::strlen(kReply)) && socket.waitForReadyRead(waitMs))
    reply += socket.read(qsizetype(std::strlen(kReply)) - reply.size());
  return reply == kReply;
}

void SingleInstance::Listen() {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->setMaxPendingConnections(8);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
  if (server_->listen(path_)) return;
  // Nobody answered on the socket: it is left over from a client that ended
  // without removing it.
  if (server_->serverError() == QAbstractSocket::AddressInUseError) {
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(200)) return;  // another start got there first
    QLocalServer::removeServer(path_);
    if (server_->listen(path_)) return;
  }
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* peer = server_->nextPendingConnection()) {
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    QTimer::singleShot(kPeerTimeoutMs, peer, [peer] { peer->abort(); });
    auto received = std::make_shared<QByteArray>();
    connect(peer, &QLocalSocket::readyRead, this, [this, peer, received] {
      // Never read more than the request: a peer cannot make us buffer.
      *received += peer->read(kRequestSize - received->size());
      if (!QByteArray(kRequest, kRequestSize).startsWith(*received)) {
        peer->abort();
        return;
      }
      if (received->size() < kRequestSize) return;
      peer->write(kReply, qsizetype(std::strlen(kReply)));
      peer->disconnectFromServer();
      emit raiseRequested();
    });
  }
}

}  // namespace orv::app
