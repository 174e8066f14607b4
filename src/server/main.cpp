// orvella-server: the reference server on one machine. See --help.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "server/app/admin_command.h"
#include "server/app/server_app.h"
#include "server/app/server_options.h"

#ifndef ORV_VERSION
#define ORV_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  // The program name is dropped from the arguments.
  std::vector<std::string> args(argv + 1, argv + argc);
  // When the first argument is admin, the rest run as a one-shot admin command whose status is
  // returned, before any option parsing or signal setup.
  if (!args.empty() && args[0] == "admin")
    return orv::server::RunAdminCommand(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);

  const orv::server::ParsedOptions parsed = orv::server::ParseServerOptions(args);
  if (parsed.help) {
    std::cout << orv::server::UsageText();
    return 0;
  }
  if (parsed.version) {
    std::cout << "orvella-server " << ORV_VERSION << "\n";
    return 0;
  }
  if (!parsed.error.empty()) {
    std::cerr << "orvella-server: " << parsed.error << "\n\n" << orv::server::UsageText();
    // The exit status is 2 for bad options and 1 for a failed start or an exception.
    return 2;
  }

  // SIGINT and SIGTERM are taken by sigwait below: block them before any
  // thread starts, so that every service thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    orv::server::ServerApp app(parsed.options);
    if (app.Data().CreatedNow())
      std::cout << "created the database " << orv::server::PrintableTarget(parsed.options.dbPath)
                << " with demo data\n";
    std::string error;
    if (!app.Start(&error)) {
      std::cerr << "orvella-server: " << error << "\n";
      return 1;
    }
    std::cout << "orvella-server listening:\n" << app.ListeningSummary() << std::flush;
    int signal = 0;
    // The main thread sleeps here. Because both signals are blocked, no signal handler runs, and
    // sigwait alone takes the first one that arrives.
    sigwait(&stopSignals, &signal);
    std::cout << "stopping (" << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ")\n" << std::flush;
    // Stop runs inside the try, so an exception it throws also ends in exit status 1.
    app.Stop();
  } catch (const std::exception& e) {
    std::cerr << "orvella-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
