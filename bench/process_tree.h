#pragma once
// What a process and all its descendants (the web engine's processes) use:
// processor time from /proc/<pid>/stat and proportional memory from
// /proc/<pid>/smaps_rollup. Linux only; no Qt.
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace orv::bench {

inline std::vector<int> ProcessTree(int root) {
  std::vector<int> all{root};
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string tasks = "/proc/" + std::to_string(all[i]) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) continue;
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream children(tasks + "/" + e->d_name + "/children");
      int child = 0;
      while (children >> child) all.push_back(child);
    }
    closedir(dir);
  }
  return all;
}

// Processor time (user + system) in seconds of each process of the tree.
inline std::map<int, double> CpuSeconds(int root) {
  std::map<int, double> out;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (int pid : ProcessTree(root)) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // Fields after the command name, which may hold spaces: state is field 3,
    // utime 14 and stime 15.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int n = 3; rest >> field; ++n) {
      if (n == 14) utime = std::stod(field);
      if (n == 15) {
        stime = std::stod(field);
        break;
      }
    }
    out[pid] = (utime + stime) / tick;
  }
  return out;
}

// Processor seconds the tree used between two readings (processes that came
// up between them count from zero; those that ended are not counted).
inline double CpuUsedBetween(const std::map<int, double>& before, const std::map<int, double>& after) {
  double used = 0;
  for (const auto& [pid, seconds] : after) {
    auto it = before.find(pid);
    used += seconds - (it == before.end() ? 0.0 : it->second);
  }
  return used;
}

// Proportional set size in KiB of every process of the tree together.
inline long TreePssKib(int root, int* processes = nullptr) {
  long kib = 0;
  int n = 0;
  for (int pid : ProcessTree(root)) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      if (line.rfind("Pss:", 0) != 0) continue;
      kib += std::stol(line.substr(4));
      ++n;
      break;
    }
  }
  if (processes) *processes = n;
  return kib;
}

}  // namespace orv::bench
