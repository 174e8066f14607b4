#include "av/null_av_engine.h"

#include <gtest/gtest.h>

#include <thread>

namespace orv::av {
namespace {

// Builds a repeating byte pattern so that a shifted or misplaced image would not compare equal.
// The value i * 7 wraps at 256: index 37 gives 259, stored as 3.
std::vector<std::uint8_t> pixels(std::size_t n) {
  std::vector<std::uint8_t> p(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(i * 7);
  return p;
}

TEST(Frame, HeadCarriesLengthAt14AndImageAt26) {
  // 176 × 144 × 3 = 76032 bytes, one RGB picture of the size the test expects kRoomWidth and
  // kRoomHeight to be.
  const auto rgb = pixels(std::size_t{Frame::kRoomWidth} * Frame::kRoomHeight * 3);
  const Frame f = Frame::make(Frame::kLocalFrame, 1234, Frame::kRoomWidth, Frame::kRoomHeight, rgb);
  const auto& b = f.bytes();
  // The record is the 26-byte head followed by the unchanged image, so its size is 26 + 76032 =
  // 76058.
  ASSERT_EQ(b.size(), 26 + rgb.size());
  // Read the way the windows do: little-endian int32 kind at 0 and length at 14.
  EXPECT_EQ(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24, 9991);
  // Bytes 14 to 17 carry the image length in little-endian order. 76032 is 0x12900, so b[14] =
  // 0x00, b[15] = 0x29, b[16] = 0x01 and b[17] = 0.
  EXPECT_EQ(static_cast<std::size_t>(b[14] | b[15] << 8 | b[16] << 16 | b[17] << 24), rgb.size());
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), b.begin() + 26));
  EXPECT_EQ(f.userId(), 1234);
  EXPECT_EQ(f.width(), 176);
  EXPECT_EQ(f.height(), 144);
  EXPECT_TRUE(f.isComplete());
}

// A record cut short keeps the length its head declares, while image() is bounded by the bytes
// present. Here 320 × 240 × 3 = 230400 bytes are declared but only 100 follow the head, so the
// frame is incomplete.
TEST(Frame, DeclaredLengthNeverReachesPastTheRecord) {
  const auto rgb = pixels(320 * 240 * 3);
  std::vector<std::uint8_t> cut = Frame::make(Frame::kReceivedFrame, 1, 320, 240, rgb).bytes();
  cut.resize(26 + 100);  // the head still declares the whole picture
  const Frame f(cut);
  EXPECT_EQ(f.imageLength(), rgb.size());
  EXPECT_EQ(f.image().size(), 100u);
  EXPECT_FALSE(f.isComplete());
  // A buffer shorter than the 26-byte head yields an empty image, and a default-built Frame is
  // never complete.
  EXPECT_TRUE(Frame(std::vector<std::uint8_t>(10)).image().empty());
  EXPECT_FALSE(Frame().isComplete());
}

TEST(NullAvEngine, DevicesAreEmptyUnlessGiven) {
  NullAvEngine none;
  EXPECT_EQ(none.GetVideoDrvList()->Count(), 0);
  EXPECT_EQ(none.GetAudioDrvList()->Count(), 0);
  // An index outside the list gives an empty name instead of failing; this also holds for index 2
  // of a two-entry list and for -1.
  EXPECT_EQ(none.GetVideoDrvList()->GetName(0), "");

  NullAvEngine some(NullDevices{{"cam A", "cam B"}, {"mic"}});
  auto cameras = some.GetVideoDrvList();
  EXPECT_EQ(cameras->Count(), 2);
  EXPECT_EQ(cameras->GetName(1), "cam B");
  EXPECT_EQ(cameras->GetName(2), "");
  EXPECT_EQ(cameras->GetName(-1), "");
}

TEST(NullAvEngine, SoundSettingsAreSharedByAllLists) {
  // Settings written through the first list are read back through a second list fetched later, so
  // they must not be kept per list object.
  NullAvEngine engine(NullDevices{{}, {"line", "mic"}});
  auto first = engine.GetAudioDrvList();
  first->SetSelected(1, true);
  first->SetVolume(1, 1.5);  // clamped
  first->SetOutputVolume(650);
  first->SetSelected(7, true);  // out of range: ignored
  auto second = engine.GetAudioDrvList();
  EXPECT_TRUE(second->IsSelected(1));
  // A volume of 1.5 comes back as the upper bound 1.0, while the output volume of 650 is kept as
  // given.
  EXPECT_DOUBLE_EQ(second->GetVolume(1), 1.0);
  EXPECT_EQ(second->GetOutputVolume(), 650);
  EXPECT_FALSE(second->IsSelected(7));
}

TEST(NullAvEngine, SenderRemembersWhatItWasTold) {
  NullAvEngine engine;
  auto sender = engine.CreateOrvAvSender();
  // Index 0 is the recording object behind the sender just created. Its send state stays unset
  // until SetSendState is called.
  auto null = engine.roomSenders().at(0);
  EXPECT_FALSE(null->sendState().has_value());
  sender->Connect(42, 0x0100007F, 7001);
  sender->Start();
  sender->SetSendState(0, 1);
  sender->SetSongMode(1);
  sender->Select("cam B");
  EXPECT_EQ(null->sendState(), (NullRoomAvSender::SendState{0, 1}));
  EXPECT_TRUE(null->connected());
  EXPECT_TRUE(null->started());
  EXPECT_EQ(null->connectedUserId(), 42);
  // The address is kept exactly as passed, with no byte-order change.
  EXPECT_EQ(null->connectedIp(), 0x0100007Fu);
  EXPECT_EQ(null->connectedPort(), 7001);
  EXPECT_EQ(null->songMode(), 1);
  EXPECT_EQ(null->selectedDevice(), "cam B");
  // Stop clears both connected and started. calls() lists every method name in call order, six
  // entries here including Stop.
  sender->Stop();
  EXPECT_FALSE(null->connected());
  EXPECT_FALSE(null->started());
  EXPECT_EQ(null->calls(),
            (std::vector<std::string>{"Connect", "Start", "SetSendState", "SetSongMode", "Select", "Stop"}));
}

TEST(NullAvEngine, ReceiverRecordsApplyResetAndDelay) {
  NullAvEngine engine;
  auto receiver = engine.CreateOrvAvReceiver();
  receiver->SetDelay(300);
  receiver->Apply();
  receiver->Reset();
  auto null = engine.roomReceivers().at(0);
  EXPECT_EQ(null->delay(), 300);
  EXPECT_EQ(null->calls(), (std::vector<std::string>{"SetDelay", "Apply", "Reset"}));
  // setLevel accepts any int, but GetValue reports at most 65535, so 70000 comes back capped.
  null->setLevel(70000);
  EXPECT_EQ(receiver->GetValue(), 65535);  // a 16-bit level
}

TEST(NullAvEngine, DeliveredFramesReachOnlyTheCurrentHandler) {
  NullAvEngine engine;
  auto receiver = engine.CreateImAvReceiver();
  auto null = engine.imReceivers().at(0);
  int seen = 0;
  // The handler adds each frame's user id, so one delivery from user 5 makes seen equal 5.
  receiver->SetFrameHandler([&](const Frame& f) { seen += f.userId(); });
  const Frame frame = Frame::make(Frame::kReceivedFrame, 5, 320, 240, pixels(320 * 240 * 3));
  // Delivering from another thread stands in for an engine thread calling the handler. Joining
  // before reading seen orders the read after the write.
  std::thread engineThread([&] { null->deliver(frame); });
  engineThread.join();
  EXPECT_EQ(seen, 5);
  // An empty handler replaces the old one; after that, deliver must call nothing, so seen stays at
  // 5.
  receiver->SetFrameHandler({});
  null->deliver(frame);
  EXPECT_EQ(seen, 5);
}

TEST(NullAvEngine, ReleasedObjectsAreForgotten) {
  NullAvEngine engine;
  auto a = engine.CreateOrvAvReceiver();
  auto b = engine.CreateOrvAvReceiver();
  EXPECT_EQ(engine.roomReceivers().size(), 2u);
  // Dropping the only handle to a must remove its object from roomReceivers, leaving just b's.
  a.reset();
  ASSERT_EQ(engine.roomReceivers().size(), 1u);
  EXPECT_EQ(engine.roomReceivers()[0].get(), b.get());
}

}  // namespace
}  // namespace orv::av
