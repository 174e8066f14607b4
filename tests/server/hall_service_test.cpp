// The hall service on real sockets, driven by a raw client peer: every
// request, its answer at its exact length, the failure results, and what is
// ignored. Where nothing must come back, a later request of the same peer
// whose answer does come serves as the barrier: one peer's requests are
// handled in order.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

#include "server/app/server_app.h"
#include "server_test_env.h"
#include "wire/records/hall.h"

namespace orv::server {
namespace {

using testing::Bytes;
using testing::I32;
using testing::Peer;
using testing::Request;
using testing::TempDir;
using testing::U16;
using testing::U8;

// These are the answer commands the tests wait for by number. Each follows the command of its
// request.
constexpr std::int32_t kProbeAnswer = 902, kLoginAnswer = 904, kLookupAnswer = 906, kEntryAnswer = 912,
                       kTicketAnswer = 913, kRegisterAnswer = 922, kUserInfoAnswer = 924, kPasswordAnswer = 932,
                       kMngTable = 1032, kRoomTable = 1034, kGiftList = 5002;

// The login record has 52 bytes: 903 at 0, 1 at 4, the user id at 12, the password text from 16
// and byte 49 set to 1.
wire::Bytes LoginRecord(std::int32_t userId, const std::string& passwordUtf8) {
  return Bytes(52).i32(0, 903).i32(4, 1).i32(12, userId).text(16, passwordUtf8).u8(49, 1);
}

// The text is read as one length byte followed by that many GBK bytes, converted to UTF-8. If it
// would run past the record, the result is empty. With at = 24 and a length of 6, bytes 25 to 30
// are read.
std::string GbkText(const wire::Bytes& b, std::size_t at) {
  const std::size_t n = U8(b, at);
  if (at + 1 + n > b.size()) return {};
  return wire::gbkToUtf8(std::string(reinterpret_cast<const char*>(b.data() + at + 1), n));
}

// The user id and key from a login answer, passed to the Request helpers of later records.
struct LoggedIn {
  std::int32_t userId = 0;
  std::int32_t key = 0;
};

class HallServiceTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp ends the test before its body runs if the server or the peer fails to
  // start.
  void SetUp() override {
    ASSERT_TRUE(app_.Start());
    ASSERT_TRUE(peer_.Up());
  }

  std::uint16_t Hall() const { return app_.HallPort(); }

  // Logs in and returns the answer.
  wire::Bytes LoginAnswer(Peer& p, std::int32_t userId, const std::string& password) {
    // Ask sends the record and waits for an answer carrying the given command.
    auto a = p.Ask(Hall(), LoginRecord(userId, password), kLoginAnswer);
    EXPECT_TRUE(a);
    return a.value_or(wire::Bytes{});
  }
  LoggedIn Login(Peer& p, std::int32_t userId, const std::string& password = "123456") {
    const wire::Bytes a = LoginAnswer(p, userId, password);
    EXPECT_EQ(I32(a, 12), 0) << "login of " << userId;
    // The user id is taken from the user block at offset 20, not from the request, so a guest's
    // assigned id is picked up as well.
    return LoggedIn{static_cast<std::int32_t>(I32(a, 20)), I32(a, 16)};
  }
  // A request every peer gets an answer to, with no effect: a failed login.
  void Barrier(Peer& p) {
    // A failed login is always answered and changes nothing. Because one peer's requests are
    // handled in order, its answer means every earlier request of the peer has been handled. An
    // empty Pending then proves that none of them was answered.
    const auto a = p.Ask(Hall(), LoginRecord(10001, "not the password"), kLoginAnswer);
    ASSERT_TRUE(a);
    EXPECT_EQ(p.Pending().size(), 0u) << "an ignored request was answered";
  }
  // The entry record has 56 bytes: the session head, the room password from 20 and the ticket byte
  // at 53. A 1 there accepts an offered ticket.
  wire::Bytes EntryRecord(const LoggedIn& u, std::int32_t room, const std::string& password = "",
                          std::uint8_t ticket = 0) {
    return Request(56, 911, u.userId, u.key, room).text(20, password).u8(53, ticket);
  }
  // Enters a room; the answer's command (912 or 913) and its result byte.
  std::pair<std::int32_t, int> Enter(Peer& p, const LoggedIn& u, std::int32_t room, const std::string& password = "",
                                     std::uint8_t ticket = 0) {
    EXPECT_TRUE(p.Send(Hall(), EntryRecord(u, room, password, ticket)));
    // An entry brings either the 781-byte room record or a 24-byte ticket offer. The offer names
    // the room at 16 and the fee at 20, and the fee is returned in place of a result.
    const auto a = p.TakeAny({kEntryAnswer, kTicketAnswer});
    // {0, -1} marks a missing answer with a pair that matches no expected one.
    if (!a) return {0, -1};
    if (I32(*a, 0) == kTicketAnswer) {
      EXPECT_EQ(a->size(), 24u);
      EXPECT_EQ(I32(*a, 16), room);
      return {kTicketAnswer, I32(*a, 20)};
    }
    EXPECT_EQ(a->size(), 781u);
    EXPECT_EQ(I32(*a, 13), room) << "the room record names the room";
    // The result byte of the room record is at offset 12, and the room record itself starts at 13.
    return {kEntryAnswer, U8(*a, 12)};
  }
  std::int64_t Gold(std::int32_t user) { return app_.Data().Money().BalanceOf(user)->gold; }

  TempDir dir_;
  // The server runs on the options of a temp directory, so each test gets its own database and
  // fresh ports.
  ServerApp app_{testing::TestOptions(dir_)};
  Peer peer_;
};

TEST_F(HallServiceTest, ProbeAnswersWithServerIdAndBothPorts) {
  const auto a = peer_.Ask(app_.ProbePort(), Request(12, 901), kProbeAnswer);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size(), 20u);
  EXPECT_EQ(I32(*a, 12), 1);
  // The probe announces the hall port at 16 and the aux port at 18, both 16-bit.
  EXPECT_EQ(U16(*a, 16), app_.HallPort());
  EXPECT_EQ(U16(*a, 18), app_.AuxPort());
  EXPECT_NE(app_.HallPort(), 0);
  // The probe port answers nothing else; a longer probe is not a probe.
  peer_.Send(app_.ProbePort(), LoginRecord(10001, "123456"));
  peer_.Send(app_.ProbePort(), Request(13, 901));
  EXPECT_TRUE(peer_.Ask(app_.ProbePort(), Request(12, 901), kProbeAnswer));
  EXPECT_TRUE(peer_.Pending().empty());
}

struct LoginCase {
  std::int32_t userId;
  const char* password;
  wire::LoginResult result;
};

TEST_F(HallServiceTest, LoginAnswersWithTheResultCodes) {
  using R = wire::LoginResult;
  const std::vector<LoginCase> cases = {
      {10001, "123456", R::Ok},
      {10001, "12345", R::WrongIdOrPassword},
      {10001, "", R::WrongIdOrPassword},
      {55555, "123456", R::WrongIdOrPassword},
      {-3, "123456", R::WrongIdOrPassword},
      {800000005, "", R::WrongIdOrPassword},
      {10008, "123456", R::AccountBanned},
      {10008, "wrong", R::WrongIdOrPassword},
      {10000, "admin888", R::Ok},
      // The first 16 bytes count: the client sends up to 32.
      {10001, "123456\x01\x02", R::WrongIdOrPassword},
  };
  // All cases share one peer, since a login answer comes whatever its result.
  for (const LoginCase& c : cases) {
    const wire::Bytes a = LoginAnswer(peer_, c.userId, c.password);
    ASSERT_EQ(a.size(), 76u) << c.userId;
    EXPECT_EQ(I32(a, 12), static_cast<std::int32_t>(c.result)) << c.userId << " " << c.password;
    // The session key is non-zero exactly when the result is Ok.
    EXPECT_EQ(I32(a, 16) != 0, c.result == R::Ok) << "a session key exactly on success";
    // The prices are sent on every answer, refusals included.
    EXPECT_EQ(I32(a, 64), 100) << "loudspeaker price";
    EXPECT_EQ(I32(a, 68), 10) << "dice price";
  }
}

TEST_F(HallServiceTest, LoginCarriesTheUserBlockWithThePreviousLogin) {
  const wire::Bytes first = LoginAnswer(peer_, 10001, "123456");
  EXPECT_EQ(static_cast<std::uint32_t>(I32(first, 20)), 10001u);
  EXPECT_EQ(GbkText(first, 24), "小明");
  EXPECT_EQ(U16(first, 41), 2) << "face";
  EXPECT_EQ(U8(first, 43), 1) << "user type";
  EXPECT_EQ(I32(first, 44), 1000) << "gold";
  EXPECT_EQ(I32(first, 48), 200) << "points";
  // Offset 52 holds the address of the previous login, 0 when there was none.
  EXPECT_EQ(I32(first, 52), 0) << "no login before";

  const wire::Bytes second = LoginAnswer(peer_, 10001, "123456");
  // The second login reports the first login's address at 52 and, at 56, an 8-byte double that
  // must be above 40000.
  EXPECT_EQ(static_cast<std::uint32_t>(I32(second, 52)), testing::Address("127.0.0.1"));
  double when = 0;
  std::memcpy(&when, second.data() + 56, 8);
  EXPECT_GT(when, 40000.0) << "the first login's day count";
  // A key comes from each login, so a relogin gets a new one.
  EXPECT_NE(I32(first, 16), I32(second, 16)) << "every login gets a new key";
}

// Id 0 with an empty password is a guest login. Three guests get three distinct ids strictly
// between 800000000 and 900000000, with user type 0 and no gold.
TEST_F(HallServiceTest, GuestsGetIdsInTheGuestRange) {
  std::set<std::int32_t> ids;
  for (int i = 0; i < 3; ++i) {
    const wire::Bytes a = LoginAnswer(peer_, 0, "");
    ASSERT_EQ(a.size(), 76u);
    EXPECT_EQ(I32(a, 12), 0);
    EXPECT_NE(I32(a, 16), 0);
    const std::int32_t id = I32(a, 20);
    EXPECT_GT(id, 800000000);
    EXPECT_LT(id, 900000000);
    EXPECT_EQ(U8(a, 43), 0) << "guest user type";
    EXPECT_EQ(I32(a, 44), 0) << "no gold";
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 3u);
}

TEST_F(HallServiceTest, BannedAddressesCannotLogIn) {
  Peer banned("127.0.0.2");
  ASSERT_TRUE(banned.Up());
  // The ban is set after the peer is up but before it logs in. It refuses both member and guest
  // logins from that address only.
  app_.Data().Accounts().BanAddress(testing::Address("127.0.0.2"), "test");
  EXPECT_EQ(I32(LoginAnswer(banned, 10001, "123456"), 12), static_cast<std::int32_t>(wire::LoginResult::IpBanned));
  EXPECT_EQ(I32(LoginAnswer(banned, 0, ""), 12), static_cast<std::int32_t>(wire::LoginResult::IpBanned));
  EXPECT_EQ(I32(LoginAnswer(peer_, 10001, "123456"), 12), 0);
}

TEST_F(HallServiceTest, ALoginFloodIsHeldBackAtItsOwnAddress) {
  Peer flooder("127.0.0.3");
  ASSERT_TRUE(flooder.Up());
  constexpr int kFlood = 500;
  // Five hundred wrong-password logins are sent from one address without waiting for answers.
  for (int i = 0; i < kFlood; ++i) flooder.Send(Hall(), LoginRecord(10006, "guess" + std::to_string(i)), 1);
  // Another address logs in at once, whatever the flood.
  EXPECT_EQ(I32(LoginAnswer(peer_, 10001, "123456"), 12), 0);
  // The flooder's own retransmitted login gets through once its rate allows;
  // by then the flood has been handled or refused.
  ASSERT_TRUE(flooder.Send(Hall(), LoginRecord(10004, "123456")));
  std::size_t floodAnswers = 0;
  // Login answers arrive in order, so every non-zero result before the success belongs to the
  // flood. At most 40 flood logins may have had their password checked; the rest were refused
  // before that.
  for (;;) {
    const auto a = flooder.Take(kLoginAnswer);
    ASSERT_TRUE(a);
    if (I32(*a, 12) == 0) break;
    ++floodAnswers;
  }
  EXPECT_LE(floodAnswers, 40u) << "only a burst of the flood cost a password check";
}

TEST_F(HallServiceTest, AnUnverifiedSourceIsAnsweredOnceWithoutRetransmission) {
  // A raw socket sees the envelope: the answer is a kind-1 record, and the
  // acknowledgement of the probe is no larger than the probe.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(app_.ProbePort());
  to.sin_addr.s_addr = testing::Address("127.0.0.1");
  // With the 5 s receive timeout, a missing datagram makes recv fail instead of blocking, and the
  // loop then ends on n < 12.
  const timeval patience{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  std::uint8_t probe[24] = {'O', 'V', 2, 0, 7, 7, 7, 7, 1, 0, 0, 0};  // kind 2, sequence 1
  const std::int32_t cmd = 901;
  std::memcpy(probe + 12, &cmd, 4);
  ASSERT_EQ(::sendto(fd, probe, sizeof probe, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 24);
  bool acknowledged = false, answered = false;
  // At most four datagrams are read, and reading stops as soon as both the acknowledgement and the
  // answer have come.
  for (int i = 0; i < 4 && !(acknowledged && answered); ++i) {
    std::uint8_t in[128];
    const ssize_t n = ::recv(fd, in, sizeof in, 0);
    if (n < 12) break;
    // A kind 3 datagram is the acknowledgement, envelope only. The answer is kind 1 and carries
    // the 20-byte probe answer after the envelope.
    if (in[2] == 3) {
      acknowledged = true;
      EXPECT_EQ(n, 12);
    } else {
      answered = true;
      EXPECT_EQ(in[2], 1) << "the probe answer asks for no acknowledgement, so it is never sent again";
      EXPECT_EQ(n, 12 + 20);
    }
  }
  ::close(fd);
  EXPECT_TRUE(acknowledged);
  EXPECT_TRUE(answered);
}

// The registration record has 97 bytes: the nick text at 12, the password at 29 and the email at
// 46.
wire::Bytes RegisterRecord(const std::string& nick, const std::string& password, const std::string& email) {
  return Bytes(97).i32(0, 921).text(12, nick).text(29, password).text(46, email);
}

TEST_F(HallServiceTest, RegistrationGivesANewAccountThatCanLogIn) {
  const auto a = peer_.Ask(Hall(), RegisterRecord("新朋友", "mypass", "me@example.org"), kRegisterAnswer);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size(), 16u);
  const std::int32_t id = I32(*a, 12);
  // The new id lies above the highest existing account, 10008, and it logs in with the password
  // just given.
  EXPECT_GT(id, 10008);
  const LoggedIn u = Login(peer_, id, "mypass");
  EXPECT_EQ(u.userId, id);
  EXPECT_EQ(app_.Data().Accounts().Find(id)->nick, "新朋友");

  // Refused are an empty or blank nick, an empty password, and an email without an @ or without a
  // dot after it. Each refusal is still a 16-byte answer, with id 0.
  const std::vector<wire::Bytes> refused = {
      RegisterRecord("", "mypass", "me@example.org"), RegisterRecord("  ", "mypass", "me@example.org"),
      RegisterRecord("nick", "", "me@example.org"),   RegisterRecord("nick", "pw", "no-at-sign.org"),
      RegisterRecord("nick", "pw", "me@nodot"),
  };
  for (const wire::Bytes& r : refused) {
    const auto answer = peer_.Ask(Hall(), r, kRegisterAnswer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->size(), 16u);
    EXPECT_EQ(I32(*answer, 12), 0);
  }
}

TEST_F(HallServiceTest, PasswordChangeAnswersAndTakesEffect) {
  const LoggedIn u = Login(peer_, 10001);
  auto change = [&](const std::string& oldPw, const std::string& newPw) {
    // The change record has 86 bytes, with the old password from 53 bytes back at 20 and the new
    // one at 53. The 13-byte answer has its result at 12: 0 for success, 1 for refusal.
    auto a = peer_.Ask(Hall(), Request(86, 931, u.userId, u.key).text(20, oldPw).text(53, newPw), kPasswordAnswer);
    EXPECT_TRUE(a);
    EXPECT_EQ(a->size(), 13u);
    return U8(*a, 12);
  };
  EXPECT_EQ(change("wrong", "abc"), 1);
  // An empty new password is refused even when the old one is right.
  EXPECT_EQ(change("123456", ""), 1);
  EXPECT_EQ(change("123456", "新密码abc"), 0);
  // After the change the old password fails with result 1 and the new one, with non-ASCII
  // characters, succeeds.
  EXPECT_EQ(I32(LoginAnswer(peer_, 10001, "123456"), 12), 1);
  EXPECT_EQ(I32(LoginAnswer(peer_, 10001, "新密码abc"), 12), 0);
}

TEST_F(HallServiceTest, PersonalInformationSavesNickAndFaceOnly) {
  const LoggedIn u = Login(peer_, 10001);
  auto save = [&](std::uint32_t blockId, const std::string& nick, std::uint16_t face) {
    Bytes r = Request(64, 923, u.userId, u.key);
    // Besides the nick and the face, the record claims user type 40 and 999999 gold. The answer
    // must keep the server's values for these.
    r.i32(20, static_cast<std::int32_t>(blockId)).text(24, nick).u16(41, face).u8(43, 40).i32(44, 999999);
    auto a = peer_.Ask(Hall(), r, kUserInfoAnswer);
    EXPECT_TRUE(a);
    EXPECT_EQ(a->size(), 57u);
    return a.value_or(wire::Bytes(57));
  };
  const wire::Bytes ok = save(10001, "新昵称", 12);
  EXPECT_EQ(U8(ok, 56), 0);
  EXPECT_EQ(GbkText(ok, 16), "新昵称");
  EXPECT_EQ(U16(ok, 33), 12);
  EXPECT_EQ(U8(ok, 35), 1) << "the user type stays the server's";
  EXPECT_EQ(I32(ok, 36), 1000) << "the gold stays the server's";
  EXPECT_EQ(app_.Data().Accounts().Find(10001)->nick, "新昵称");

  // Every refusal keeps the stored nick, as the check below confirms.
  EXPECT_EQ(U8(save(10002, "别人", 3), 56), 1) << "another user's block";
  EXPECT_EQ(U8(save(10001, "   ", 3), 56), 1) << "an empty nick";
  EXPECT_EQ(U8(save(10001, "x", 500), 56), 1) << "a face that does not exist";
  EXPECT_EQ(app_.Data().Accounts().Find(10001)->nick, "新昵称");

  Peer guestPeer;
  const LoggedIn guest = Login(guestPeer, 0, "");
  // Only the id and the nick are set. A guest gets result 1 whatever it sends.
  Bytes r = Request(64, 923, guest.userId, guest.key);
  r.i32(20, guest.userId).text(24, "游客改名");
  const auto g = guestPeer.Ask(Hall(), r, kUserInfoAnswer);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->size(), 57u);
  EXPECT_EQ(U8(*g, 56), 1) << "guests have no profile to save";
}

TEST_F(HallServiceTest, RoomLookupCarriesTheRoomServerAddressAndPort) {
  const LoggedIn u = Login(peer_, 10001);
  auto lookUp = [&](Peer& p, const LoggedIn& who, std::int32_t room) {
    // The lookup record has 24 bytes, with the room id at 20. The answer has the 781-byte layout
    // of the entry answer.
    auto a = p.Ask(Hall(), Request(24, 905, who.userId, who.key, 0).i32(20, room), kLookupAnswer);
    EXPECT_TRUE(a);
    EXPECT_EQ(a->size(), 781u);
    return a.value_or(wire::Bytes(781));
  };
  const wire::Bytes found = lookUp(peer_, u, 301);
  EXPECT_EQ(U8(found, 12), 0);
  EXPECT_EQ(I32(found, 13), 301);
  // Fields inside the room record: the name at 13 + 17, the password at 13 + 109, the server
  // address at 13 + 762 and the port at 13 + 766.
  EXPECT_EQ(GbkText(found, 13 + 17), "欢乐大厅");
  EXPECT_EQ(static_cast<std::uint32_t>(I32(found, 13 + 762)), testing::Address("127.0.0.1"));
  EXPECT_EQ(U16(found, 13 + 766), app_.RoomPort(301)) << "the port the room is served on";

  // An unknown room still gets the full 781 bytes, with result 1.
  EXPECT_EQ(U8(lookUp(peer_, u, 4242), 12), 1);

  // A room's password is shown to its owner only, not to every visitor.
  EXPECT_EQ(GbkText(lookUp(peer_, u, 302), 13 + 109), "");
  Peer ownerPeer;
  const LoggedIn owner = Login(ownerPeer, 10002);
  // Account 10002 owns room 302, so only its lookup shows the password.
  EXPECT_EQ(GbkText(lookUp(ownerPeer, owner, 302), 13 + 109), "8888");
}

struct EntryCase {
  const char* name;
  std::int32_t userId;  // 0: a guest
  std::int32_t room;
  const char* password;
  int result;
};

TEST_F(HallServiceTest, RoomEntryResults) {
  using R = wire::RoomEntryResult;
  auto r = [](R v) { return static_cast<int>(v); };
  const std::vector<EntryCase> cases = {
      {"open room", 10001, 301, "", r(R::Admitted)},
      {"no such room", 10001, 4242, "", r(R::NotOpen)},
      {"closed room", 10001, 306, "", r(R::RoomClosed)},
      {"its owner enters a closed room", 10005, 306, "", r(R::Admitted)},
      {"VIP room refuses guests", 0, 303, "", r(R::NoGuests)},
      {"VIP room admits members", 10001, 303, "", r(R::Admitted)},
      {"blacklisted", 10003, 307, "", r(R::Blacklisted)},
      {"not blacklisted elsewhere", 10003, 301, "", r(R::Admitted)},
      {"password asked", 10001, 302, "", r(R::PasswordRequired)},
      {"wrong password", 10004, 302, "8889", r(R::PasswordRequired)},
      {"right password", 10006, 302, "8888", r(R::Admitted)},
      {"guests cannot pay a ticket", 0, 304, "", r(R::CannotPayTicket)},
      {"users who need no ticket", 10004, 304, "", r(R::Admitted)},
      {"the owner pays no ticket", 10002, 304, "", r(R::Admitted)},
      {"the site administrator", 10000, 306, "", r(R::Admitted)},
  };
  for (const EntryCase& c : cases) {
    // Every case uses a fresh peer and a fresh login, so neither an admission nor a paid ticket
    // carries over to the next case.
    Peer p;
    // The site administrator 10000 has its own password; every other member uses 123456.
    const LoggedIn u = c.userId == 0 ? Login(p, 0, "") : Login(p, c.userId, c.userId == 10000 ? "admin888" : "123456");
    const auto [cmd, result] = Enter(p, u, c.room, c.password);
    EXPECT_EQ(cmd, kEntryAnswer) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
}

TEST_F(HallServiceTest, TicketIsAskedThenChargedOnce) {
  const LoggedIn u = Login(peer_, 10001);
  const std::int64_t owner = Gold(10002);

  // The first entry only offers the fee of 50, and the balance is unchanged.
  EXPECT_EQ(Enter(peer_, u, 304), std::make_pair(kTicketAnswer, 50));
  EXPECT_EQ(Gold(10001), 1000) << "asking charges nothing";

  EXPECT_EQ(Enter(peer_, u, 304, "", 1), std::make_pair(kEntryAnswer, 0));
  EXPECT_EQ(Gold(10001), 950);
  // Accepting charges 50, and the owner 10002 is credited 10 of it.
  EXPECT_EQ(Gold(10002), owner + 10) << "the owner's share";

  // Accepting again, or coming back later, charges nothing more.
  EXPECT_EQ(Enter(peer_, u, 304, "", 1), std::make_pair(kEntryAnswer, 0));
  EXPECT_EQ(Enter(peer_, u, 304), std::make_pair(kEntryAnswer, 0));
  EXPECT_EQ(Gold(10001), 950);
  // A ledger sum of 950 shows one ticket charge and no second charge on the later entries.
  std::int64_t sum = 0;
  for (const LedgerEntry& e : app_.Data().Money().Ledger(10001)) sum += e.goldDelta;
  EXPECT_EQ(sum, 950);

  Peer poor;
  const LoggedIn p = Login(poor, 10006);
  // Account 10006 has 10 gold, so accepting the fee of 50 is refused and nothing is charged.
  EXPECT_EQ(Enter(poor, p, 304), std::make_pair(kTicketAnswer, 50));
  EXPECT_EQ(Enter(poor, p, 304, "", 1),
            std::make_pair(kEntryAnswer, static_cast<int>(wire::RoomEntryResult::CannotPayTicket)));
  EXPECT_EQ(Gold(10006), 10);
}

TEST_F(HallServiceTest, ARaisedTicketIsOfferedAgainNotCharged) {
  const LoggedIn u = Login(peer_, 10001);
  EXPECT_EQ(Enter(peer_, u, 304), std::make_pair(kTicketAnswer, 50));
  // The owner raises the fee between the offer and the acceptance.
  Room raised = *app_.Data().Rooms().Find(304);
  raised.ticket = 900;
  ASSERT_TRUE(app_.Data().Rooms().SaveSettings(raised));
  // The fee raised to 900 is above the accepted offer of 50, so it is offered again instead of
  // charged.
  EXPECT_EQ(Enter(peer_, u, 304, "", 1), std::make_pair(kTicketAnswer, 900));
  EXPECT_EQ(Gold(10001), 1000);
  raised.ticket = 20;
  ASSERT_TRUE(app_.Data().Rooms().SaveSettings(raised));
  // At 20 the fee is within the offer of 50, so 20 is charged: 1000 - 20 = 980.
  EXPECT_EQ(Enter(peer_, u, 304, "", 1), std::make_pair(kEntryAnswer, 0)) << "a lowered fee is within the offer";
  EXPECT_EQ(Gold(10001), 980);

  // Accepting without an offer is an acceptance of nothing: the fee is offered.
  Peer other;
  const LoggedIn v = Login(other, 10003);
  // Account 10003 had no offer pending, so its acceptance brings an offer and its 300 gold stay.
  EXPECT_EQ(Enter(other, v, 304, "", 1), std::make_pair(kTicketAnswer, 20));
  EXPECT_EQ(Gold(10003), 300);
}

TEST_F(HallServiceTest, APasswordGivenBeforeTheTicketIsNotAskedAgain) {
  Room both;
  both.groupId = 11;
  both.name = "密码门票";
  both.password = "pw";
  both.ticket = 5;
  // The new room has both a password and a ticket of 5. CreateRoom returns its id.
  const std::int32_t room = *app_.Data().Rooms().CreateRoom(both, 7001);
  const LoggedIn u = Login(peer_, 10001);
  // Without the password the entry is refused with result 4. With it comes the ticket offer.
  EXPECT_EQ(Enter(peer_, u, room), std::make_pair(kEntryAnswer, 4));
  EXPECT_EQ(Enter(peer_, u, room, "pw"), std::make_pair(kTicketAnswer, 5));
  // The client's ticket prompt enters again without the password.
  EXPECT_EQ(Enter(peer_, u, room, "", 1), std::make_pair(kEntryAnswer, 0));
  EXPECT_EQ(Gold(10001), 995);
}

TEST_F(HallServiceTest, ALockedAccountCannotEnter) {
  const LoggedIn u = Login(peer_, 10001);
  // The lock is set after login, so the live session's entry is refused.
  app_.Data().Accounts().SetLocked(10001, true);
  EXPECT_EQ(Enter(peer_, u, 301), std::make_pair(kEntryAnswer, static_cast<int>(wire::RoomEntryResult::AccountLocked)));
}

TEST_F(HallServiceTest, RightTablesAndGiftListAtTheirLengths) {
  const LoggedIn u = Login(peer_, 10001);
  const auto mng = peer_.Ask(Hall(), Request(20, 1031, u.userId, u.key), kMngTable);
  ASSERT_TRUE(mng);
  const auto mngRights = app_.Data().Catalogue().MngRights();
  EXPECT_EQ(I32(*mng, 12), static_cast<std::int32_t>(mngRights.size()));
  // Each entry of the management table is 4 bytes after the 16-byte head, with the count at 12.
  EXPECT_EQ(mng->size(), 16 + 4 * mngRights.size());
  EXPECT_EQ(U8(*mng, 16), mngRights[0].actingType);
  EXPECT_EQ(U8(*mng, 17), mngRights[0].operation);
  EXPECT_EQ(U8(*mng, 18), mngRights[0].targetType);
  EXPECT_EQ(U8(*mng, 19), mngRights[0].allowed);

  const auto room = peer_.Ask(Hall(), Request(20, 1033, u.userId, u.key), kRoomTable);
  ASSERT_TRUE(room);
  const auto roomRights = app_.Data().Catalogue().RoomRights();
  EXPECT_EQ(I32(*room, 12), static_cast<std::int32_t>(roomRights.size()));
  EXPECT_EQ(room->size(), 16 + 3 * roomRights.size());
  // Room rights are 3 bytes each, so the last entry starts at 16 + 3 * (n - 1).
  const std::size_t last = 16 + 3 * (roomRights.size() - 1);
  EXPECT_EQ(U8(*room, last), roomRights.back().userType);
  EXPECT_EQ(U8(*room, last + 1), roomRights.back().operation);
  EXPECT_EQ(U8(*room, last + 2), roomRights.back().allowed);

  const auto gifts = peer_.Ask(Hall(), Request(20, 5001, u.userId, u.key), kGiftList);
  ASSERT_TRUE(gifts);
  const std::int32_t n = I32(*gifts, 12);
  EXPECT_GE(n, 16);
  EXPECT_EQ(gifts->size(), 16u + 40u * static_cast<std::size_t>(n));
  // Every entry is its own position or empty (the gaps between the gift groups).
  for (std::int32_t i = 0; i < n; ++i) {
    // Entry i is at 16 + 40 * i and holds id i + 1, or 0 for an unused position.
    const std::int32_t id = I32(*gifts, 16 + 40 * static_cast<std::size_t>(i));
    EXPECT_TRUE(id == i + 1 || id == 0) << i;
  }
  // The first gift's name starts at 16 + 8 and its unit at 16 + 21.
  EXPECT_EQ(GbkText(*gifts, 16 + 8), "玫瑰花");
  EXPECT_EQ(GbkText(*gifts, 16 + 21), "朵");
}

TEST_F(HallServiceTest, AGiftIdGapKeepsEveryGiftOnItsPosition) {
  const LoggedIn u = Login(peer_, 10001);
  Gift far;
  far.giftId = 45;
  far.name = "远处";
  far.unit = "个";
  far.price = 3;
  app_.Data().Catalogue().PutGift(far);
  const auto gifts = peer_.Ask(Hall(), Request(20, 5001, u.userId, u.key), kGiftList);
  ASSERT_TRUE(gifts);
  ASSERT_EQ(I32(*gifts, 12), 45);
  // Gift 45 sits at position 44, so the count becomes 45 and its id is read at 16 + 40 * 44.
  EXPECT_EQ(I32(*gifts, 16 + 40 * 44), 45);
  EXPECT_EQ(I32(*gifts, 16 + 40 * 40), 0) << "an empty position";
}

TEST_F(HallServiceTest, ARequestWithAnotherKeyOrFromAnotherAddressChangesNothing) {
  const LoggedIn u = Login(peer_, 10001);
  // The three false identities are the right user with a changed key, another user with this key,
  // and the right user with key 0.
  const LoggedIn wrongKey{u.userId, u.key ^ 0x5A5A};
  const LoggedIn otherUser{10002, u.key};

  // Each identity sends a profile save, a password change, a ticket acceptance for room 304, a
  // lookup, the gift list and a logout. None may be answered or take effect.
  for (const LoggedIn& bad : {wrongKey, otherUser, LoggedIn{u.userId, 0}}) {
    Bytes info = Request(64, 923, bad.userId, bad.key);
    info.i32(20, bad.userId).text(24, "冒名");
    peer_.Send(Hall(), info);
    peer_.Send(Hall(), Request(86, 931, bad.userId, bad.key).text(20, "123456").text(53, "stolen"));
    peer_.Send(Hall(), EntryRecord(bad, 304, "", 1));
    peer_.Send(Hall(), Request(24, 905, bad.userId, bad.key).i32(20, 301));
    peer_.Send(Hall(), Request(20, 5001, bad.userId, bad.key));
    peer_.Send(Hall(), Request(20, 916, bad.userId, bad.key));
  }
  // The right user and key from another address.
  Peer elsewhere("127.0.0.2");
  ASSERT_TRUE(elsewhere.Up());
  elsewhere.Send(Hall(), EntryRecord(u, 304, "", 1));
  elsewhere.Send(Hall(), Request(86, 931, u.userId, u.key).text(20, "123456").text(53, "stolen"));
  elsewhere.Send(Hall(), Request(20, 916, u.userId, u.key));
  // A barrier on each peer ensures every foreign request was handled before the state is read.
  Barrier(elsewhere);
  Barrier(peer_);

  EXPECT_EQ(Gold(10001), 1000);
  EXPECT_FALSE(app_.Data().Money().HasPaidTicket(10001, 304));
  // Both nicks, the gold, the unpaid ticket and the unchanged password together show that none of
  // the forged requests took effect.
  EXPECT_EQ(app_.Data().Accounts().Find(10001)->nick, "小明");
  EXPECT_EQ(app_.Data().Accounts().Find(10002)->nick, "阿红");
  EXPECT_EQ(app_.Data().Accounts().CheckLogin(10001, "123456").check, LoginCheck::Ok);
  // The session is still there and still answers.
  EXPECT_TRUE(peer_.Ask(Hall(), Request(20, 1033, u.userId, u.key), kRoomTable));
}

TEST_F(HallServiceTest, LogoutEndsTheSession) {
  const LoggedIn u = Login(peer_, 10001);
  ASSERT_TRUE(app_.Sessions().Find(10001));
  // Four logouts of the same session. The room table request after them may not be answered once
  // the session has ended, which the barrier's empty Pending confirms.
  for (int i = 0; i < 4; ++i) peer_.Send(Hall(), Request(20, 916, u.userId, u.key));
  peer_.Send(Hall(), Request(20, 1033, u.userId, u.key));
  Barrier(peer_);
  EXPECT_FALSE(app_.Sessions().Find(10001));
}

TEST_F(HallServiceTest, WrongLengthsAndUnknownCommandsAreIgnored) {
  const LoggedIn u = Login(peer_, 10001);
  const std::vector<std::pair<std::int32_t, std::size_t>> requests = {
      {903, 52}, {921, 97}, {923, 64}, {931, 86}, {905, 24}, {911, 56}, {916, 20}, {1031, 20}, {1033, 20}, {5001, 20},
  };
  for (const auto& [cmd, size] : requests) {
    for (std::size_t wrong : {size - 1, size + 1}) {
      // Each request is sent one byte short and one byte long.
      Bytes r = Request(wrong, cmd, u.userId, u.key);
      // The entry and login records get valid fields, so only the length keeps them from taking
      // effect.
      if (cmd == 911) r.i32(8, 304).u8(53, 1);
      if (cmd == 903) r.i32(12, 10001).text(16, "123456");
      peer_.Send(Hall(), r);
    }
  }
  // The unknown commands include the answer commands the hall sends itself, and commands of other
  // sockets.
  for (std::int32_t cmd : {0, 902, 904, 941, 953, 5003, 99999, -1})
    peer_.Send(Hall(), Request(20, cmd, u.userId, u.key));
  peer_.Send(Hall(), wire::Bytes{1, 2, 3});
  // The barrier's empty Pending shows that no ignored request got an answer.
  Barrier(peer_);
  EXPECT_EQ(Gold(10001), 1000);
  // The session is still there because the 19- and 21-byte logouts were ignored.
  EXPECT_TRUE(app_.Sessions().Find(10001)) << "the 19- and 21-byte logouts were ignored";
}

}  // namespace
}  // namespace orv::server
