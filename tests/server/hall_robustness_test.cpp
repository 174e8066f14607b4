// Whatever a client sends, the hall answers only with records of the lengths
// the client accepts, never throws and never breaks the ledger.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "server/common/room_presence.h"
#include "server/common/session_table.h"
#include "server/hall/hall_handler.h"
#include "server/storage/storage.h"
#include "server_test_env.h"

namespace orv::server {
namespace {

using testing::Bytes;
using testing::I32;

// Twenty thousand records are drawn from the hall's request commands, filled with random bytes,
// and in a quarter of the draws given a random length. Each answer is checked for a known command,
// its length and its resend count. At the end, every ledger is checked against its balance.
TEST(HallRobustness, RandomRecordsGetOnlyWellFormedAnswers) {
  StorageOptions o;
  // An in-memory database gives each run a fresh database of its own.
  o.path = ":memory:";
  o.hashCost = HashCost::Minimal;
  Storage storage(o);
  SessionTable sessions;
  RoomPresence presence;
  HallHandler handler(storage, sessions, presence, HallConfig{});
  handler.SetAnnouncedPorts(6211, 6212);
  const std::uint32_t address = testing::Address("127.0.0.1");

  auto handle = [&](HallSocket socket, const wire::Bytes& data) {
    return handler.Handle(HallRequest{socket, address, 40000, wire::ByteView(data.data(), data.size())});
  };
  // One real login of 10004 provides a valid key, read at offset 16 of the answer. Half of the
  // fuzzed records reuse it.
  const auto login = handle(HallSocket::Hall, Bytes(52).i32(0, 903).i32(12, 10004).text(16, "123456").u8(49, 1));
  ASSERT_TRUE(login);
  const std::int32_t key = I32(login->record, 16);

  // The length of each answer, or 0 where the length depends on a count.
  const std::map<std::int32_t, std::size_t> answerLengths = {
      {902, 20}, {904, 76}, {906, 781}, {912, 781}, {913, 24}, {922, 16},
      {924, 57}, {932, 13}, {1032, 0},  {1034, 0},  {5002, 0},
  };
  const std::vector<std::pair<std::int32_t, std::size_t>> requests = {
      {901, 12},  {903, 52},  {905, 24},  {911, 56},  {916, 20}, {921, 97},  {923, 64},  {931, 86},
      {1031, 20}, {1033, 20}, {5001, 20}, {5003, 32}, {941, 24}, {951, 445}, {6001, 41},
  };

  // A fixed seed makes every run draw the same records, so a failure can be reproduced.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  int answered = 0;
  for (int i = 0; i < 20000; ++i) {
    const auto& [cmd, size] = requests[static_cast<std::size_t>(rng()) % requests.size()];
    // One draw in four takes a length from 0 to 119, which mostly misses the exact length. The
    // rest keep the command's exact length.
    const std::size_t length = rng() % 4 == 0 ? static_cast<std::size_t>(rng() % 120) : size;
    wire::Bytes data(length);
    for (auto& b : data) b = static_cast<std::uint8_t>(byte(rng));
    // The command stays at offset 0 whenever the record has four bytes, so most records reach the
    // parsing of their own command.
    if (length >= 4) std::memcpy(data.data(), &cmd, 4);
    // Half of the records with 20 bytes or more carry the real user at 12 and the key at 16, so
    // the paths behind the session check run too.
    if (length >= 20 && rng() % 2 == 0) {
      const std::int32_t user = 10004;
      std::memcpy(data.data() + 12, &user, 4);
      std::memcpy(data.data() + 16, &key, 4);
    }
    // Half of the entry requests name one of rooms 300 to 309, so some of them reach an existing
    // room.
    if (cmd == 911 && length >= 12 && rng() % 2 == 0) {
      const std::int32_t room = 300 + static_cast<std::int32_t>(rng() % 10);
      std::memcpy(data.data() + 8, &room, 4);
    }
    const HallSocket socket = cmd == 901 ? HallSocket::Probe : cmd == 5003 ? HallSocket::Aux : HallSocket::Hall;
    std::optional<HallReply> reply;
    ASSERT_NO_THROW(reply = handle(socket, data));
    if (!reply) continue;
    ++answered;
    const std::int32_t answerCmd = I32(reply->record, 0);
    ASSERT_TRUE(answerLengths.count(answerCmd)) << answerCmd;
    const std::size_t expected = answerLengths.at(answerCmd);
    if (expected) {
      EXPECT_EQ(reply->record.size(), expected) << answerCmd;
    } else {
      // Variable answers are a 16-byte head plus the count at offset 12 times the entry size: 4
      // for 1032, 3 for 1034 and 40 for 5002. A 1032 table with 5 entries is 36 bytes.
      const std::size_t entry = answerCmd == 1032 ? 4 : answerCmd == 1034 ? 3 : 40;
      EXPECT_EQ(reply->record.size(), 16 + entry * static_cast<std::size_t>(I32(reply->record, 12)));
    }
    // Answers to sources nobody has verified go once; the others ask for acknowledgement.
    const bool unverified = cmd == 901 || cmd == 903 || cmd == 921;
    // The socket the request came from decides the resend count: 1 for probe, login and
    // registration, more than 1 for the rest.
    if (unverified)
      EXPECT_EQ(reply->resendCount, 1) << cmd;
    else
      EXPECT_GT(reply->resendCount, 1) << cmd;
  }
  // Over 1000 answers show that the random records reached the handlers instead of being dropped
  // at the door.
  EXPECT_GT(answered, 1000);

  // Balances and their ledgers still agree, and none is negative.
  for (std::int32_t user = 10000; user <= 10008; ++user) {
    // Every gold change must pass through the ledger, so for each of users 10000 to 10008 the sum
    // of the deltas equals the balance.
    std::int64_t sum = 0;
    for (const LedgerEntry& e : storage.Money().Ledger(user)) sum += e.goldDelta;
    const Balance b = *storage.Money().BalanceOf(user);
    EXPECT_EQ(sum, b.gold) << user;
    EXPECT_GE(b.gold, 0);
  }
}

}  // namespace
}  // namespace orv::server
