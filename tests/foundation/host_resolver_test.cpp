/*
 * Checks that the system resolver turns dotted text, spaces trimmed, into the value inet_addr
 * gives, and empty or blank text into 0.
 */
#include "foundation/host_resolver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace orv::foundation {
namespace {

TEST(SystemHostResolver, DottedAddressesPassAndBlankIsZero) {
  HostResolver& resolver = systemHostResolver();
  EXPECT_EQ(resolver.resolve(QStringLiteral("127.0.0.1")), inet_addr("127.0.0.1"));
  EXPECT_EQ(resolver.resolve(QStringLiteral(" 10.20.30.40 ")), inet_addr("10.20.30.40"));
  EXPECT_EQ(resolver.resolve(QString()), 0u);
  EXPECT_EQ(resolver.resolve(QStringLiteral("   ")), 0u);
}

}  // namespace
}  // namespace orv::foundation
