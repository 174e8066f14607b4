// The wheel game service's requests, without sockets: login against the chat
// accounts, spins paid and won in one ledger transaction, win notices to all
// players, and the sessions (binding, keep-alive, timeout, logout).
#include "server/game/game_handler.h"

#include <gtest/gtest.h>

#include <set>

#include "server/app/server_options.h"
#include "server_test_env.h"
#include "wire/record.h"
#include "wire/records/game.h"

namespace orv::server {
namespace {

using testing::Address;
using testing::Bytes;
using testing::I32;
using testing::TempDir;
using testing::U8;

// Default client port. Tests with several players give each one kPort plus an offset, because a
// session is bound to its address and port.
constexpr std::uint16_t kPort = 40000;

// Each test gets its own database and a handler whose random draw and clock it steers through
// roll_ and now_.
class GameHandlerTest : public ::testing::Test {
 protected:
  // The minimal hash cost keeps the password check behind each LogIn cheap, and the file in the
  // fixture's temp directory gives every test a database of its own.
  static StorageOptions Options(const TempDir& dir) {
    StorageOptions o;
    o.path = dir.File("game.db");
    o.hashCost = HashCost::Minimal;
    return o;
  }
  // The handler is created on first use. Its lambdas capture this, so every draw reads the current
  // roll_ and every clock read the current now_. The draw returns roll_ % bound, so a test picks a
  // sector by setting roll_ before it sends.
  GameHandler& Handler() {
    if (!handler_)
      handler_ = std::make_unique<GameHandler>(
          storage_, config_, [this](std::uint32_t bound) { return roll_ % bound; }, [this] { return now_; });
    // handler_ is declared after storage_ and config_, so it is destroyed before the objects it
    // was given.
    return *handler_;
  }
  // Replies come back as a vector. It is empty when the handler ignores the request, and it holds
  // more than one record when a win is announced.
  std::vector<GameReply> Send(const wire::Bytes& record, std::uint16_t port = kPort, const char* from = "127.0.0.1") {
    return Handler().Handle(GameRequest{Address(from), port, wire::view(record)});
  }
  // The login record has exactly 28 bytes: the command at 0, the user id at 4 and the password
  // text from 8. The one-byte-short and one-byte-long cases below are ignored.
  static wire::Bytes LoginRecord(std::int32_t user, const std::string& password) {
    return Bytes(28).i32(0, 30101).i32(4, user).text(8, password).get();
  }
  // The same 12-byte layout serves the spin (30111), keep-alive (30104) and logout (30103): the
  // command, the user id and the session key.
  static wire::Bytes SessionRecord(std::int32_t cmd, std::int32_t user, std::int32_t key) {
    return Bytes(12).i32(0, cmd).i32(4, user).i32(8, key).get();
  }
  // Logs in and returns the session key.
  std::int32_t LogIn(std::int32_t user, std::uint16_t port = kPort) {
    // Each player logs in with the same password, and it succeeds only for accounts that exist and
    // are not locked.
    const auto replies = Send(LoginRecord(user, "123456"), port);
    EXPECT_EQ(replies.size(), 1u);
    // Returning 0 when no single answer came lets the test go on to fail at its own assertions
    // instead of reading past the vector.
    if (replies.size() != 1) return 0;
    EXPECT_EQ(replies[0].record.size(), 28u);
    EXPECT_EQ(U8(replies[0].record, 24), 0);
    // The session key sits at offset 8 of the 28-byte answer. The result byte at 24 is 0 on
    // success.
    return I32(replies[0].record, 8);
  }
  // The result of BalanceOf is dereferenced unchecked, so this helper is only for users that
  // exist.
  std::int64_t Gold(std::int32_t user) { return storage_.Money().BalanceOf(user)->gold; }
  // The difference is granted as a ledger entry rather than written into the balance, so ledger
  // and balance still agree. Going from 10 to 100 gold grants 90.
  void SetGold(std::int32_t user, std::int64_t gold) { storage_.Money().Grant(user, gold - Gold(user), 0, "test"); }

  TempDir dir_;
  Storage storage_{Options(dir_)};
  GameConfig config_;
  // With roll 0, sector 1 is drawn: the first sector of the table.
  std::uint32_t roll_ = 0;
  // The clock starts one hour in. Tests move it forward to let sessions expire.
  GameHandler::Clock::time_point now_{std::chrono::hours(1)};
  std::unique_ptr<GameHandler> handler_;
};

TEST_F(GameHandlerTest, LoginAnswersWithGoldPriceAndPlayersOnLine) {
  auto replies = Send(LoginRecord(10001, "123456"));
  ASSERT_EQ(replies.size(), 1u);
  const wire::Bytes& a = replies[0].record;
  ASSERT_EQ(a.size(), 28u);
  EXPECT_EQ(I32(a, 0), 30102);
  EXPECT_EQ(I32(a, 4), 10001);
  EXPECT_NE(I32(a, 8), 0);
  // The answer carries the gold at 12 (1000), the spin price at 16 (100) and the number of players
  // on line at 20, and that count already includes the player just logged in.
  EXPECT_EQ(I32(a, 12), 1000);
  EXPECT_EQ(I32(a, 16), 100);
  EXPECT_EQ(I32(a, 20), 1);
  EXPECT_EQ(U8(a, 24), 0);
  EXPECT_EQ(replies[0].address, Address("127.0.0.1"));
  EXPECT_EQ(replies[0].port, kPort);

  // Three distinct ports make three sessions, so the third login counts three.
  LogIn(10002, kPort + 1);
  replies = Send(LoginRecord(10004, "123456"), kPort + 2);
  EXPECT_EQ(I32(replies[0].record, 20), 3) << "three players on line";
}

// Every case either gets one refusal of the full 28 bytes without a key, or gets no answer at all.
// None of them may leave a session behind.
TEST_F(GameHandlerTest, FailedLoginsAndRecordsOfTheWrongLength) {
  const struct {
    const char* name;
    wire::Bytes record;
    int answers;
    std::uint8_t result;
  } cases[] = {
      {"wrong password", LoginRecord(10001, "654321"), 1, kGameLoginRefused},
      {"unknown user", LoginRecord(424242, "123456"), 1, kGameLoginRefused},
      {"guest id", LoginRecord(800000005, "123456"), 1, kGameLoginRefused},
      {"locked account", LoginRecord(10008, "123456"), 1, kGameLoginLocked},
      {"login one byte short", Bytes(27).i32(0, 30101).i32(4, 10001).text(8, "123456").get(), 0, 0},
      {"login one byte long", Bytes(29).i32(0, 30101).i32(4, 10001).text(8, "123456").get(), 0, 0},
      {"a spin without a session", SessionRecord(30111, 10001, 1234), 0, 0},
      {"an answer sent to the server", Bytes(28).i32(0, 30102).get(), 0, 0},
      {"three bytes", Bytes(3).get(), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto replies = Send(c.record);
    // The cast to int matches the case's int count of answers, so the comparison is between signed
    // values.
    ASSERT_EQ(static_cast<int>(replies.size()), c.answers);
    if (c.answers) {
      EXPECT_EQ(replies[0].record.size(), 28u);
      EXPECT_EQ(U8(replies[0].record, 24), c.result);
      EXPECT_EQ(I32(replies[0].record, 8), 0) << "no session key";
    }
  }
  // Online() counts the live sessions. It is 0 here because no case, answered or not, opened one.
  EXPECT_EQ(Handler().Online(), 0u);
}

TEST_F(GameHandlerTest, ASpinPaysThePriceAndThePrizeInOneLedgerTransaction) {
  const std::int32_t key = LogIn(10001);
  const std::size_t ledgerBefore = storage_.Money().Ledger(10001).size();
  // TotalWeight of the default table is 100, so roll 74 stays 74 after the modulo. The price and
  // the prize cancel: 1000 - 100 + 100 = 1000.
  roll_ = 34 + 20 + 20;  // past sectors 1, 2 and 3 of the default table: sector 4, 100 gold
  auto replies = Send(SessionRecord(30111, 10001, key));
  ASSERT_GE(replies.size(), 1u);
  const wire::Bytes& r = replies[0].record;
  ASSERT_EQ(r.size(), 24u);
  EXPECT_EQ(I32(r, 0), 30112);
  // The spin answer has 24 bytes: the sector at 8, the prize at 12, the new balance at 16 and the
  // result byte at 20.
  EXPECT_EQ(I32(r, 8), 4);
  EXPECT_EQ(I32(r, 12), 100);
  EXPECT_EQ(I32(r, 16), 1000);
  EXPECT_EQ(U8(r, 20), kSpinOk);
  EXPECT_EQ(Gold(10001), 1000);
  const auto ledger = storage_.Money().Ledger(10001);
  // The price and the prize appear as two consecutive entries, in that order, each with its own
  // reason.
  ASSERT_EQ(ledger.size(), ledgerBefore + 2);
  EXPECT_EQ(ledger[ledgerBefore].goldDelta, -100);
  EXPECT_EQ(ledger[ledgerBefore].reason, "wheel spin");
  EXPECT_EQ(ledger[ledgerBefore + 1].goldDelta, 100);
  EXPECT_EQ(ledger[ledgerBefore + 1].reason, "wheel prize");

  // A prize of 0 writes only the price entry, so the ledger grows by one and the balance drops to
  // 900.
  roll_ = 0;  // sector 1 pays nothing
  replies = Send(SessionRecord(30111, 10001, key));
  ASSERT_EQ(replies.size(), 1u) << "no win notice for a spin that won nothing";
  EXPECT_EQ(I32(replies[0].record, 8), 1);
  EXPECT_EQ(I32(replies[0].record, 12), 0);
  EXPECT_EQ(I32(replies[0].record, 16), 900);
  EXPECT_EQ(Gold(10001), 900);
  EXPECT_EQ(storage_.Money().Ledger(10001).size(), ledgerBefore + 3);
}

// Three sessions on three ports. A win is followed by one notice for each session on line.
TEST_F(GameHandlerTest, AWinIsAnnouncedToEveryPlayer) {
  const std::int32_t key = LogIn(10001, kPort);
  LogIn(10002, kPort + 1);
  LogIn(10004, kPort + 2);
  roll_ = 99;  // the last sector: 2000 gold
  const auto replies = Send(SessionRecord(30111, 10001, key));
  // One spin answer plus three notices. The notices follow the spin answer, in an order that is
  // not fixed, so their ports are gathered in a set.
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(I32(replies[0].record, 0), 30112);
  std::set<std::uint16_t> ports;
  for (std::size_t i = 1; i < replies.size(); ++i) {
    // decodeExact accepts the record only if it has exactly the notice's length.
    const auto n = wire::decodeExact<wire::TRotoraWinNotice>(wire::view(replies[i].record));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->winnerId, 10001);
    EXPECT_EQ(n->winnerName, "小明");
    EXPECT_EQ(n->amount, 2000);
    ports.insert(replies[i].port);
  }
  EXPECT_EQ(ports, (std::set<std::uint16_t>{kPort, kPort + 1, kPort + 2})) << "the winner too";
}

// Account 10006 holds 10 gold, below the price of 100. The refusal reports the balance unchanged
// and no sector.
TEST_F(GameHandlerTest, GoldBelowThePriceIsRefusedAndGoldEqualToItSpins) {
  const std::int32_t key = LogIn(10006);  // 10 gold
  auto replies = Send(SessionRecord(30111, 10006, key));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(U8(replies[0].record, 20), kSpinNotEnoughGold);
  EXPECT_EQ(I32(replies[0].record, 16), 10);
  EXPECT_EQ(I32(replies[0].record, 8), 0) << "no sector";
  EXPECT_EQ(Gold(10006), 10);

  SetGold(10006, 100);
  replies = Send(SessionRecord(30111, 10006, key));
  EXPECT_EQ(U8(replies[0].record, 20), kSpinOk);
  // roll_ is still 0, so sector 1 pays nothing: 100 - 100 = 0. A balance equal to the price is
  // enough.
  EXPECT_EQ(Gold(10006), 0);
}

// 2147483600 - 100 + 2000 = 2147485500, which is above the int32 limit of 2147483647. The spin
// fails as a whole, so neither the price nor the prize is written.
TEST_F(GameHandlerTest, APrizeTheBalanceCannotHoldMovesNoGoldAtAll) {
  const std::int32_t key = LogIn(10001);
  SetGold(10001, 2147483600);
  const std::size_t ledgerBefore = storage_.Money().Ledger(10001).size();
  roll_ = 99;  // 2000 gold would overflow the balance after the price is paid
  const auto replies = Send(SessionRecord(30111, 10001, key));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(U8(replies[0].record, 20), kSpinFailed);
  EXPECT_EQ(Gold(10001), 2147483600) << "the price was not kept";
  EXPECT_EQ(storage_.Money().Ledger(10001).size(), ledgerBefore);
}

// Each foreign request below must get no reply and must charge nothing. The session must survive
// all of them.
TEST_F(GameHandlerTest, SessionsAreBoundToTheirKeyAndEndpoint) {
  const std::int32_t key = LogIn(10001);
  const std::int64_t gold = Gold(10001);
  const struct {
    const char* name;
    wire::Bytes record;
    std::uint16_t port;
    const char* from;
  } foreign[] = {
      {"wrong key", SessionRecord(30111, 10001, key + 1), kPort, "127.0.0.1"},
      {"other port", SessionRecord(30111, 10001, key), kPort + 9, "127.0.0.1"},
      {"other address", SessionRecord(30111, 10001, key), kPort, "127.0.0.2"},
      {"spin record too long", Bytes(13).i32(0, 30111).i32(4, 10001).i32(8, key).get(), kPort, "127.0.0.1"},
      {"logout with a wrong key", SessionRecord(30103, 10001, key + 1), kPort, "127.0.0.1"},
  };
  // The session key alone is not enough: the user, the key, the address, the port and the exact
  // length must all match.
  for (const auto& f : foreign) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(Send(f.record, f.port, f.from).empty());
  }
  EXPECT_EQ(Gold(10001), gold);
  EXPECT_EQ(Handler().Online(), 1u);

  // A new login elsewhere replaces the old session.
  const std::int32_t second = LogIn(10001, kPort + 5);
  // The old key is refused even from the old endpoint, and the player count stays 1 because the
  // session was replaced, not added.
  EXPECT_TRUE(Send(SessionRecord(30111, 10001, key)).empty());
  EXPECT_EQ(Send(SessionRecord(30111, 10001, second), kPort + 5).size(), 1u);
  EXPECT_EQ(Handler().Online(), 1u);
}

TEST_F(GameHandlerTest, KeepAlivesHoldASessionThatSilenceEnds) {
  const std::int32_t quiet = LogIn(10001, kPort);
  const std::int32_t chatty = LogIn(10002, kPort + 1);
  // Six steps of 20 s make 120 s, past the 90 s limit of the silent session. The keep-alive every
  // 20 s keeps the other session alive.
  for (int i = 0; i < 6; ++i) {
    now_ += std::chrono::seconds(20);
    EXPECT_TRUE(Send(SessionRecord(30104, 10002, chatty), kPort + 1).empty()) << "keep-alives get no answer";
  }
  EXPECT_EQ(Handler().Online(), 1u) << "the silent player is gone after 90 s";
  // The timed-out session ignores a spin as if it had never existed.
  EXPECT_TRUE(Send(SessionRecord(30111, 10001, quiet), kPort).empty());
  EXPECT_EQ(Send(SessionRecord(30111, 10002, chatty), kPort + 1).size(), 1u);

  // Five logouts: the first ends the session, the others change nothing.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Send(SessionRecord(30103, 10002, chatty), kPort + 1).empty());
  // Only the first of the five logouts matched a live session, so no session is left on line.
  EXPECT_EQ(Handler().Online(), 0u);
  // After logout the old key no longer spins.
  EXPECT_TRUE(Send(SessionRecord(30111, 10002, chatty), kPort + 1).empty());
}

// Entries are written as sector:prize:weight. Printing the default table and parsing the text back
// must give the same text.
TEST(WheelTableTest, TheTableIsReadFromItsText) {
  WheelTable t;
  std::string error;
  ASSERT_TRUE(ParseWheelTable(WheelTableText(DefaultWheelTable()), t, error)) << error;
  EXPECT_EQ(WheelTableText(t), WheelTableText(DefaultWheelTable()));
  EXPECT_EQ(TotalWeight(t), 100u);
  // Blanks around the entries and the commas are accepted.
  ASSERT_TRUE(ParseWheelTable(" 3:50:1 , 6:500:0 ", t, error)) << error;
  // Weights 1 and 0 give a total of 1, so every roll, 0 included, lands on sector 3.
  EXPECT_EQ(SectorForRoll(t, 0).sector, 3) << "a sector of weight 0 is never drawn";
  // Each refusal also sets an error text. The refused inputs are: an empty text, the sectors 9 and
  // 0, a duplicate sector, a negative prize or weight, a missing field, a field that is not a
  // number, and a total weight of 0.
  for (const char* bad : {"", "9:1:1", "0:1:1", "1:1:1,1:2:2", "1:-5:1", "1:5:-1", "1:5", "1:x:1", "1:0:0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseWheelTable(bad, t, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(WheelTableTest, TheServerTakesItsGameSettings) {
  // --game-table takes the same text as ParseWheelTable, so the second entry has prize 500.
  const ParsedOptions p =
      ParseServerOptions({"--game-port", "0", "--game-price", "250", "--game-table", "1:0:1,2:500:1"});
  ASSERT_TRUE(p.error.empty()) << p.error;
  EXPECT_EQ(p.options.gamePort, 0);
  EXPECT_EQ(p.options.gamePrice, 250);
  ASSERT_EQ(p.options.gameTable.size(), 2u);
  EXPECT_EQ(p.options.gameTable[1].prize, 500);
  // Port 0 is accepted when given. Without the flag the port is 18001.
  EXPECT_EQ(ServerOptions().gamePort, 18001);
  // Bad settings are reported in error rather than thrown.
  EXPECT_FALSE(ParseServerOptions({"--game-table", "8:1"}).error.empty());
  EXPECT_FALSE(ParseServerOptions({"--game-price", "-1"}).error.empty());
}

}  // namespace
}  // namespace orv::server
