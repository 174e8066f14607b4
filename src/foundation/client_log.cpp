/*
 * Writes timestamped, single-line, redacted records to a log file that is rotated by size, behind
 * one mutex so that any thread may write. InstallClientLog publishes one log through an atomic
 * pointer, which LogEvent, the Qt message handler and the logging message boxes read. The first
 * install chains Qt's previous handler, and the last uninstall restores it. CopyStandardErrorToLog
 * points the stderr descriptor at a pipe whose reader thread echoes each chunk to the old stream
 * and logs it line by line.
 */
#include "foundation/client_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>
#include <atomic>
#include <mutex>
#include <thread>

namespace orv::foundation {
namespace {

constexpr char kFileName[] = "orvella-client.log";

// Read without a lock from any thread; while it is null, LogEvent and the Qt handler write
// nothing.
std::atomic<ClientLog*> installed{nullptr};
QtMessageHandler previousHandler = nullptr;

void QtMessageToLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Debug messages stay out of the file, but the previous handler still gets them.
  if (type != QtDebugMsg) LogEvent(QStringLiteral("qt"), message);
  if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

QString ClientStateFolder() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored like an empty one, as the XDG base directory rules
  // require.
  if (state.isEmpty() || !QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/Orvella");
}

QString RedactSecrets(const QString& line) {
  // name=value, name: value, "name":"value" where the name speaks of a secret.
  static const QRegularExpression secret(
      QStringLiteral(R"(((?:pass(?:word|wd)?|pwd|密码|key|session|token|secret)[\w-]*"?\s*[=:]\s*"?)[^\s&"',;]+)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  // Group 1 keeps the name and separator, so "pwd=abc&x=1" becomes "pwd=***&x=1".
  QString out = line;
  out.replace(secret, QStringLiteral("\\1***"));
  return out;
}

struct ClientLog::State {
  std::mutex mutex;
  QFile file;
  ClientLogLimits limits;
  QString path;

  void RotateIfFull() {
    // Checked after each write, so a file may pass fileBytes by one line before it is rotated.
    if (file.size() < limits.fileBytes) return;
    file.close();
    // orvella-client.log.(N-1) -> .N, …, .log -> .log.1; the oldest goes.
    QFile::remove(path + QStringLiteral(".%1").arg(limits.keptFiles));
    // With keptFiles 3, .3 is removed, .2 becomes .3 and .1 becomes .2, and then the live file
    // becomes .1.
    for (int n = limits.keptFiles - 1; n >= 1; --n)
      QFile::rename(path + QStringLiteral(".%1").arg(n), path + QStringLiteral(".%1").arg(n + 1));
    if (limits.keptFiles > 0)
      QFile::rename(path, path + QStringLiteral(".1"));
    else
      QFile::remove(path);
    // The new file is made owner-only again; if reopening fails, Write drops every later line.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) OwnerOnly();
  }
  // The log may tell others what the user did: the user's alone.
  void OwnerOnly() { file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); }
};

ClientLog::ClientLog(const QString& folder, ClientLogLimits limits) : s_(std::make_unique<State>()) {
  s_->limits = limits;
  QDir().mkpath(folder);
  s_->path = QDir(folder).filePath(QString::fromLatin1(kFileName));
  s_->file.setFileName(s_->path);
  if (s_->file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    s_->OwnerOnly();
    std::lock_guard lock(s_->mutex);
    // A file left over the limit by an earlier run is rotated before the first write.
    s_->RotateIfFull();
  }
}

ClientLog::~ClientLog() {
  // Uninstalls only when this log is the installed one, so LogEvent and the Qt handler stop
  // reaching it.
  if (installed.load() == this) InstallClientLog(nullptr);
}

bool ClientLog::IsOpen() const { return s_->file.isOpen(); }

QString ClientLog::FilePath() const { return s_->path; }

void ClientLog::Write(const QString& source, const QString& text) {
  QString line = text;
  // One record a line: line breaks and other control characters are shown, not obeyed.
  for (QChar& c : line)
    if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
  // With lineChars 2000, a 2500-character line keeps its first 2000 characters and ends in " …".
  if (line.size() > s_->limits.lineChars) line = line.left(s_->limits.lineChars) + QStringLiteral(" …");
  line = RedactSecrets(line);
  // Formatting happens outside the lock; only the write, flush and rotation are serialized.
  const QByteArray bytes = (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + source +
                            QStringLiteral(": ") + line + QLatin1Char('\n'))
                               .toUtf8();
  std::lock_guard lock(s_->mutex);
  if (!s_->file.isOpen()) return;
  s_->file.write(bytes);
  s_->file.flush();
  s_->RotateIfFull();
}

ClientLog* clientLog() { return installed.load(); }

void InstallClientLog(ClientLog* log) {
  ClientLog* before = installed.exchange(log);
  // Only the change from no log to some log chains Qt's handler, so swapping one log for another
  // keeps the single saved handler.
  if (log && !before) previousHandler = qInstallMessageHandler(QtMessageToLog);
  if (!log && before) {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
  }
}

void LogEvent(const QString& source, const QString& text) {
  if (ClientLog* log = installed.load()) log->Write(source, text);
}

bool CopyStandardErrorToLog(ClientLog* log) {
  if (!log) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  // After dup2, writes to descriptor 2 land in the pipe, and original keeps the old stream for
  // echoing.
  const int original = dup(STDERR_FILENO);
  if (original < 0 || dup2(fds[1], STDERR_FILENO) < 0) {
    close(fds[0]);
    close(fds[1]);
    if (original >= 0) close(original);
    return false;
  }
  // The write end now survives only as descriptor 2, so the reader gets end of file only once that
  // is closed.
  close(fds[1]);
  std::thread([log, in = fds[0], original] {
    QByteArray pending;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(in, buffer, sizeof buffer);
      if (n <= 0) break;
      // The terminal keeps getting everything.
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(original, buffer + done, static_cast<size_t>(n - done));
        if (w <= 0) break;
        done += w;
      }
      pending.append(buffer, n);
      // Each complete line is logged without its newline; a trailing partial line waits in pending
      // for the next read.
      for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
        log->Write(QStringLiteral("stderr"), QString::fromUtf8(pending.left(end)));
        pending.remove(0, end + 1);
      }
      // A line without an end is written in pieces rather than held without bound.
      if (pending.size() > 8192) {
        log->Write(QStringLiteral("stderr"), QString::fromUtf8(pending));
        pending.clear();
      }
    }
  }).detach();
  return true;
}

void LoggingMessageBoxes::show(const QString& caption, const QString& text, BoxIcon icon) {
  const char* kind = icon == BoxIcon::Error ? "error" : icon == BoxIcon::Warning ? "warning" : "information";
  LogEvent(QStringLiteral("box"), QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(kind), caption, text));
  inner_.show(caption, text, icon);
}

}  // namespace orv::foundation
