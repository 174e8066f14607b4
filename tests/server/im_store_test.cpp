// What the IM keeps in the database: mutual friendships, requests bounded
// per asked user and per asker, and an older database's upgrade.
#include "server/storage/im_store.h"

#include <gtest/gtest.h>

#include "server/storage/schema.h"
#include "server/storage/storage.h"
#include "support_site/test_database.h"

namespace orv::server {
namespace {

// Options() comes from the OnEveryBackend fixture, and ORV_ON_EVERY_BACKEND instantiates this
// parameterized suite, so each TEST_P below runs against every backend that fixture covers.
class ImStoreTest : public site_testing::OnEveryBackend {};
ORV_ON_EVERY_BACKEND(ImStoreTest);

// With requestsPerTarget 2 and requestsPerRequester 1: 10002 asks 10003 (1 pending for each).
// Asking again stays one request. 10002 asking 10006 exceeds 10002's bound of 1. 10005 brings
// 10003 to 2, so 10006 is refused.
TEST_P(ImStoreTest, RequestsAreBoundedAndAnAcceptanceMakesFriendsBothWaysOnce) {
  Storage s(Options());
  ImStore& im = s.Im();
  ImStoreLimits limits;
  limits.requestsPerTarget = 2;
  limits.requestsPerRequester = 1;
  EXPECT_EQ(im.AddRequest(10002, 10003, limits), FriendRequestOutcome::Stored);
  EXPECT_EQ(im.AddRequest(10002, 10003, limits), FriendRequestOutcome::Stored) << "asked again: one request";
  EXPECT_EQ(im.AddRequest(10002, 10006, limits), FriendRequestOutcome::TooMany) << "the asker's bound";
  EXPECT_EQ(im.AddRequest(10005, 10003, limits), FriendRequestOutcome::Stored);
  EXPECT_EQ(im.AddRequest(10006, 10003, limits), FriendRequestOutcome::TooMany) << "the asked user's bound";
  // 10001 and 10002 are friends in the data a fresh Storage starts with, as the upgrade test also
  // shows.
  EXPECT_EQ(im.AddRequest(10001, 10002, limits), FriendRequestOutcome::AlreadyFriends);
  EXPECT_EQ(im.AddRequest(10002, 99999, limits), FriendRequestOutcome::UnknownUser);
  EXPECT_EQ(im.RequestsFor(10003), (std::vector<std::int32_t>{10002, 10005}));

  // The asker comes first. Accepting consumes the request, so a second accept finds none.
  EXPECT_EQ(im.AcceptRequest(10002, 10003, limits), FriendAcceptOutcome::Accepted);
  EXPECT_TRUE(im.AreFriends(10002, 10003));
  EXPECT_TRUE(im.AreFriends(10003, 10002));
  EXPECT_EQ(im.AcceptRequest(10002, 10003, limits), FriendAcceptOutcome::NoRequest);
  // 10003 already has 10002, so a second friend exceeds maxFriends 1. The request is still
  // removed.
  limits.maxFriends = 1;
  EXPECT_EQ(im.AcceptRequest(10005, 10003, limits), FriendAcceptOutcome::TooManyFriends);
  EXPECT_FALSE(im.AreFriends(10005, 10003));
  EXPECT_TRUE(im.RequestsFor(10003).empty()) << "answered all the same";

  // Removing works from either side, and a second removal reports false because nothing is left.
  EXPECT_TRUE(im.RemoveFriendship(10003, 10002));
  EXPECT_FALSE(im.AreFriends(10002, 10003));
  EXPECT_FALSE(im.RemoveFriendship(10003, 10002));
}

TEST_P(ImStoreTest, ADemoDatabaseFromBeforeTheImGetsItsTablesAndDemoFriends) {
  {
    Storage s(Options());
    std::lock_guard lock(s.Db().Mutex());
    // The database mutex is held while the IM tables are dropped and the version is set back to 1.
    s.Db().Exec("DROP TABLE im_friends; DROP TABLE im_friend_requests; DROP TABLE im_offline_messages");
    SetSchemaVersion(s.Db(), 1);
  }
  Storage s(Options());
  EXPECT_EQ(SchemaVersion(s.Db()), kSchemaVersion);
  EXPECT_TRUE(s.Im().AreFriends(10001, 10002));
  EXPECT_TRUE(s.Im().AreFriends(10007, 10005));
  OfflineMessage m{0, 10002, 10001, 46000.0, "hi"};
  // A nonzero id proves that im_offline_messages exists again after the upgrade.
  EXPECT_NE(s.Im().StoreMessage(m, {}), 0);
}

}  // namespace
}  // namespace orv::server
