#pragma once
// Starting the wheel game program "Rotora" from the room: the program of the
// program folder, started detached with the parameter text the game reads,
// in the program folder. A missing program or a failing start is not reported.
#include <QString>
#include <QStringList>
#include <functional>

namespace orv::foundation {
class TCFG;
class TBChatCFG;
}  // namespace orv::foundation

namespace orv::room {

// Starts `program` with `arguments` in `folder`; true when it started.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)>;

// The detached start of the system (QProcess::startDetached).
ProgramStarter DetachedStarter();

// Starts the game for the current user; what the starter answered.
bool StartRotora(const foundation::TCFG& cfg, const foundation::TBChatCFG& session, const ProgramStarter& start);

}  // namespace orv::room
