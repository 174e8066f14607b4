// The whole client against the in-process reference server: the hall, its
// room tab with the real room window and the IM with a friend's chat window.
// Whatever answer reports the user's new balances, the hall's card, the
// room's labels and the IM gift panel all show them: a room gift reaches the
// IM panel (which showed the login's 1000/200 before), an IM gift reaches the
// room's labels and the hall.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/room_window_factory.h"
#include "foundation/session_state.h"
#include "im/im_controller.h"
#include "im/ui/chat_form_mng.h"
#include "im/ui/chat_window.h"
#include "im/ui/contact_list_window.h"
#include "reference_hall.h"
#include "room/ui/gift_panel.h"
#include "room/ui/room_window.h"
#include "shell/hall_controller.h"
#include "shell/hall_window.h"
#include "transport/pack_udp_client.h"

namespace orv::shell {
namespace {

using testing::FindChild;
using testing::RunUntil;

// A real packet client for the IM manager whose records for the IM port
// (always 12001) go to the reference server's IM port, and whose answers from
// there come back as from 12001.
class ImPortMapping final : public transport::IPacketClient {
 public:
  explicit ImPortMapping(std::uint16_t imPort) : imPort_(imPort) {}
  void SetActive(int flag) override { inner_->SetActive(flag); }
  bool IsActive() const override { return inner_->IsActive(); }
  void SetReceiveHandler(ReceiveHandler handler) override {
    if (!handler) return inner_->SetReceiveHandler(nullptr);
    inner_->SetReceiveHandler([this, handler = std::move(handler)](std::uint32_t address, std::uint16_t port,
                                                                   const std::uint8_t* data, std::int32_t length) {
      return handler(address, port == imPort_ ? kImPort : port, data, length);
    });
  }
  std::int32_t Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const void* data,
                    std::int32_t length) override {
    return inner_->Send(address, port == kImPort ? imPort_ : port, resendCount, data, length);
  }

 private:
  static constexpr std::uint16_t kImPort = 12001;
  std::uint16_t imPort_;
  std::shared_ptr<transport::PackUdpClient> inner_ = std::make_shared<transport::PackUdpClient>([] {
    transport::PacketClientOptions o;
    o.bindAddress = "127.0.0.1";
    return o;
  }());
};

// The hall's own balance labels (the room window in its tab has its own).
QLabel* HallLabel(TfrmHallForm& hall, const char* name) {
  for (QLabel* l : hall.findChildren<QLabel*>(QString::fromLatin1(name)))
    if (!hall.RoomWindow() || !hall.RoomWindow()->isAncestorOf(l)) return l;
  return nullptr;
}

TEST(HallBalances, TheHallTheRoomAndTheImGiftPanelShowWhatTheLastAnswerReported) {
  testing::ClientFolder folder;
  testing::RecordingBoxes boxes;
  testing::ScriptedDialogs dialogs;
  orv::testing::ReferenceServer server;
  ASSERT_TRUE(server.Started());
  ASSERT_TRUE(server.App().Data().Im().AddFriendship(10001, 10002));
  shellEnv().hallClient = [&server] { return server.Client(); };
  const std::uint16_t imPort = server.App().ImPort();
  shellEnv().imClient = [imPort] { return std::make_shared<ImPortMapping>(imPort); };
  TfrmHallForm hall;
  shellEnv().createRoomWindow = app::RoomWindowFactory([&hall] { return &hall; });
  ASSERT_TRUE(testing::LogIn(hall));  // 小明: 1000 gold, 200 points
  im::ImController* im = hall.Controller().Im();
  ASSERT_TRUE(im);
  ASSERT_TRUE(RunUntil([&] { return im->Config().LoggedIn && im->FriendListArrived(); }, 10000));
  ASSERT_TRUE(RunUntil([&] { return hall.Session().GiftTable[1].giftId == 1; }));
  const auto ledger = [&] { return *server.App().Data().Money().BalanceOf(10001); };

  hall.StartRoomEntry(301, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return hall.RoomWindow() != nullptr; }));
  auto* room = qobject_cast<room::TfrmbMainForm*>(hall.RoomWindow());
  ASSERT_TRUE(room);
  ASSERT_TRUE(RunUntil([&] { return hall.Session().InRoom == 1; }, 10000));
  QLabel* hallGold = HallLabel(hall, "L_UserMoney");
  QLabel* hallScore = HallLabel(hall, "L_UserScore");
  ASSERT_TRUE(hallGold && hallScore);
  QLabel* roomScore = FindChild<QLabel>(room, "L_Score");
  ASSERT_TRUE(roomScore);

  // The chat window with 阿红 is open before the room gift.
  im::TIMChatForm* chat = hall.ImWindow()->ChatForms().OpenForm(10002);
  ASSERT_TRUE(chat);
  QLabel* imGold = FindChild<QLabel>(chat, "L_UserMoney");
  QLabel* imScore = FindChild<QLabel>(chat, "L_Score");
  ASSERT_TRUE(imGold && imScore);
  EXPECT_EQ(imGold->text(), QStringLiteral("金币：1000"));

  // A room gift: one rose to himself costs 10 gold and brings 5 gold and 10
  // points back (995, 210).
  room->Room().Lists().GiftTargets.AddTarget(10001, QStringLiteral("小明"));
  room->Gifts().CountBox().setCurrentText(QStringLiteral("1"));
  room->Gifts().GiftButton(1).click();
  ASSERT_TRUE(RunUntil([&] { return hall.Session().CurrentUser.Info.gold == 995; }, 10000));
  EXPECT_EQ(ledger().gold, 995);
  EXPECT_EQ(room->UserMoneyLabel().text(), QStringLiteral("995"));
  EXPECT_EQ(roomScore->text(), QStringLiteral("210"));
  EXPECT_EQ(hallGold->text(), QStringLiteral("金币：995"));
  EXPECT_EQ(hallScore->text(), QStringLiteral("积分：210"));
  EXPECT_EQ(imGold->text(), QStringLiteral("金币：995")) << "the IM panel showed the login's 1000";
  EXPECT_EQ(imScore->text(), QStringLiteral("积分：210"));
  EXPECT_EQ(im->Config().OwnUser.Profile.money, 995) << "the IM's own gift check counts the same gold";

  // An IM gift: one rose to 阿红 costs 10 gold (985, 210).
  FindChild<QComboBox>(chat, "E_Count")->setCurrentText(QStringLiteral("1"));
  QPushButton* rose = FindChild<QPushButton>(chat, "gb_1");
  ASSERT_TRUE(rose);
  rose->click();
  ASSERT_TRUE(RunUntil([&] { return hall.Session().CurrentUser.Info.gold == 985; }, 10000));
  EXPECT_EQ(ledger().gold, 985);
  EXPECT_EQ(imGold->text(), QStringLiteral("金币：985"));
  EXPECT_EQ(room->UserMoneyLabel().text(), QStringLiteral("985")) << "the room's label kept the amount before";
  EXPECT_EQ(roomScore->text(), QStringLiteral("210"));
  EXPECT_EQ(hallGold->text(), QStringLiteral("金币：985"));

  chat->close();
  shellEnv().createRoomWindow = nullptr;
}

}  // namespace
}  // namespace orv::shell
