// The packet transport on 127.0.0.1: records per second from Send to the
// receive queue's consumer, and the one-way latency of single records.
//
//   build/bench/orv_bench_transport
//
// The consumer is a thread that sleeps until the queue's wake-up, as the
// window's event loop does, and then drains the queue.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "transport/net_functions.h"
#include "transport/pack_udp_client.h"
#include "transport/receive_queue.h"

namespace {

using orv::transport::PacketClientOptions;
using orv::transport::PackUdpClient;
using orv::transport::QueueEntry;
using orv::transport::ReceiveQueue;
using Clock = std::chrono::steady_clock;

// A record as the program sends them: a few dozen bytes, here carrying the
// moment it was handed to Send.
struct Probe {
  std::int64_t sentNs = 0;
  std::uint8_t padding[56] = {};
};

class Loopback {
 public:
  Loopback() : sender_(Options()), receiver_(Options()) {
    queue_.Init(40960);
    queue_.SetWakeUp([this] {
      std::lock_guard lock(mutex_);
      woken_ = true;
      wake_.notify_one();
    });
    receiver_.SetReceiveHandler([this](std::uint32_t address, std::uint16_t port, const std::uint8_t* data,
                                       std::int32_t length) { return queue_.Push(1, address, data, length, port); });
    receiver_.SetActive(1);
    sender_.SetActive(1);
    consumer_ = std::thread([this] { Consume(); });
  }
  ~Loopback() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      wake_.notify_one();
    }
    consumer_.join();
    sender_.SetActive(0);
    receiver_.SetActive(0);
  }

  void Send(int resendCount) {
    Probe p;
    p.sentNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    sender_.Send(address_, receiver_.LocalPort(), resendCount, &p, sizeof p);
  }
  // Waits until the consumer has taken `total` records since the start;
  // false when some did not come within a second (lost without acknowledgement).
  bool WaitForConsumed(std::uint64_t total) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::seconds(1), [&] { return consumed_ >= total; });
  }
  std::uint64_t Consumed() {
    std::lock_guard lock(mutex_);
    return consumed_;
  }
  std::vector<double> TakeLatenciesUs() {
    std::lock_guard lock(mutex_);
    return std::exchange(latenciesUs_, {});
  }
  std::uint64_t QueueDrops() const { return queue_.Dropped(); }
  std::uint64_t Retransmissions() const { return sender_.Counters().channel.outgoing.retransmissions; }

 private:
  static PacketClientOptions Options() {
    PacketClientOptions o;
    o.bindAddress = "127.0.0.1";
    return o;
  }

  void Consume() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return woken_ || stop_; });
        if (stop_) return;
        woken_ = false;
      }
      QueueEntry e;
      std::uint64_t taken = 0;
      std::vector<double> latencies;
      while (queue_.Peek(e)) {
        Probe p;
        std::memcpy(&p, e.data, std::min(sizeof p, static_cast<std::size_t>(e.length)));
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        latencies.push_back(static_cast<double>(now - p.sentNs) / 1000.0);
        queue_.Pop();
        ++taken;
      }
      std::lock_guard lock(mutex_);
      consumed_ += taken;
      latenciesUs_.insert(latenciesUs_.end(), latencies.begin(), latencies.end());
      done_.notify_all();
    }
  }

  PackUdpClient sender_, receiver_;
  ReceiveQueue queue_;
  const std::uint32_t address_ = orv::transport::TextToAddress("127.0.0.1");
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool woken_ = false, stop_ = false;
  std::uint64_t consumed_ = 0;
  std::vector<double> latenciesUs_;
  std::thread consumer_;
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const auto at = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  return v[at];
}

// Bursts of 1000 records of 64 bytes, each burst waited for at the consumer.
// Argument: the resend count (1: no acknowledgement, 60: acknowledged).
// Counters: records lost (kind 1 only), refused by a full queue, retransmitted.
void BM_Throughput(benchmark::State& state) {
  const int resendCount = static_cast<int>(state.range(0));
  constexpr int kBurst = 1000;
  Loopback net;
  std::uint64_t expected = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i) net.Send(resendCount);
    expected += kBurst;
    net.WaitForConsumed(expected);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(net.Consumed()));
  state.counters["lost"] = static_cast<double>(expected - net.Consumed());
  state.counters["queue_drops"] = static_cast<double>(net.QueueDrops());
  state.counters["retransmissions"] = static_cast<double>(net.Retransmissions());
}
BENCHMARK(BM_Throughput)->Arg(1)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond);

// One record at a time: Send to the consumer taking it from the queue.
void BM_Latency(benchmark::State& state) {
  const int resendCount = static_cast<int>(state.range(0));
  Loopback net;
  std::uint64_t expected = 0;
  for (auto _ : state) {
    net.Send(resendCount);
    net.WaitForConsumed(++expected);
  }
  const std::vector<double> latencies = net.TakeLatenciesUs();
  state.counters["median_us"] = Percentile(latencies, 0.5);
  state.counters["p99_us"] = Percentile(latencies, 0.99);
}
BENCHMARK(BM_Latency)->Arg(1)->Arg(60)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
