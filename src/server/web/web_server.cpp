/*
 * Serves the web pages over HTTP with cpp-httplib on a thread of its own. Start configures the
 * server (worker pool, default security headers, timeouts, body limit) and registers one GET
 * handler per route-table entry plus a catch-all. Only after binding does it start the thread
 * running the accept loop; Stop ends that loop and joins the thread. Page handlers render under
 * one mutex, so only one Directory call runs at a time, and every failure ends as a rendered HTML
 * page.
 */
#include "server/web/web_server.h"

#include <sys/socket.h>

#include <httplib.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "server/web/connection_deadline.h"
#include "server/web/pages.h"

namespace orv::server::web {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
// Four workers keep reading and writing connections, but rendering is still serialized by
// directoryLock.
constexpr std::size_t kWorkerThreads = 4;

// Pages print no script and load nothing; the policy makes sure of it.
httplib::Headers securityHeaders() {
  return {
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'"},
  };
}

// A query parameter as the pages take it; the first when given twice.
struct Query {
  explicit Query(const httplib::Request& request, const char* name) {
    if (request.has_param(name)) value = request.get_param_value(name);
  }
  // An absent parameter becomes std::nullopt; a present one is passed on as its text.
  Param get() const { return value ? Param(*value) : std::nullopt; }
  std::optional<std::string> value;
};

using Renderer = std::function<Page(const Directory&, const httplib::Request&)>;

struct Route {
  std::string_view path;
  Renderer render;
};

// Built once on first use and kept for the whole program. The handlers registered in Start hold
// references to its renderers, so it must outlive every server.
const std::vector<Route>& routes() {
  static const std::vector<Route> table = {
      {"/", [](const Directory& d, const httplib::Request&) { return renderHome(d); }},
      {"/hall", [](const Directory& d, const httplib::Request&) { return renderHall(d); }},
      {"/group", [](const Directory& d, const httplib::Request&) { return renderGroupTree(d); }},
      {"/room",
       [](const Directory& d, const httplib::Request& r) {
         const Query group(r, "GroupID");
         const Query page(r, "page");
         return renderRoomList(d, group.get(), page.get());
       }},
      {"/ranking", [](const Directory& d, const httplib::Request&) { return renderRanking(d); }},
      {"/rankinside", [](const Directory& d, const httplib::Request&) { return renderRankInside(d); }},
      {"/guests", [](const Directory& d, const httplib::Request&) { return renderGuests(d); }},
      {"/user",
       [](const Directory& d, const httplib::Request& r) {
         const Query user(r, "UserID");
         return renderUserInfo(d, user.get());
       }},
      {"/agent", [](const Directory& d, const httplib::Request&) { return renderAgent(d); }},
      {"/pay", [](const Directory& d, const httplib::Request&) { return renderPayment(d); }},
      {"/password", [](const Directory& d, const httplib::Request&) { return renderPasswordHelp(d); }},
      {"/help/usergroup", [](const Directory& d, const httplib::Request&) { return renderHelpUserGroups(d); }},
      {"/help/userright", [](const Directory& d, const httplib::Request&) { return renderHelpUserRights(d); }},
  };
  return table;
}

void send(httplib::Response& response, Page page) {
  response.status = page.status;
  response.set_content(std::move(page.html), kHtml);
}

// Only SO_REUSEADDR: the library's default also sets SO_REUSEPORT, which would
// let a second server silently share the port instead of failing to start.
void socketOptions(int socket) {
  int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

const std::vector<std::string_view>& servedPaths() {
  // Views of the route table's literal paths, in table order.
  static const std::vector<std::string_view> paths = [] {
    std::vector<std::string_view> list;
    for (const auto& route : routes()) list.push_back(route.path);
    return list;
  }();
  return paths;
}

struct WebServer::Impl {
  httplib::Server http;
  std::thread thread;
  std::mutex directoryLock;  // one Directory call at a time
  std::mutex stateLock;
  std::condition_variable finished;
  bool listenReturned = false;
  int boundPort = 0;
  std::unique_ptr<ConnectionDeadline> deadline;
};

WebServer::WebServer(const Directory& directory, std::string bindAddress, int port,
                     std::chrono::milliseconds connectionDeadline)
    : directory_(directory),
      bindAddress_(std::move(bindAddress)),
      port_(port),
      connectionDeadline_(connectionDeadline) {}

// Stop joins the listen thread before Impl goes; destroying a joinable std::thread would call
// std::terminate.
WebServer::~WebServer() { Stop(); }

int WebServer::Port() const { return impl_ ? impl_->boundPort : 0; }

bool WebServer::Start() {
  if (impl_) return true;
  // Everything is built in a local Impl and moved into impl_ only after a successful bind. A
  // failed Start therefore leaves the server stopped, and a later Start may try again.
  auto impl = std::make_unique<Impl>();
  Impl& state = *impl;
  httplib::Server& http = state.http;
  http.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  http.set_socket_options(socketOptions);
  http.set_default_headers(securityHeaders());
  // Idle keep-alive connections close after 2 s, reads and writes time out after 5 s, and request
  // bodies over 64 KiB are refused.
  http.set_keep_alive_timeout(2);
  http.set_read_timeout(5, 0);
  http.set_write_timeout(5, 0);
  http.set_payload_max_length(64 * 1024);

  for (const auto& route : routes()) {
    const Renderer& render = route.render;
    http.Get(std::string(route.path),
             [this, &state, &render](const httplib::Request& request, httplib::Response& response) {
               // Serializes Directory access across the workers; the catch turns any exception
               // from a renderer into the server-error page.
               std::lock_guard<std::mutex> lock(state.directoryLock);
               try {
                 send(response, render(directory_, request));
               } catch (...) {
                 send(response, renderServerError());
               }
             });
  }
  // Everything else, including hall commands opened in an ordinary browser.
  http.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
    send(response, renderNotFound(request.path));
  });
  // Refused requests (other methods, malformed) get a page too, unless a
  // handler already wrote one.
  http.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request& request, httplib::Response& response) {
        // A non-empty body means a handler already rendered a page, such as the catch-all's
        // not-found page, and that page is kept.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const int status = response.status;
        send(response, status == 404 ? renderNotFound(request.path) : renderBadRequest(status));
        // send set the status from the rendered page; this restores the one httplib chose.
        response.status = status;
        return httplib::Server::HandlerResponse::Handled;
      }));
  http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    send(response, renderServerError());
  });

  int bound = -1;
  // With port 0 the library picks a free port and returns it, or -1 on failure; a fixed port
  // reports success only as a bool.
  if (port_ == 0) {
    bound = http.bind_to_any_port(bindAddress_);
  } else if (http.bind_to_port(bindAddress_, port_)) {
    bound = port_;
  }
  if (bound <= 0) return false;
  state.boundPort = bound;
  // Created only now, because it is given the port actually bound.
  state.deadline = std::make_unique<ConnectionDeadline>(static_cast<std::uint16_t>(bound), connectionDeadline_);
  // Captures the Impl object rather than impl_: the unique_ptr move below changes the owner but
  // not the object's address.
  state.thread = std::thread([&state] {
    state.http.listen_after_bind();
    std::lock_guard<std::mutex> lock(state.stateLock);
    state.listenReturned = true;
    state.finished.notify_all();
  });
  impl_ = std::move(impl);
  return true;
}

void WebServer::Stop() {
  if (!impl_) return;
  Impl& state = *impl_;
  // stop() only takes once the accept loop runs; ask until the loop has ended.
  std::unique_lock<std::mutex> lock(state.stateLock);
  // The flag is tested under stateLock, and wait_for releases the lock so the thread can set it.
  // Every 10 ms stop() is sent again, in case an earlier call came before the loop was running.
  while (!state.listenReturned) {
    state.http.stop();
    state.finished.wait_for(lock, std::chrono::milliseconds(10));
  }
  lock.unlock();
  // Joined only after unlocking, since the thread takes stateLock to finish.
  state.thread.join();
  state.deadline.reset();
  // With impl_ cleared, Port returns 0 and Start can run again.
  impl_.reset();
}

}  // namespace orv::server::web
