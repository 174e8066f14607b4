#pragma once
// TfrmRotora_Client: the lucky-wheel window. Logs in to the game server with
// the identity of its command line, shows gold, price and players on line,
// asks the server for spins and turns the wheel to the sector the server
// chose, lists wins and plays the game's sounds.
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "rotora/wheel_sounds.h"
#include "transport/packet_client.h"
#include "wheel/animation_clock.h"
#include "wheel/game_account.h"
#include "wheel/rotora_parameters.h"
#include "wheel/wheel_spin.h"
#include "wire/records/game.h"

class QCheckBox;
class QLabel;
class QTextEdit;

namespace orv::foundation {
class RecordInbox;
}
namespace orv::wheel {
class TGameWheelClient;
}

namespace orv::rotora {

class PictureButton;
class WheelPaintBox;

struct RotoraSetup {
  QString programFolder;  // ends with "/"; holds "GameSkin/Wheel/"
  QStringList arguments;  // the program's arguments, without its name
  std::uint16_t gamePort = wheel::kGameServerPort;
  wheel::AnimationClock* clock = nullptr;                                   // Qt timers when null
  std::function<std::shared_ptr<transport::IPacketClient>()> packetClient;  // a UDP client when empty
  std::function<std::unique_ptr<WaveBackend>()> sounds;                     // Qt Multimedia when empty
};

class TfrmRotora_Client : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 750;
  static constexpr int kClientHeight = 546;
  static constexpr int kLowBalance = 1000;  // at or below it the second end sound plays
  // After a stop click, how long the wheel waits for a spin result that has
  // not come before it stops where it is, as for a refused spin.
  static constexpr int kResultWaitMs = 10000;

  explicit TfrmRotora_Client(RotoraSetup setup, QWidget* parent = nullptr);
  ~TfrmRotora_Client() override;

  // Builds the pictures, the client and the sounds and logs in; runs once,
  // at the first showing.
  void PrepareWindow();
  // Handles one answer of the game server (the inbox calls it).
  void Dispatch(wire::ByteView record);
  void OnLoginAnswer(wire::ByteView record);
  void OnSpinResult(wire::ByteView record);
  void OnWinNotice(wire::ByteView record);
  void StartClick();
  void DrawWheel(int angle);
  void AddHistory(const QString& name, std::int32_t amount);

  bool LoggedInGame() const { return account_.loggedIn; }
  const wheel::GameAccount& Account() const { return account_; }
  wheel::TWheelSpin* Spin() { return spin_.get(); }
  wheel::TGameWheelClient* GameClient() { return client_.get(); }
  const QImage& Surface() const { return surface_; }
  std::int32_t Prize() const { return prize_; }
  std::int32_t NewBalance() const { return newBalance_; }
  // The last win notice about the own user.
  const wire::TRotoraWinNotice& OwnWin() const { return ownWin_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void BuildComponents();
  void Line(const QString& text);
  void SpinFinished();
  void SoundSwitchClicked();
  bool SoundOn() const;
  QPixmap Picture(const QString& name) const;
  // Writes the account into its labels.
  void ShowAccount();

  RotoraSetup setup_;
  QString pictureFolder_;
  bool prepared_ = false;

  WheelPaintBox* PaintBox1 = nullptr;
  QLabel* img_bottom = nullptr;
  QLabel* img_Right = nullptr;
  QLabel* L_OnlineCount = nullptr;
  QCheckBox* bsSkinCheckRadioBox1 = nullptr;
  QTextEdit* ReMsg = nullptr;
  QLabel* Lbl_UserMoney = nullptr;
  QLabel* LblMoney = nullptr;
  PictureButton* ImgStart = nullptr;
  PictureButton* ImgExit = nullptr;

  std::unique_ptr<wheel::TGameWheelClient> client_;
  foundation::RecordInbox* inbox_ = nullptr;  // child object, on the client's queue
  std::unique_ptr<wheel::TWheelSpin> spin_;
  std::unique_ptr<wheel::AnimationTimer> resultWait_;
  std::unique_ptr<TWheel_Wave> sounds_;
  QImage board_, wheel_, overlay_;
  QImage surface_;
  std::int32_t prize_ = 0;
  std::int32_t newBalance_ = 0;
  std::optional<wire::TRotoraLoginAnswer> login_;
  wire::TRotoraWinNotice ownWin_;
  wheel::GameAccount account_;
  // Whether the running spin got a successful result: only then does its
  // end show a prize and a balance.
  bool resultForThisSpin_ = false;
};

}  // namespace orv::rotora
