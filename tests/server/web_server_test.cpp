// The web server over real HTTP on 127.0.0.1: every address of the default
// "Global.ini" answers with an HTML page, queries reach the pages, refused
// requests and a failing directory give clean pages, start and stop are clean.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/web/web_server.h"
#include "web_fake_directory.h"

namespace orv::server::web {
namespace {

using testing::FakeDirectory;
using testing::fillDemo;

// The exact Content-Type every page response must carry, charset included.
constexpr const char* kHtml = "text/html; charset=utf-8";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The URL keys of the client's default configuration, as path and query.
std::vector<std::pair<std::string, std::string>> configuredUrls() {
  // ORV_SOURCE_DIR must be defined by the build; if the file cannot be read the list comes back
  // empty, and the size assertion in the test then fails.
  const auto ini = std::filesystem::path(ORV_SOURCE_DIR) / "deploy" / "Config" / "Global.ini";
  std::ifstream in(ini);
  std::vector<std::pair<std::string, std::string>> urls;
  const std::string prefix = "http://127.0.0.1:8088";
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    // Only keys ending in _url are kept; shorter keys are skipped first, because compare at a
    // position past the end would throw.
    if (key.size() < 4 || key.compare(key.size() - 4, 4, "_url") != 0) continue;
    std::string value = line.substr(equals + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    urls.emplace_back(key, value);
  }
  return urls;
}

class WebServerTest : public ::testing::Test {
 protected:
  // server_ is built with port 0 and reports no port before Start, so the client is created only
  // after Start, with the port that was bound.
  void SetUp() override {
    fillDemo(directory_);
    ASSERT_TRUE(server_.Start());
    ASSERT_GT(server_.Port(), 0);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.Port());
    client_->set_connection_timeout(5, 0);
    client_->set_read_timeout(5, 0);
  }

  httplib::Result Get(const std::string& target) { return client_->Get(target); }

  // Must be declared before server_, which is constructed from it.
  FakeDirectory directory_;
  WebServer server_{directory_, "127.0.0.1", 0};
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(WebServerTest, EveryConfiguredUrlAnswersWithHtml) {
  const auto urls = configuredUrls();
  // hall, group, room, paihangbang, jiabin, rankinside, two help pages, home,
  // agent, lookusermsg, onlinepay, getloginpwd.
  ASSERT_EQ(urls.size(), 13u);
  for (const auto& [key, url] : urls) {
    SCOPED_TRACE(key + "=" + url);
    // Each configured URL must start with this loopback address and port 8088; stripping that
    // leaves the path and query to send to the test server's own port.
    ASSERT_EQ(url.rfind("http://127.0.0.1:8088/", 0), 0u);
    const std::string path = url.substr(std::string("http://127.0.0.1:8088").size());
    const auto response = Get(path);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->get_header_value("Content-Type"), kHtml);
    EXPECT_TRUE(contains(response->body, "<meta charset=\"utf-8\">"));
  }
}

TEST_F(WebServerTest, EveryServedPathAnswersWithHtml) {
  // Also checks the caching and content-security headers on every path the server itself lists.
  for (const auto path : servedPaths()) {
    const auto response = Get(std::string(path));
    ASSERT_TRUE(response) << path;
    EXPECT_EQ(response->status, 200) << path;
    EXPECT_EQ(response->get_header_value("Content-Type"), kHtml) << path;
    EXPECT_EQ(response->get_header_value("Cache-Control"), "no-store") << path;
    EXPECT_TRUE(contains(response->get_header_value("Content-Security-Policy"), "default-src 'none'"));
  }
}

TEST_F(WebServerTest, QueriesReachThePagesAsTheClientSendsThem) {
  // The room list as the group link opens it.
  auto rooms = Get("/room?GroupID=1&page=1");
  ASSERT_TRUE(rooms);
  EXPECT_EQ(rooms->status, 200);
  EXPECT_TRUE(contains(rooms->body, "href=\"[[[GO_x_101_y]]]\""));

  auto user = Get("/user?UserID=10001");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->status, 200);
  EXPECT_TRUE(contains(user->body, "小明"));

  // Percent-encoded digits are the same id.
  auto encoded = Get("/user?UserID=%31%30%30%30%31");
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->status, 200);
  EXPECT_TRUE(contains(encoded->body, "小明"));

  auto tree = Get("/group");
  ASSERT_TRUE(tree);
  EXPECT_TRUE(contains(tree->body, "href=\"[[[game|Rotora]]]\""));
}

TEST_F(WebServerTest, BadParametersGiveNotFoundPages) {
  // Non-digits, encoded markup, a negative, a number past 32 bits, a bad group id and an unknown
  // group all give an HTML 404.
  for (const char* target : {"/user?UserID=abc", "/user?UserID=%3Cscript%3E", "/user?UserID=-5",
                             "/user?UserID=99999999999999999999", "/room?GroupID=x&page=1", "/room?GroupID=424242"}) {
    const auto response = Get(target);
    ASSERT_TRUE(response) << target;
    EXPECT_EQ(response->status, 404) << target;
    EXPECT_EQ(response->get_header_value("Content-Type"), kHtml) << target;
    EXPECT_FALSE(contains(response->body, "<script>")) << target;
  }
}

TEST_F(WebServerTest, UnknownAddressesAndMethodsGetPagesAndTheServerGoesOn) {
  auto missing = Get("/nothing/here");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_TRUE(contains(missing->body, "页面不存在"));

  // A hall command that an ordinary browser followed.
  auto command = Get("/%5B%5B%5B12%5D%5D%5D");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->status, 404);
  EXPECT_TRUE(contains(command->body, "客户端"));

  // POST is refused with a non-200 status, yet still answered with an HTML page.
  auto post = client_->Post("/hall", "x=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(post);
  EXPECT_NE(post->status, 200);
  EXPECT_EQ(post->get_header_value("Content-Type"), kHtml);

  // HEAD on a served path succeeds like GET.
  auto head = client_->Head("/hall");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);

  // The server still answers after the refused requests.
  auto after = Get("/hall");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST_F(WebServerTest, FailingDirectoryGivesAnErrorPageUntilItRecovers) {
  // failing is atomic, so setting it here is seen by the thread serving the request.
  directory_.failing = true;
  auto failed = Get("/ranking");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(failed->get_header_value("Content-Type"), kHtml);
  EXPECT_TRUE(contains(failed->body, "稍后刷新"));

  directory_.failing = false;
  auto recovered = Get("/ranking");
  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->status, 200);
}

// Six threads with ten requests each, so 60 successes means no request was lost.
TEST_F(WebServerTest, ConcurrentClientsAllGetTheirPages) {
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([this, &ok] {
      httplib::Client client("127.0.0.1", server_.Port());
      client.set_read_timeout(10, 0);
      for (int i = 0; i < 10; ++i) {
        auto response = client.Get("/hall");
        if (response && response->status == 200) ++ok;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ok, 60);
}

TEST(WebServerLifecycle, BindsLoopbackByDefault) {
  FakeDirectory directory;
  WebServer server(directory);
  EXPECT_EQ(server.BindAddress(), "127.0.0.1");
  EXPECT_EQ(server.Port(), 0) << "no port before Start";
}

TEST(WebServerLifecycle, ASecondServerOnTheSamePortFailsToStart) {
  FakeDirectory directory;
  WebServer first(directory, "127.0.0.1", 0);
  ASSERT_TRUE(first.Start());
  // Binding the port the first server holds must fail, and a failed Start leaves Port at 0.
  WebServer second(directory, "127.0.0.1", first.Port());
  EXPECT_FALSE(second.Start());
  EXPECT_EQ(second.Port(), 0);
}

TEST(WebServerLifecycle, StopRightAfterStartAndTwiceIsClean) {
  FakeDirectory directory;
  for (int i = 0; i < 20; ++i) {
    WebServer server(directory, "127.0.0.1", 0);
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(server.Start()) << "a second Start keeps the running server";
    server.Stop();
    // A second Stop must be harmless, and Port goes back to 0.
    server.Stop();
    EXPECT_EQ(server.Port(), 0);
  }
}

TEST(WebServerLifecycle, StoppedServerNoLongerAnswersAndCanStartAgain) {
  FakeDirectory directory;
  WebServer server(directory, "127.0.0.1", 0);
  ASSERT_TRUE(server.Start());
  const int port = server.Port();
  server.Stop();
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(1, 0);
  // Nothing accepts connections after Stop; the one-second connect timeout keeps the failure
  // quick.
  EXPECT_FALSE(client.Get("/hall"));

  // Port() is read again because the new Start binds port 0 afresh and may get a different one.
  ASSERT_TRUE(server.Start());
  httplib::Client again("127.0.0.1", server.Port());
  auto response = again.Get("/hall");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
}

TEST(WebServerLifecycle, ATricklingClientIsCutOffAndOthersAreServed) {
  FakeDirectory directory;
  // The last argument is the one-second request deadline the trickle has to exceed.
  WebServer server(directory, "127.0.0.1", 0, std::chrono::milliseconds(1000));
  ASSERT_TRUE(server.Start());
  // Slow clients, each sending its request a byte at a time, more often than
  // any read times out: without a deadline they would hold a worker for ever.
  std::vector<int> slow;
  for (int i = 0; i < 8; ++i) {
    // Raw sockets instead of httplib clients, because the request must be sent one byte at a time.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    slow.push_back(fd);
  }
  // Cycling through this text never produces an empty line, so the headers never end.
  const std::string request = "GET /hall HTTP/1.1\r\nHost: x\r\nX-Slow: ";
  bool cutOff = false;
  for (std::size_t i = 0; i < 60 && !cutOff; ++i) {  // at most 12 s, the deadline is 1 s
    for (int fd : slow)
      if (::send(fd, &request[i % request.size()], 1, MSG_NOSIGNAL) != 1) cutOff = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the trickle is the input
  }
  EXPECT_TRUE(cutOff);
  // A normal client must still be served afterwards, so the slow connections no longer hold the
  // workers.
  httplib::Client client("127.0.0.1", server.Port());
  client.set_connection_timeout(5, 0);
  const auto response = client.Get("/hall");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  for (int fd : slow) ::close(fd);
}

TEST(WebServerLifecycle, AnAddressThatIsNotLocalFailsToStart) {
  FakeDirectory directory;
  WebServer server(directory, "192.0.2.1", 0);  // TEST-NET-1, never on this machine
  EXPECT_FALSE(server.Start());
}

}  // namespace
}  // namespace orv::server::web
