#pragma once
// One client per user session. The first client listens on a local socket in
// the user's runtime folder; a later start connects there, asks the running
// client to bring its window to the front and ends. The socket is the user's
// own (the runtime folder is private, the socket is user-only), yet whatever
// connects is still read as untrusted: only the exact request counts.
#include <QObject>
#include <QString>

class QLocalServer;

namespace orv::app {

// "<runtime folder>/orvella-client" (XDG_RUNTIME_DIR, or Qt's private
// fallback folder of the user).
QString ClientInstancePath();

class SingleInstance final : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(QString path, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when a running client took the request to come to the front: this
  // start should end. Otherwise this process becomes the running client and
  // listens for later starts (a stale socket of a crashed client is replaced).
  bool HandOverToRunningClient(int waitMs = 2000);
  bool Listening() const;
  // Stops answering later starts (before this process starts its successor).
  void StopListening();

  // What a later start sends, and the running client's reply.
  static constexpr char kRequest[] = "raise\n";
  static constexpr char kReply[] = "ok\n";

 signals:
  void raiseRequested();

 private:
  bool AskRunning(int waitMs);
  void Listen();
  void OnConnection();

  QString path_;
  QLocalServer* server_ = nullptr;
};

}  // namespace orv::app
