#pragma once
// The client's log file for bug reports, in the user's state folder
// ($XDG_STATE_HOME/Orvella, else ~/.local/state/Orvella): what the user was
// told in message boxes (refused answers, lost connections), Qt's warnings
// and what the program and its media engine write to standard error.
// Rotated at a size limit, a few old files kept: bounded on disk. Lines are
// cut to a length and passed through RedactSecrets, and the client never
// hands it passwords or session keys.
#include <QString>

#include "foundation/message_boxes.h"

#include <cstdint>
#include <memory>

namespace orv::foundation {

struct ClientLogLimits {
  std::int64_t fileBytes = 1 << 20;  // a file is rotated past this size
  int keptFiles = 3;                 // orvella-client.log.1 … .N
  int lineChars = 2000;              // longer lines are cut
};

// "$XDG_STATE_HOME/Orvella", or "~/.local/state/Orvella".
QString ClientStateFolder();

// Hides what looks like a secret: the values of parameters and settings whose
// names speak of passwords, keys, sessions or tokens ("pwd=…", "password: …").
QString RedactSecrets(const QString& line);

class ClientLog {
 public:
  // Opens (creating the folder) `folder`/orvella-client.log for appending.
  explicit ClientLog(const QString& folder, ClientLogLimits limits = {});
  ~ClientLog();
  ClientLog(const ClientLog&) = delete;
  ClientLog& operator=(const ClientLog&) = delete;

  bool IsOpen() const;
  QString FilePath() const;
  // One line with the time and `source`; safe from any thread.
  void Write(const QString& source, const QString& text);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The process's log while one is installed (nullptr otherwise).
ClientLog* clientLog();
// Installs `log` as the process's log: Qt's warnings and message boxes go
// there too, and standard error is copied into it (the original stream keeps
// getting everything). nullptr uninstalls. The log must outlive the install.
void InstallClientLog(ClientLog* log);
// Writes to the installed log, if any.
void LogEvent(const QString& source, const QString& text);

// Copies everything written to standard error (the program's, its media
// engine's and its helper processes') into `log`, line by line, from a thread
// of its own for the rest of the process: `log` must never be destroyed.
bool CopyStandardErrorToLog(ClientLog* log);

// Message boxes that write what they show into the installed log and then
// show it through `inner`.
class LoggingMessageBoxes final : public MessageBoxes {
 public:
  explicit LoggingMessageBoxes(MessageBoxes& inner) : inner_(inner) {}
  void show(const QString& caption, const QString& text, BoxIcon icon) override;

 private:
  MessageBoxes& inner_;
};

}  // namespace orv::foundation
