#include "wire/catalogue.h"
#include "wire/records/game.h"

namespace orv::wire {
namespace {

template <Record T>
constexpr CatalogueEntry sent(const char* name) {
  return entry<T>(Protocol::Game, Direction::ToServer, name);
}
template <Record T>
constexpr CatalogueEntry received(const char* name) {
  return entry<T>(Protocol::Game, Direction::ToClient, name);
}

// Every game record has one exact length, the answers included.
constexpr CatalogueEntry kGameCatalogue[] = {
    sent<TRotoraLogin>("TRotoraLogin"),                  // 30101 log in
    received<TRotoraLoginAnswer>("TRotoraLoginAnswer"),  // 30102 login answer
    sent<TRotoraLogout>("TRotoraLogout"),                // 30103 log out
    sent<TRotoraKeepAlive>("TRotoraKeepAlive"),          // 30104 keep-alive
    sent<TRotoraSpin>("TRotoraSpin"),                    // 30111 spin the wheel
    received<TRotoraSpinResult>("TRotoraSpinResult"),    // 30112 spin result
    received<TRotoraWinNotice>("TRotoraWinNotice"),      // 30113 somebody won
};

}  // namespace

std::span<const CatalogueEntry> gameCatalogue() { return kGameCatalogue; }

}  // namespace orv::wire
