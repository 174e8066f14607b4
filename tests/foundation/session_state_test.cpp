/*
 * Tests TBChatCFG, the session object. It holds user, room and audio/video state, finds the
 * deployed folders, owns one room sender taken from the AV engine, shows message boxes, and reads
 * and writes the favourite, friend-condition, message and template files. Each test builds a
 * session in a fresh temporary program folder with a NullAvEngine, while RecordingBoxes collects
 * the caption, text and icon of every box shown. Passing a data folder separates the written files
 * from the install, and the tests check that the install copy stays unchanged.
 */
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "av/null_av_engine.h"
#include "foundation/message_boxes.h"
#include "foundation/session_state.h"
#include "support/recording_boxes.h"
#include "wire/gbk.h"

namespace orv::foundation {
namespace {

QByteArray gbk(const char* utf8) { return QByteArray::fromStdString(wire::utf8ToGbk(utf8)); }

// The parent folder is created first. The path is split at its last '/', so it must use forward
// slashes.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(app.isValid()); }

  QString appDir() const { return app.path() + QLatin1Char('/'); }
  std::unique_ptr<TBChatCFG> make(const QString& dataDir = {}) { return TBChatCFG::Create(engine, appDir(), dataDir); }
  // This is valid only after make(): at(0) throws while the engine holds no sender.
  av::NullRoomAvSender& sender() { return *engine->roomSenders().at(0); }

  QTemporaryDir app;
  orv::testing::RecordingBoxes boxes;
  std::shared_ptr<av::NullAvEngine> engine = std::make_shared<av::NullAvEngine>();
};

TEST_F(Session, StartsLoggedOutWithItsFoldersAndSender) {
  auto cfg = make();
  EXPECT_EQ(cfg->GetUserId(), 0);
  EXPECT_EQ(cfg->SessionKey, 0);
  EXPECT_EQ(cfg->ServerId, 0);
  EXPECT_EQ(cfg->AudioEnabled, 1);
  EXPECT_EQ(cfg->VideoEnabled, 1);
  EXPECT_EQ(cfg->NoRoomWindow, 1);
  EXPECT_EQ(cfg->DiceDelay, 10);
  EXPECT_EQ(cfg->HasVideoDevice, 0);
  EXPECT_EQ(cfg->Everyone.Info.userId, 0u);
  EXPECT_EQ(cfg->Everyone.Info.nickName, "大家");
  EXPECT_EQ(cfg->AppDir, appDir());
  EXPECT_EQ(cfg->ConfigDir, appDir() + "Config/");
  EXPECT_EQ(cfg->SkinDir, appDir() + "skin/");
  EXPECT_EQ(cfg->PicDir, appDir() + "pic/");
  EXPECT_EQ(cfg->EmotionDir, appDir() + "Emotion/");
  EXPECT_EQ(cfg->Emotion2Dir, appDir() + "Emotion2/");
  EXPECT_EQ(cfg->DataDir, appDir());  // a writable program folder keeps the written files
  ASSERT_EQ(engine->roomSenders().size(), 1u);
  // Create asks the engine for exactly one room sender and keeps that same object.
  EXPECT_EQ(cfg->AvSender.get(), engine->roomSenders()[0].get());

  cfg->SetUserId(1001);
  EXPECT_EQ(cfg->GetUserId(), 1001);
  cfg.reset();
  // Destroying the session hands its sender back, so the engine's list becomes empty.
  EXPECT_TRUE(engine->roomSenders().empty());  // released with the session
}

TEST_F(Session, ACameraMakesHasVideoDevice) {
  // An engine that lists one video device makes the session report a camera.
  auto withCamera = std::make_shared<av::NullAvEngine>(av::NullDevices{{"cam"}, {}});
  EXPECT_EQ(TBChatCFG::Create(withCamera, appDir())->HasVideoDevice, 1);
}

TEST_F(Session, DeployedFoldersAreFoundIgnoringCase) {
  ASSERT_TRUE(QDir(app.path()).mkpath("config"));
  ASSERT_TRUE(QDir(app.path()).mkpath("Skin"));
  auto cfg = make();
  // Folders spelled "config" and "Skin" on disk are found and stored with that spelling, while
  // absent folders keep their default names.
  EXPECT_EQ(cfg->ConfigDir, appDir() + "config/");
  EXPECT_EQ(cfg->SkinDir, appDir() + "Skin/");
}

TEST_F(Session, SwitchesTellTheSenderBothFlags) {
  auto cfg = make();
  cfg->SetVideoEnabled(0);
  // Every switch sends both current flags, video first: turning video off gives {0, 1}, then audio
  // off gives {0, 0}.
  EXPECT_EQ(sender().sendState(), (av::NullRoomAvSender::SendState{0, 1}));
  cfg->SetAudioEnabled(0);
  EXPECT_EQ(sender().sendState(), (av::NullRoomAvSender::SendState{0, 0}));
  cfg->SetVideoEnabled(1);
  EXPECT_EQ(sender().sendState(), (av::NullRoomAvSender::SendState{1, 0}));
  EXPECT_EQ(cfg->VideoEnabled, 1);
  EXPECT_EQ(cfg->AudioEnabled, 0);
}

TEST_F(Session, RoomIdAndPortComeFromTheRoomRecord) {
  auto cfg = make();
  cfg->RoomInfo.roomId = 305;
  cfg->RoomInfo.roomPort = 7100;
  EXPECT_EQ(cfg->GetRoomId(), 305);
  EXPECT_EQ(cfg->GetRoomPort(), 7100);
}

TEST_F(Session, AdministratorFlag) {
  auto cfg = make();
  // Any non-zero mngFlag counts as administrator, not only 1.
  for (const auto& [flag, admin] : {std::pair{0, false}, {1, true}, {2, true}}) {
    cfg->CurrentUser.RoomPart.mngFlag = static_cast<std::uint8_t>(flag);
    EXPECT_EQ(cfg->IsCurrentUserAdmin(), admin) << flag;
  }
}

TEST(SessionAddress, TextOfAnAddressAsTheRecordsCarryIt) {
  // The lowest byte of the integer is printed first: 0x0100007F gives 127, 0, 0, 1, and 0x0A01A8C0
  // gives 192.168.1.10.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x0100007F, "127.0.0.1"}, {0x0A01A8C0, "192.168.1.10"}, {0, "0.0.0.0"}, {0xFFFFFFFF, "255.255.255.255"}};
  for (const auto& [address, text] : cases) EXPECT_EQ(TBChatCFG::AddressToText(address), text) << text;
}

TEST_F(Session, BoxesHaveTheirCaptionsAndIcons) {
  TBChatCFG::ShowError("a");
  TBChatCFG::ShowInfo("b");
  // ShowError2 uses the same caption as ShowError.
  TBChatCFG::ShowError2("c");
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[0].caption, "错误");
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Error);
  EXPECT_EQ(boxes.boxes[1].caption, "提示");
  EXPECT_EQ(boxes.boxes[1].icon, BoxIcon::Information);
  EXPECT_EQ(boxes.boxes[2].caption, "错误");
  EXPECT_EQ(boxes.boxes[2].text, "c");
}

// ---- Favourite rooms -------------------------------------------------------

TEST_F(Session, FavoriteRoomIsAppendedInGbkAndConfirmed) {
  auto cfg = make();
  ASSERT_TRUE(cfg->AddFavoriteRoom(12, "abc"));
  EXPECT_EQ(readFile(appDir() + "favorite.txt"), QByteArray("12  abc\n"));
  ASSERT_TRUE(cfg->AddFavoriteRoom(12, "聊天室"));  // duplicates allowed
  EXPECT_EQ(readFile(appDir() + "favorite.txt"), QByteArray("12  abc\n12  ") + gbk("聊天室") + "\n");
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, "收藏");
  EXPECT_EQ(boxes.boxes[0].text, "收藏房间成功");
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Information);
}

TEST_F(Session, FavoriteKeepsTheExistingLinesByteForByte) {
  // Windows line breaks, no break after the last line, a byte that is no GBK text.
  writeFile(appDir() + "favorite.txt", QByteArray("1  a\r\n2  \xff\xfe"));
  auto cfg = make();
  // The existing CRLF style is followed, and a break is first added after the unterminated last
  // line. Invalid bytes are kept, a negative id is written as is, and CR and LF in the name each
  // become a space: "x\r\ny" gives "x  y".
  ASSERT_TRUE(cfg->AddFavoriteRoom(-3, "x\r\ny"));  // a name cannot add lines
  EXPECT_EQ(readFile(appDir() + "favorite.txt"), QByteArray("1  a\r\n2  \xff\xfe\r\n-3  x  y\r\n"));
}

TEST_F(Session, FavoriteWriteFailureReachesTheCaller) {
  ASSERT_TRUE(QDir(app.path()).mkpath("favorite.txt"));  // a folder stands where the file goes
  auto cfg = make();
  QString error;
  // On failure the reason goes to the caller through error, and no confirmation box is shown.
  EXPECT_FALSE(cfg->AddFavoriteRoom(12, "abc", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Session, FavoritesGoToTheDataFolderWhenSeparate) {
  QTemporaryDir data;
  writeFile(appDir() + "favorite.txt", "1  a\n");
  auto cfg = make(data.path());
  ASSERT_TRUE(cfg->AddFavoriteRoom(2, "b"));
  // The program folder's existing list is carried into the data folder and appended there; the
  // program copy stays unchanged.
  EXPECT_EQ(readFile(data.path() + "/favorite.txt"), QByteArray("1  a\n2  b\n"));
  EXPECT_EQ(readFile(appDir() + "favorite.txt"), QByteArray("1  a\n"));
}

// ---- Friend condition ------------------------------------------------------

TEST_F(Session, FriendConditionUsesLimdllWhenBothExist) {
  const QString limdll = appDir() + "Config/limdll.dat";
  const QString ini = appDir() + "Config/FriendCondition.ini";
  // When both files exist, the limdll file is read and written, and the ini file is left
  // unchanged.
  writeFile(limdll, "[FriendCondition]\nFriendCondition=true\n");
  writeFile(ini, "[FriendCondition]\nFriendCondition=false\n");
  auto cfg = make();
  EXPECT_EQ(cfg->ReadFriendCondition(), "true");
  ASSERT_TRUE(cfg->WriteFriendCondition("maybe"));
  EXPECT_EQ(cfg->ReadFriendCondition(), "maybe");
  EXPECT_TRUE(readFile(limdll).contains("FriendCondition=maybe"));
  EXPECT_EQ(readFile(ini), QByteArray("[FriendCondition]\nFriendCondition=false\n"));
}

TEST_F(Session, MissingFriendConditionReadsEmptyAndWritingCreatesTheIni) {
  auto cfg = make();
  EXPECT_EQ(cfg->ReadFriendCondition(), "");
  ASSERT_TRUE(cfg->WriteFriendCondition("true"));
  EXPECT_TRUE(readFile(appDir() + "Config/FriendCondition.ini").contains("FriendCondition=true"));
  // With neither file present, a write creates FriendCondition.ini and never limdll.dat.
  EXPECT_FALSE(QFile::exists(appDir() + "Config/limdll.dat"));
  EXPECT_EQ(cfg->ReadFriendCondition(), "true");
}

TEST_F(Session, FriendConditionIsFoundIgnoringCase) {
  // Folder, file, section and key names are all matched ignoring case.
  writeFile(appDir() + "config/LimDll.DAT", "[friendcondition]\nfriendcondition=true\n");
  EXPECT_EQ(make()->ReadFriendCondition(), "true");
}

TEST_F(Session, FriendConditionOfAReadOnlyInstallGoesToTheUsersCopy) {
  QTemporaryDir data;
  const QString deployed = appDir() + "Config/FriendCondition.ini";
  writeFile(deployed, "[Other]\nkeep=1\n[FriendCondition]\nFriendCondition=false\n");
  auto cfg = make(data.path());
  // With a separate data folder, the write copies the deployed ini, other sections included, into
  // the data folder and edits that copy. Later reads come from the copy.
  ASSERT_TRUE(cfg->WriteFriendCondition("true"));
  EXPECT_EQ(cfg->ReadFriendCondition(), "true");
  const QByteArray own = readFile(data.path() + "/Config/FriendCondition.ini");
  EXPECT_TRUE(own.contains("keep=1"));
  EXPECT_TRUE(own.contains("FriendCondition=true"));
  EXPECT_EQ(readFile(deployed), QByteArray("[Other]\nkeep=1\n[FriendCondition]\nFriendCondition=false\n"));
}

// ---- Message files and templates ---------------------------------------------

TEST_F(Session, MessageFilesAreReadAfreshAndEmptyWhenMissing) {
  auto cfg = make();
  EXPECT_EQ(cfg->ReadGiveAllRoomNotify(), "");
  EXPECT_EQ(cfg->ReadGiveAllRoomNotify2(), "");
  EXPECT_EQ(cfg->ReadRoomMessage(), "");
  EXPECT_EQ(cfg->ReadChatTemplate("Give_message"), "");

  // The files are decoded from GBK and read again on every call. The placeholder text is returned
  // untouched.
  writeFile(appDir() + "Config/GiveAllRoomNotify.txt", gbk("送出[[[GIFT]]]"));
  writeFile(appDir() + "Config/GiveAllRoomNotify2.txt", gbk("二"));
  // Written as roommessage.TXT, so the file name is matched ignoring case.
  writeFile(appDir() + "Config/roommessage.TXT", gbk("公告"));
  EXPECT_EQ(cfg->ReadGiveAllRoomNotify(), "送出[[[GIFT]]]");
  EXPECT_EQ(cfg->ReadGiveAllRoomNotify2(), "二");
  EXPECT_EQ(cfg->ReadRoomMessage(), "公告");
  writeFile(appDir() + "Config/GiveAllRoomNotify.txt", gbk("变了"));
  EXPECT_EQ(cfg->ReadGiveAllRoomNotify(), "变了");
}

TEST_F(Session, ChatTemplatesAreReadOnEveryUse) {
  auto cfg = make();
  const QString path = appDir() + "Config/chatFormTemplete.txt";
  // Templates live in the [message] section, and the key is matched ignoring case.
  writeFile(path, gbk("[message]\nroom_message=<b>[[[NICK]]]</b>\n"));
  EXPECT_EQ(cfg->ReadChatTemplate("room_message"), "<b>[[[NICK]]]</b>");
  EXPECT_EQ(cfg->ReadChatTemplate("ROOM_MESSAGE"), "<b>[[[NICK]]]</b>");
  EXPECT_EQ(cfg->ReadChatTemplate("missing"), "");
  writeFile(path, gbk("[message]\nroom_message=新的\n"));
  EXPECT_EQ(cfg->ReadChatTemplate("room_message"), "新的");
  // An edit of the same size is read once the file's time has moved on.
  const QDateTime before = QFileInfo(path).lastModified();
  writeFile(path, gbk("[message]\nroom_message=旧的\n"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The modification time is moved two seconds past the earlier write, so the same-size edit
    // differs in time from what the session saw.
    ASSERT_TRUE(f.setFileTime(before.addSecs(2), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(cfg->ReadChatTemplate("room_message"), "旧的");
  // A removed file reads as empty again.
  ASSERT_TRUE(QFile::remove(path));
  // A template read earlier is not kept once its file is gone.
  EXPECT_EQ(cfg->ReadChatTemplate("room_message"), "");
}

}  // namespace
}  // namespace orv::foundation
