/*
 * Builds the game's parameter text from the current user's id, the password and the game server
 * address. It then starts the Rotora program found in the program folder, through a starter the
 * caller passes in.
 */
#include "room/rotora_launch.h"

#include <QFileInfo>
#include <QProcess>

#include "foundation/configuration.h"
#include "foundation/deploy_path.h"
#include "foundation/session_state.h"
#include "wheel/rotora_parameters.h"

namespace orv::room {

ProgramStarter DetachedStarter() {
  return [](const QString& program, const QStringList& arguments, const QString& folder) {
    // A missing or non-executable file gives false without any attempt to start it.
    if (!QFileInfo(program).isExecutable()) return false;
    return QProcess::startDetached(program, arguments, folder);
  };
}

bool StartRotora(const foundation::TCFG& cfg, const foundation::TBChatCFG& session, const ProgramStarter& start) {
  const QString text = wheel::RotoraParameterText(session.CurrentUser.Info.userId, session.Password, cfg.GameServerIp);
  const QString program = foundation::findPathIgnoringCase(session.AppDir + QStringLiteral("Rotora"));
  // The game reads the arguments the way the parameter text splits on its command line.
  return start && start(program, wheel::SplitCommandLine(text), session.AppDir);
}

}  // namespace orv::room
