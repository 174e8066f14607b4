// The deployment data drawn at build time: every picture the client looks
// for is there and readable, the animated icons animate, the texts are GBK.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "shell/data_module.h"
#include "shell_test_env.h"
#include "wire/gbk.h"

namespace orv::shell {
namespace {

// The trailing slash lets file names be appended directly.
const QString kDeploy = QStringLiteral(ORV_DEPLOY_DIR "/");

TEST(DeploymentData, EveryPictureIsThereAndReadable) {
  testing::EnsureApp();
  QStringList files = {"skin/tab_active.bmp",
                       "skin/tab_notactive.bmp",
                       "skin/img_Login.bmp",
                       "skin/Videologo.png",
                       "skin/img_Rooms.bmp",
                       "FormSkin/background.bmp",
                       "tray.ico"};
  // User-type icons 0 to 40, state icons 0 to 5 and faces 0 to 99, each face in a -2 and a -3
  // file.
  for (int n = 0; n <= 40; ++n) files << QStringLiteral("icon/u_%1.png").arg(n);
  for (int n = 0; n <= 5; ++n) files << QStringLiteral("icon/v_%1.png").arg(n);
  for (int n = 0; n <= 99; ++n)
    files << QStringLiteral("face/%1-2.bmp").arg(n) << QStringLiteral("face/%1-3.bmp").arg(n);
  for (const QString& f : files) EXPECT_FALSE(QImage(kDeploy + f).isNull()) << f.toStdString();
  // Face 7 is checked for sizes: the -2 file is 40×40 and the -3 file 20×20.
  EXPECT_EQ(QImage(kDeploy + QStringLiteral("face/7-2.bmp")).size(), QSize(40, 40));
  EXPECT_EQ(QImage(kDeploy + QStringLiteral("face/7-3.bmp")).size(), QSize(20, 20));

  Tdm data(kDeploy);
  // The module's counts match the files above: 41, 6 and 100.
  EXPECT_EQ(data.UserTypeIconCount(), 41);
  EXPECT_EQ(data.StateIconCount(), 6);
  EXPECT_EQ(data.FaceImageCount(), 100);
  EXPECT_FALSE(data.VideoLogo().isNull());
  EXPECT_TRUE(data.Skin().loaded);
}

TEST(DeploymentData, TheHighestRanksAreAnimated) {
  testing::EnsureApp();
  Tdm data(kDeploy);
  int animated = 0;
  for (int n = 0; n < data.UserTypeIconCount(); ++n) {
    const QString gif = data.GetUserTypeAnimation(n);
    // An empty path means that rank has no animation.
    if (gif.isEmpty()) continue;
    ++animated;
    QImageReader reader(gif);
    EXPECT_TRUE(reader.supportsAnimation()) << gif.toStdString();
    EXPECT_GT(reader.imageCount(), 1) << gif.toStdString();
    // Frames are read until a null one; the count must equal the reader's reported image count,
    // each frame 16×16.
    int frames = 0;
    while (reader.canRead()) {
      const QImage frame = reader.read();
      if (frame.isNull()) break;
      EXPECT_EQ(frame.size(), QSize(16, 16));
      ++frames;
    }
    EXPECT_EQ(frames, reader.imageCount()) << gif.toStdString() << ": " << reader.errorString().toStdString();
  }
  // Exactly three ranks have an animation.
  EXPECT_EQ(animated, 3);
}

TEST(DeploymentData, TheRegistrationAgreementIsGbkText) {
  QFile agreement(kDeploy + QStringLiteral("Config/注册协议.txt"));
  ASSERT_TRUE(agreement.open(QIODevice::ReadOnly));
  const QByteArray bytes = agreement.readAll();
  const QString text = QString::fromStdString(
      wire::gbkToUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  EXPECT_TRUE(text.contains(QStringLiteral("用户注册协议")));
  // The test takes a U+FFFD replacement character as a sign of bytes that did not decode.
  EXPECT_FALSE(text.contains(QChar(0xFFFD)));
}

// The loudspeaker's chime is a short PCM WAV; its notice and the stored
// auto replies are GBK texts with the placeholders the room fills in.
TEST(DeploymentData, TheLoudspeakerSoundNoticeAndAutoReplies) {
  QFile wav(kDeploy + QStringLiteral("sound/IMglobal.wav"));
  ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
  const QByteArray w = wav.readAll();
  // A canonical PCM WAV header is 44 bytes, with "WAVEfmt " at offset 8 and the data chunk id at
  // offset 36.
  ASSERT_GT(w.size(), 44);
  EXPECT_TRUE(w.startsWith("RIFF"));
  EXPECT_EQ(w.mid(8, 8), QByteArray("WAVEfmt "));
  EXPECT_EQ(w.mid(36, 4), QByteArray("data"));
  EXPECT_LT(w.size(), 64 * 1024) << "a short chime";
  // The IM sounds beside it: short PCM WAV files too.
  for (const char* name : {"Login.wav", "Msg.wav", "Videocall.wav"}) {
    QFile im(kDeploy + QStringLiteral("sound/") + QString::fromLatin1(name));
    ASSERT_TRUE(im.open(QIODevice::ReadOnly)) << name;
    const QByteArray b = im.readAll();
    EXPECT_TRUE(b.startsWith("RIFF")) << name;
    EXPECT_EQ(b.mid(36, 4), QByteArray("data")) << name;
    EXPECT_LT(b.size(), 64 * 1024) << name;
  }
  // Gives an empty string when the file cannot be opened, so the checks that follow fail.
  const auto gbkText = [](const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QByteArray bytes = f.readAll();
    return QString::fromStdString(
        wire::gbkToUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  };
  const QString notice = gbkText(kDeploy + QStringLiteral("Config/RoomMessage.txt"));
  for (const char* placeholder : {"[[[NICKNAME]]]", "[[[USERID]]]", "[[[ROOMID]]]", "[[[TIME]]]", "[[[CONTENT]]]"})
    EXPECT_TRUE(notice.contains(QLatin1String(placeholder))) << placeholder;
  const QString replies = gbkText(kDeploy + QStringLiteral("Config/AutoReply.txt"));
  // At least two non-empty lines, one per reply.
  EXPECT_GE(replies.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
  EXPECT_FALSE(replies.contains(QChar(0xFFFD)));
}

// The room's pictures: the dice faces and the tumbling die, a glyph and an
// animated picture for every gift position, the members' big emotions
// without gaps; the runway notices and the flowers' cheers are GBK texts.
TEST(DeploymentData, TheRoomsDiceGiftsBigEmotionsAndNotices) {
  testing::EnsureApp();
  // Dice faces 1 to 6 are 40×40, and roll.gif has more than one frame.
  for (int face = 1; face <= 6; ++face)
    EXPECT_EQ(QImage(kDeploy + QStringLiteral("pic/dice/%1.png").arg(face)).size(), QSize(40, 40)) << face;
  QImageReader roll(kDeploy + QStringLiteral("pic/dice/roll.gif"));
  EXPECT_GT(roll.imageCount(), 1);
  // Gift positions 101 to 150 each need a 30×30 glyph and a readable gif.
  for (int n = 101; n <= 150; ++n) {
    EXPECT_EQ(QImage(kDeploy + QStringLiteral("pic/%1.bmp").arg(n)).size(), QSize(30, 30)) << n;
    EXPECT_FALSE(QImage(kDeploy + QStringLiteral("gift/%1.gif").arg(n)).isNull()) << n;
  }
  int bigEmotions = 0;
  while (QFileInfo::exists(kDeploy + QStringLiteral("Emotion2/%1.gif").arg(bigEmotions))) ++bigEmotions;
  EXPECT_GE(bigEmotions, 20);
  EXPECT_GT(QImageReader(kDeploy + QStringLiteral("Emotion2/0.gif")).imageCount(), 1);
  for (const char* name : {"GiveAllRoomNotify.txt", "GiveAllRoomNotify2.txt", "AcclamationMesssage.txt"}) {
    QFile f(kDeploy + QStringLiteral("Config/") + QLatin1String(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const QByteArray bytes = f.readAll();
    const QString text = QString::fromStdString(
        wire::gbkToUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    EXPECT_FALSE(text.contains(QChar(0xFFFD))) << name;
    // Only the GiveAll notices must carry the placeholders; the cheers file is only checked for
    // decoding.
    if (!QLatin1String(name).startsWith(QLatin1String("GiveAll"))) continue;
    for (const char* placeholder : {"[[[SNICKNAME]]]", "[[[DNICKNAME]]]", "[[[GIFTNAME]]]", "[[[GIFTID]]]"}) {
      EXPECT_TRUE(text.contains(QLatin1String(placeholder))) << name << placeholder;
    }
  }
}

}  // namespace
}  // namespace orv::shell
