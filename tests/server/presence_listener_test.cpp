// The TCP presence port under a connection flood: bounded per address and in
// total; a refused connection is closed at once (its read sees the end).
#include "server/room/presence_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace orv::server::room {
namespace {

// A TCP connection from `from` to the listener; -1 when it cannot be made.
int Connect(const char* from, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = inet_addr(from);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  const timeval patience{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the listener closed the connection (waits for its answer: end of stream).
bool ClosedByServer(int fd) {
  char c = 0;
  return ::recv(fd, &c, 1, 0) == 0;
}

TEST(PresenceListener, AConnectionFloodIsBoundedPerAddressAndInTotal) {
  PresenceListener listener(PresenceLimits{.maxConnections = 5, .perAddress = 3});
  ASSERT_TRUE(listener.Start("127.0.0.1", 0, nullptr));
  struct Case {
    const char* from;
    bool kept;
  };
  const Case cases[] = {
      {"127.0.0.1", true},  {"127.0.0.1", true}, {"127.0.0.1", true},
      {"127.0.0.1", false},                                             // the address's share is taken
      {"127.0.0.2", true},  {"127.0.0.2", true}, {"127.0.0.3", false},  // the total is reached
  };
  std::vector<int> open;
  for (const Case& c : cases) {
    const int fd = Connect(c.from, listener.Port());
    ASSERT_GE(fd, 0) << c.from;
    if (!c.kept) {
      EXPECT_TRUE(ClosedByServer(fd)) << c.from;
    }
    open.push_back(fd);
  }
  // The refused ones were accepted last: the kept ones are counted by now.
  EXPECT_EQ(listener.Connections(), 5u);
  ::close(open.front());
  listener.Stop();
  for (std::size_t i = 1; i < open.size(); ++i) ::close(open[i]);
}

}  // namespace
}  // namespace orv::server::room
