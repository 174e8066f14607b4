#pragma once
// A site on several processes for the tests: a nats-server, and
// orvella-server child processes with roles, each on free ports, sharing the
// database they are given (an SQLite file or a PostgreSQL URL). A process is
// ready once it printed its ports ("orvella-server listening:" up to the
// "bus" line).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../server/nats_server_process.h"
#include "../server/server_test_env.h"

namespace orv::server::testing {

// One orvella-server child; its printed ports by name ("probe", "rooms",
// "presence", "web", ...: the first port of each line).
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) : args_(std::move(args)) { Start(); }
  ~ServerProcess() { Stop(SIGTERM); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool Ready() const { return ready_; }
  std::uint16_t Port(const std::string& name) const {
    auto it = ports_.find(name);
    return it == ports_.end() ? 0 : it->second;
  }
  const std::string& Output() const { return output_; }

  // SIGKILL: the process dies without a word to the site.
  void Kill() { Stop(SIGKILL); }
  void Restart() {
    Stop(SIGTERM);
    Start();
  }

 private:
  void Start() {
    ready_ = false;
    ports_.clear();
    output_.clear();
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (auto& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, args_[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    fd_ = out[0];
    ReadUntilListening();
  }

  // Reads what the process prints until its list of ports ends.
  void ReadUntilListening() {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    std::string line;
    while (pid_ && std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      char c = 0;
      if (::read(fd_, &c, 1) != 1) return;  // ended before it listened
      output_ += c;
      if (c != '\n') {
        line += c;
        continue;
      }
      const auto colon = line.rfind(':');
      const auto space = line.find(' ');
      if (space != std::string::npos && colon != std::string::npos && colon > space)
        ports_[line.substr(0, space)] = static_cast<std::uint16_t>(std::atoi(line.c_str() + colon + 1));
      if (line.rfind("bus ", 0) == 0) {
        ready_ = true;
        return;
      }
      line.clear();
    }
  }

  void Stop(int signal) {
    if (pid_) {
      ::kill(pid_, signal);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = 0;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::vector<std::string> args_;
  pid_t pid_ = 0;
  int fd_ = -1;
  bool ready_ = false;
  std::map<std::string, std::uint16_t> ports_;
  std::string output_;
};

// NATS, a hall (with the web pages) and two room processes: A serves 301
// and 302, B 305 and 307.
class Site {
 public:
  explicit Site(std::string db) : db_(std::move(db)) {
    // The hall first: it creates the database on its first start.
    hall_ = Start({"--role", "hall,web", "--probe-port", "0", "--hall-port", "0", "--aux-port", "0", "--im-port", "0",
                   "--web-port", "0"});
    a_ = Start(RoomArgs("301,302"));
    b_ = Start(RoomArgs("305,307"));
  }
  bool Ready() const { return nats_.Running() && hall_->Ready() && a_->Ready() && b_->Ready(); }
  ServerProcess& Hall() { return *hall_; }
  ServerProcess& A() { return *a_; }
  ServerProcess& B() { return *b_; }
  const std::string& Db() const { return db_; }
  std::string Nats() const { return nats_.Url(); }

 private:
  std::vector<std::string> RoomArgs(const std::string& rooms) {
    return {"--role", "rooms", "--rooms", rooms, "--any-room-ports", "true", "--presence-port", "0"};
  }
  std::unique_ptr<ServerProcess> Start(std::vector<std::string> args) {
    std::vector<std::string> all{ORV_SERVER_BIN, "--db", db_, "--pwhash", "min", "--nats", nats_.Url()};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<ServerProcess>(std::move(all));
  }

  NatsServerProcess nats_;
  std::string db_;
  std::unique_ptr<ServerProcess> hall_, a_, b_;
};

}  // namespace orv::server::testing
