#pragma once
// The parameter text with which the chat client starts the game: one token
// "user id|password|game server address" written twice with one blank
// between, and the game's reading of it (only the first argument counts).
#include <QString>
#include <QStringList>
#include <cstdint>

namespace orv::wheel {

// The game server's UDP port; the parameter text does not carry it.
inline constexpr std::uint16_t kGameServerPort = 18001;

struct RotoraParameters {
  std::int32_t userId = 0;
  QString password;
  std::uint32_t serverAddress = 0;  // IPv4 as the packet client takes it
};

// The token "%u|%s|%u" twice with one blank between, also for an empty password.
QString RotoraParameterText(std::uint32_t userId, const QString& password, std::uint32_t gameServerIp);
// The arguments a program started with `commandLine` receives, split the way
// the Windows C run-time does: blanks and tabs separate arguments; double
// quotes group; backslashes escape only quotes. The hall starts the game with
// the parameter text split this way.
QStringList SplitCommandLine(const QString& commandLine);
// Reads the first argument: fields split at "|"; a missing field is empty, a
// user id that is not a number is 0, the address is read as a 64-bit number
// (0 when not a number) and used as 32 bits.
RotoraParameters ParseRotoraArgument(const QString& firstArgument);

}  // namespace orv::wheel
