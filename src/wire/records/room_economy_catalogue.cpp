// Catalogue entries of the room's chat, gift, loudspeaker, placard, dice and
// exchange records. The data-file records (TGiveRecord, TFavoriteRoom) are
// not commands and have no entry.
#include "wire/records/catalogue_parts.h"
#include "wire/records/room_economy.h"

namespace orv::wire::detail {

std::vector<CatalogueEntry> roomEconomyEntries() {
  constexpr auto P = Protocol::HallRoom;
  constexpr auto Up = Direction::ToServer;
  constexpr auto Down = Direction::ToClient;
  return {
      entry<ScoreExchangeAnswer>(P, Down, "ScoreExchangeAnswer"),
      entry<LoudspeakerMessage>(P, Down, "LoudspeakerMessage"),
      entry<LoudspeakerAnswer>(P, Down, "LoudspeakerAnswer"),
      entry<GoldSettlementAnswer>(P, Down, "GoldSettlementAnswer"),
      entry<ChatRequest>(P, Up, "ChatRequest"),
      entry<ChatMessage>(P, Down, "ChatMessage"),
      entry<PlacardRequest>(P, Up, "PlacardRequest"),
      entry<PlacardMessage>(P, Down, "PlacardMessage"),
      entry<GiftRefused>(P, Down, "GiftRefused"),
      entry<GiftGiven>(P, Down, "GiftGiven"),
      entry<GiftRunway2Notice>(P, Down, "GiftRunway2Notice"),
      entry<GiftRunwayNotice>(P, Down, "GiftRunwayNotice"),
      entry<DiceThrown>(P, Down, "DiceThrown"),
      entry<DiceAnswer>(P, Down, "DiceAnswer"),
  };
}

}  // namespace orv::wire::detail
