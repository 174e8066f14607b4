/*
 * Checks the transport's HashTable on adding, replacing, finding, removing and walking by index,
 * and the net_functions address helpers on dotted text, malformed text and local name resolution.
 * Expected addresses are built with htonl, since the helpers work in network byte order.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "transport/hash_table.h"
#include "transport/net_functions.h"

namespace orv::transport {
namespace {

TEST(HashTable, FindsReplacesRemovesAndWalksInInsertionOrder) {
  HashTable<std::string> users;
  users.Init(200);
  EXPECT_TRUE(users.Add(10, std::make_shared<std::string>("ten")));
  EXPECT_TRUE(users.Add(20, std::make_shared<std::string>("twenty")));
  EXPECT_TRUE(users.Add(30, std::make_shared<std::string>("thirty")));
  // Adding an existing key returns false but still replaces the value, so the count stays 3.
  EXPECT_FALSE(users.Add(20, std::make_shared<std::string>("twenty again")));  // replaced
  EXPECT_EQ(users.Count(), 3);

  std::shared_ptr<std::string> found;
  ASSERT_TRUE(users.Find(20, found));
  EXPECT_EQ(*found, "twenty again");
  EXPECT_FALSE(users.Find(99, found));

  EXPECT_TRUE(users.Remove(10));
  EXPECT_FALSE(users.Remove(10));
  ASSERT_EQ(users.Count(), 2);
  // Once key 10 is removed, index 0 holds key 20 and index 1 holds key 30: the walk keeps
  // insertion order with the gap closed.
  ASSERT_TRUE(users.GetByIndex(0, found));
  EXPECT_EQ(*found, "twenty again");
  ASSERT_TRUE(users.GetByIndex(1, found));
  EXPECT_EQ(*found, "thirty");
  EXPECT_FALSE(users.GetByIndex(2, found));
  // An index equal to Count(), or a negative one, gives false.
  EXPECT_FALSE(users.GetByIndex(-1, found));
  ASSERT_TRUE(users.Find(30, found));  // the index still finds what moved
  EXPECT_EQ(*found, "thirty");
}

TEST(NetFunctions, AddressesAreInNetworkOrder) {
  EXPECT_EQ(TextToAddress("127.0.0.1"), htonl(0x7F000001));
  EXPECT_EQ(AddressToText(htonl(0xC0A80102)), "192.168.1.2");
  // Blanks around the text are accepted, and the round trip gives the bare address back.
  EXPECT_EQ(AddressToText(TextToAddress(" 10.20.30.40 ")), "10.20.30.40");
}

TEST(NetFunctions, TextThatIsNotADottedAddressGivesZero) {
  // Each of these gives 0: a name, too few or too many parts, a part over 255, trailing letters,
  // or an IPv6 literal.
  for (const char* text : {"", "localhost", "1.2.3", "256.1.1.1", "1.2.3.4.5", "1.2.3.4x", "::1"})
    EXPECT_EQ(TextToAddress(text), 0u) << text;
}

TEST(NetFunctions, ResolveHostGivesDottedTextOrZeroAddress) {
  EXPECT_EQ(ResolveHost("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(ResolveHost("localhost"), "127.0.0.1");
  EXPECT_EQ(ResolveHost(""), "0.0.0.0");
  EXPECT_EQ(ResolveHost("  "), "0.0.0.0");
  // Names that need the network's resolver are left out: a test must not
  // depend on a name server answering.
}

}  // namespace
}  // namespace orv::transport
