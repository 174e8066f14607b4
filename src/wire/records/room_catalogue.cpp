/*
 * Lists the hall-room records for the wire catalogue. roomEntries builds one CatalogueEntry per
 * record type and direction through entry<T>, tagging each with the HallRoom protocol, the
 * direction it travels and a display name. A type that travels both ways is listed twice under the
 * same name.
 */
#include "wire/records/catalogue_parts.h"
#include "wire/records/room.h"

namespace orv::wire::detail {

// Builds and returns a new list on each call; the entries are not ordered by command number.
std::vector<CatalogueEntry> roomEntries() {
  // The short aliases keep each entry on one line: In means the client sends the record to the
  // server, and Out means the server sends it to the client.
  constexpr auto P = Protocol::HallRoom;
  constexpr auto In = Direction::ToServer;
  constexpr auto Out = Direction::ToClient;
  // ManageUser, PrivateVideoRequest, PrivateVideoAnswer and VideoConnMessage each get two entries,
  // one per direction.
  return {
      entry<ServerMaintenanceNotice>(P, Out, "ServerMaintenanceNotice"),
      entry<RoomLoginRequest>(P, In, "RoomLoginRequest"),
      entry<RoomLoginAnswer>(P, Out, "RoomLoginAnswer"),
      entry<RoomLeaveRequest>(P, In, "RoomLeaveRequest"),
      entry<RoomPresence>(P, In, "RoomPresence"),
      entry<RoomUserList>(P, Out, "RoomUserList"),
      entry<UserLeftNotice>(P, Out, "UserLeftNotice"),
      entry<UserStateNotice>(P, Out, "UserStateNotice"),
      entry<MicList>(P, Out, "MicList"),
      entry<RelayToUser>(P, In, "RelayToUser"),
      entry<SetHiddenRequest>(P, In, "SetHiddenRequest"),
      entry<ManageUser>(P, In, "ManageUser"),
      entry<ManageUser>(P, Out, "ManageUser"),
      entry<MicGrabAnswer>(P, Out, "MicGrabAnswer"),
      entry<MicRequest>(P, In, "MicRequest"),
      entry<MicRequestAnswer>(P, Out, "MicRequestAnswer"),
      entry<PrivateVideoRequest>(P, In, "PrivateVideoRequest"),
      entry<PrivateVideoRequest>(P, Out, "PrivateVideoRequest"),
      entry<PrivateVideoAnswer>(P, In, "PrivateVideoAnswer"),
      entry<PrivateVideoAnswer>(P, Out, "PrivateVideoAnswer"),
      entry<SaveRoomInfoRequest>(P, In, "SaveRoomInfoRequest"),
      entry<RoomSettingsAnswer>(P, Out, "RoomSettingsAnswer"),
      entry<RoomInfoUpdate>(P, Out, "RoomInfoUpdate"),
      entry<VideoPermissionNotice>(P, Out, "VideoPermissionNotice"),
      entry<RoomAnnouncementsRequest>(P, In, "RoomAnnouncementsRequest"),
      entry<RoomAnnouncementsAnswer>(P, Out, "RoomAnnouncementsAnswer"),
      entry<SaveRoomAnnouncementsRequest>(P, In, "SaveRoomAnnouncementsRequest"),
      entry<RoomListsRequest>(P, In, "RoomListsRequest"),
      entry<RoomListsAnswer>(P, Out, "RoomListsAnswer"),
      entry<SaveRoomListsRequest>(P, In, "SaveRoomListsRequest"),
      entry<GiftLogRequest>(P, In, "GiftLogRequest"),
      entry<IgnoredRoomNotice5007>(P, Out, "IgnoredRoomNotice5007"),
      entry<BroadcastMicAnswer>(P, Out, "BroadcastMicAnswer"),
      entry<BroadcastStoppedNotice>(P, Out, "BroadcastStoppedNotice"),
      entry<BroadcastStateNotice>(P, Out, "BroadcastStateNotice"),
      // 13001 travels to the server only inside a 1041 relay.
      entry<VideoConnMessage>(P, In, "VideoConnMessage"),
      entry<VideoConnMessage>(P, Out, "VideoConnMessage"),
  };
}

}  // namespace orv::wire::detail
