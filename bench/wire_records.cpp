// Encoding and decoding of the common records: a chat message (1042) and a
// user list of 100 users (1013), with Chinese texts so that GBK conversion is
// part of the measure.
#include <benchmark/benchmark.h>

#include "wire/record.h"
#include "wire/records/room_chat.h"
#include "wire/records/room_users.h"

namespace {

using namespace orv::wire;

ChatRequest sampleChat() {
  ChatRequest c;
  c.sender.userId = 10001;
  c.sender.sessionKey = 77;
  c.targetId = 0;
  c.notWhisper = 1;
  // 大家好 with a little markup: a typical short chat line.
  c.text = "<font color=#000000>\xe5\xa4\xa7\xe5\xae\xb6\xe5\xa5\xbd hello</font>";
  return c;
}

RoomUserList sampleList(std::size_t users) {
  RoomUserList l;
  l.serverId = 1;
  l.roomId = 305;
  for (std::size_t i = 0; i < users; ++i) {
    TRoomUserEntry e;
    e.user.userId = static_cast<std::uint32_t>(10000 + i);
    e.user.nickName = "\xe7\x94\xa8\xe6\x88\xb7" + std::to_string(i);  // 用户N
    e.user.userType = static_cast<std::uint8_t>(i % 41);
    e.user.gold = 1000;
    l.entries.push_back(e);
  }
  return l;
}

void BM_EncodeChat1042(benchmark::State& state) {
  const ChatRequest c = sampleChat();
  for (auto _ : state) benchmark::DoNotOptimize(encode(c));
  state.SetItemsProcessed(state.iterations());
}

void BM_DecodeChat1042(benchmark::State& state) {
  ChatMessage m;
  m.text = sampleChat().text;
  const Bytes b = encode(m);
  for (auto _ : state) benchmark::DoNotOptimize(decode<ChatMessage>(view(b)));
  state.SetItemsProcessed(state.iterations());
}

void BM_EncodeUserList1013(benchmark::State& state) {
  const RoomUserList l = sampleList(100);
  for (auto _ : state) benchmark::DoNotOptimize(encode(l));
  state.SetItemsProcessed(state.iterations());
}

void BM_DecodeUserList1013(benchmark::State& state) {
  const Bytes b = encode(sampleList(100));
  for (auto _ : state) benchmark::DoNotOptimize(decode<RoomUserList>(view(b)));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_EncodeChat1042);
BENCHMARK(BM_DecodeChat1042);
BENCHMARK(BM_EncodeUserList1013);
BENCHMARK(BM_DecodeUserList1013);

}  // namespace
