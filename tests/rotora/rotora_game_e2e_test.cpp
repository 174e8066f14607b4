// Rotora against the reference server's game service on loopback: the window
// logs in with the chat account, spins, and the gold the spin moved is the
// gold the hall service reports at the next login. The wheel's timers run on
// an injected clock; the datagrams are real.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>

#include <condition_variable>
#include <mutex>

#include "foundation/configuration.h"
#include "foundation/host_resolver.h"
#include "foundation/session_state.h"
#include "protocol/hall_net_mng.h"
#include "rotora/ui/game_window.h"
#include "rotora_test_env.h"
#include "server/app/server_app.h"
#include "server/server_test_env.h"
#include "support/test_app.h"
#include "wheel/fake_animation_clock.h"
#include "wheel/rotora_parameters.h"
#include "wire/record.h"
#include "wire/records/hall.h"

namespace orv::rotora {
namespace {

using orv::testing::RunUntil;

class DottedResolver : public foundation::HostResolver {
 public:
  std::uint32_t resolve(const QString& host) override { return inet_addr(host.toLatin1().constData()); }
};

// The hall login answer of one login through the client's hall manager.
std::optional<wire::LoginAnswer> HallLogin(server::ServerApp& server, std::int32_t userId, const QString& password) {
  // A throwaway client tree holding only a Config/Global.ini that points server1 at loopback; it
  // is deleted when the function returns.
  QTemporaryDir clientDir;
  QDir(clientDir.path()).mkpath(QStringLiteral("Config"));
  QFile ini(clientDir.filePath(QStringLiteral("Config/Global.ini")));
  // If the ini cannot be written the caller gets nullopt, which its ASSERT_TRUE(hall) reports as a
  // failed login.
  if (!ini.open(QIODevice::WriteOnly)) return std::nullopt;
  ini.write("[app]\nAppName=OrvellaRotoraTest\n[server1]\nHost=127.0.0.1\n");
  ini.close();
  DottedResolver resolver;
  foundation::TCFGPlaces places;
  places.configDir = clientDir.filePath(QStringLiteral("Config"));
  places.skinDir = clientDir.filePath(QStringLiteral("skin/"));
  places.settingsDir = clientDir.filePath(QStringLiteral("settings"));
  places.resolver = &resolver;
  foundation::TCFG cfg(places);
  auto session = foundation::TBChatCFG::Create({}, clientDir.path(), clientDir.path());
  // Set after the config is built, so the loopback address and the server's own id and hall port
  // decide where the login goes.
  cfg.ServerIp = inet_addr("127.0.0.1");
  session->ServerId = server.Options().serverId;
  session->HallPort = server.HallPort();

  // The receiver hands the decoded answer to the waiting caller through this mutex and condition
  // variable, whichever thread the receiver runs on.
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<wire::LoginAnswer> answer;
  protocol::THallNetMng mng(cfg, *session);
  mng.SetReceiver([&](std::uint32_t, std::uint16_t, const std::uint8_t* data, std::int32_t length) {
    // A datagram that does not decode exactly as a LoginAnswer is skipped but still acknowledged
    // with true; only a full answer wakes the waiter.
    const auto a = wire::decodeExact<wire::LoginAnswer>(wire::view(data, static_cast<std::size_t>(length)));
    if (!a) return true;
    std::lock_guard lock(mutex);
    answer = *a;
    arrived.notify_all();
    return true;
  });
  // A Login call that fails returns nullopt at once, without waiting.
  if (!mng.Login(userId, password, 1)) return std::nullopt;
  std::unique_lock lock(mutex);
  // The wait is capped at kPatience; on timeout answer is still empty and nullopt goes back.
  arrived.wait_for(lock, server::testing::kPatience, [&] { return answer.has_value(); });
  return answer;
}

class RotoraGameE2eTest : public ::testing::Test {
 protected:
  static server::ServerOptions Options(const server::testing::TempDir& dir) {
    server::ServerOptions o = server::testing::TestOptions(dir);
    // Every spin costs 100, so with the test account's 1000 gold and the 500 payout the balance
    // after one spin is 1000 - 100 + 500 = 1400.
    o.gamePrice = 100;
    o.gameTable = {{6, 500, 1}};  // every spin lands on sector 6 and pays 500
    return o;
  }
  void SetUp() override {
    orv::testing::EnsureApp();
    ASSERT_TRUE(server_.Start());
  }
  TfrmRotora_Client& Open(std::int32_t userId, const QString& password) {
    RotoraSetup s;
    s.programFolder = folder_.path();
    // Each token reads "userId|password|address", with the address as inet_addr's number; the same
    // token is passed twice, separated by a space, before SplitCommandLine splits it.
    const QString token = QStringLiteral("%1|%2|%3").arg(userId).arg(password).arg(inet_addr("127.0.0.1"));
    s.arguments = wheel::SplitCommandLine(token + QLatin1Char(' ') + token);
    s.gamePort = server_.GamePort();
    // The wheel animation only moves when the test advances clock_; the network side runs on real
    // time.
    s.clock = &clock_;
    // Each sound backend writes to its own new SoundLog, which this test never reads.
    s.sounds = [] { return std::make_unique<testing::LoggingBackend>(std::make_shared<testing::SoundLog>()); };
    window_ = std::make_unique<TfrmRotora_Client>(std::move(s));
    window_->show();
    return *window_;
  }
  // Reads a QLabel found by object name; the label must exist, as the pointer is used unchecked.
  QString Text(const char* name) const { return window_->findChild<QLabel*>(QLatin1String(name))->text(); }

  // serverDir_ is declared before server_ because server_'s initializer reads it through Options.
  server::testing::TempDir serverDir_;
  server::ServerApp server_{Options(serverDir_)};
  QTemporaryDir folder_;
  orv::testing::FakeAnimationClock clock_;
  // Declared last, so the window is destroyed before clock_ and server_, which it points at and
  // talks to.
  std::unique_ptr<TfrmRotora_Client> window_;
};

TEST_F(RotoraGameE2eTest, ASpinMovesGoldInTheAccountTheHallReports) {
  TfrmRotora_Client& w = Open(10001, QStringLiteral("123456"));
  // Login is a real datagram exchange, so this waits through RunUntil, not the fake clock.
  ASSERT_TRUE(RunUntil([&] { return w.LoggedInGame(); }, 30000));
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("1000"));
  EXPECT_EQ(Text("LblMoney"), QStringLiteral("100"));
  EXPECT_EQ(Text("L_OnlineCount"), QStringLiteral("共有 1 人在线"));

  w.StartClick();
  // The target sector comes from the server's result; the one-row table makes it 6.
  ASSERT_TRUE(RunUntil([&] { return w.Spin()->TargetSector() == 6; }, 30000));
  // The own win notice follows the result; it names the winner for the history.
  ASSERT_TRUE(RunUntil([&] { return w.OwnWin().amount == 500; }, 30000));
  // Only the animation waits on the fake clock, so it is stepped until the wheel is idle.
  ASSERT_TRUE(clock_.AdvanceUntil([&] { return w.Spin()->SpinState() == wheel::TWheelSpin::kIdle; }));
  // For sector 6: (360 - 45 * 6 + 45) % 360 = (360 - 270 + 45) % 360 = 135 degrees.
  EXPECT_EQ(w.Spin()->Angle() % 360, (360 - 45 * 6 + 45) % 360);
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("1400"));
  EXPECT_TRUE(
      w.findChild<QTextEdit*>(QStringLiteral("ReMsg"))->toPlainText().contains(QStringLiteral("小明获得500金币")));

  // The last two ledger entries are the spin's price debit followed by its payout.
  const auto ledger = server_.Data().Money().Ledger(10001);
  ASSERT_GE(ledger.size(), 2u);
  EXPECT_EQ(ledger[ledger.size() - 2].goldDelta, -100);
  EXPECT_EQ(ledger.back().goldDelta, 500);

  // A separate hall login reads the balance through another service, showing the spin's gold was
  // stored and not only shown in the window.
  const std::optional<wire::LoginAnswer> hall = HallLogin(server_, 10001, QStringLiteral("123456"));
  ASSERT_TRUE(hall);
  EXPECT_EQ(hall->result, 0);
  EXPECT_EQ(hall->user.gold, 1400u);

  // Closing the game logs it out of the game service.
  window_.reset();
  // Destroying the window must log out, bringing the game service's online count back to 0.
  ASSERT_TRUE(RunUntil([&] { return server_.Game().Online() == 0; }, 30000));
}

TEST_F(RotoraGameE2eTest, AWrongPasswordLeavesTheGameWaiting) {
  TfrmRotora_Client& w = Open(10001, QStringLiteral("wrong"));
  ASSERT_TRUE(RunUntil(
      [&] {
        return w.findChild<QTextEdit*>(QStringLiteral("ReMsg"))->toPlainText().contains(QStringLiteral("登陆失败"));
      },
      30000));
  EXPECT_FALSE(w.LoggedInGame());
  // A refused login never counts the user as online on the server.
  EXPECT_EQ(server_.Game().Online(), 0u);
}

}  // namespace
}  // namespace orv::rotora
