// The hall service's records: the hall manager's requests and the answers of
// the login and hall windows.
#include "wire/records/catalogue_parts.h"
#include "wire/records/hall.h"

namespace orv::wire::detail {

// Lists the hall requests and answers for the combined hall and room catalogue, pairing each type
// with its protocol, direction and its name as written; a new vector is built on each call.
std::vector<CatalogueEntry> hallEntries() {
  // Hall records carry the same protocol tag as the room records they are merged with.
  constexpr auto H = Protocol::HallRoom;
  constexpr auto C2S = Direction::ToServer;
  constexpr auto S2C = Direction::ToClient;
  // Each request comes before its answer. The ticket answer follows the room entry answer, and the
  // loudspeaker, score and gold exchange, gift, dice and both broadcast microphone requests have
  // no answer listed here.
  return {
      entry<ServerProbeRequest>(H, C2S, "ServerProbeRequest"),
      entry<ProbeAnswer>(H, S2C, "ProbeAnswer"),
      entry<HallLoginRequest>(H, C2S, "HallLoginRequest"),
      entry<LoginAnswer>(H, S2C, "LoginAnswer"),
      entry<RoomLookupRequest>(H, C2S, "RoomLookupRequest"),
      entry<RoomLookupAnswer>(H, S2C, "RoomLookupAnswer"),
      entry<RoomEntryRequest>(H, C2S, "RoomEntryRequest"),
      entry<RoomEntryAnswer>(H, S2C, "RoomEntryAnswer"),
      entry<RoomTicketAnswer>(H, S2C, "RoomTicketAnswer"),
      entry<HallLogoutRequest>(H, C2S, "HallLogoutRequest"),
      entry<RegisterRequest>(H, C2S, "RegisterRequest"),
      entry<RegisterAnswer>(H, S2C, "RegisterAnswer"),
      entry<SaveUserInfoRequest>(H, C2S, "SaveUserInfoRequest"),
      entry<UserInfoAnswer>(H, S2C, "UserInfoAnswer"),
      entry<ChangePasswordRequest>(H, C2S, "ChangePasswordRequest"),
      entry<ChangePasswordAnswer>(H, S2C, "ChangePasswordAnswer"),
      entry<ScoreExchangeRequest>(H, C2S, "ScoreExchangeRequest"),
      entry<LoudspeakerRequest>(H, C2S, "LoudspeakerRequest"),
      entry<GoldExchangeRequest>(H, C2S, "GoldExchangeRequest"),
      entry<MngRightTableRequest>(H, C2S, "MngRightTableRequest"),
      entry<MngRightTableAnswer>(H, S2C, "MngRightTableAnswer"),
      entry<RoomRightTableRequest>(H, C2S, "RoomRightTableRequest"),
      entry<RoomRightTableAnswer>(H, S2C, "RoomRightTableAnswer"),
      entry<GiftListRequest>(H, C2S, "GiftListRequest"),
      entry<GiftListAnswer>(H, S2C, "GiftListAnswer"),
      entry<GiveGiftRequest>(H, C2S, "GiveGiftRequest"),
      entry<ThrowDiceRequest>(H, C2S, "ThrowDiceRequest"),
      entry<BroadcastMicRequest>(H, C2S, "BroadcastMicRequest"),
      entry<BroadcastMicReleaseRequest>(H, C2S, "BroadcastMicReleaseRequest"),
  };
}

}  // namespace orv::wire::detail
