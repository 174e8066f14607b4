// orv_deploy_gen <folder>: draws the client's deployment data into <folder>
// (the program folder): skin, tab and button pictures, the login background,
// user-type icons u_0 … u_40 (three of them animated), state icons v_0 … v_5,
// faces 0 … 99 in both sizes, the tray icon, the loudspeaker sound, the skin description and the
// registration agreement, the room's dice, gift pictures and big emotions. Everything is the project's own drawing.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>

#include <cstdio>
#include <string>
#include <vector>

#include "gif_writer.h"  // tools/art
#include "pictures.h"
#include "room_pictures.h"
#include "sounds.h"
#include "wire/gbk.h"

namespace {

using namespace orv::deploygen;

// Reports a failed save on stderr and returns false, so callers can fold it into their overall
// result with &=.
bool Save(const QImage& image, const QString& path, const char* format) {
  if (image.save(path, format)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

// QSaveFile writes to a temporary and replaces the target only on commit, so a failed or short
// write leaves any earlier file as it was.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// Text files of the configuration folder are GBK with Windows line ends.
bool WriteGbkText(const QString& path, const QString& text) {
  // The CRLF conversion runs on the Unicode text before GBK encoding, so only real newlines are
  // expanded.
  QString crlf = text;
  crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  const std::string gbk = orv::wire::utf8ToGbk(crlf.toStdString());
  return WriteBytes(path, QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size())));
}

// The registration agreement's text, written as GBK with CRLF line ends to Config by WriteGbkText.
const QString kAgreement = QStringLiteral(
    "Orvella 用户注册协议\n"
    "\n"
    "一、注册帐号即表示您同意遵守本协议。\n"
    "二、请妥善保管您的帐号和密码，因密码泄露造成的损失由您自行承担。\n"
    "三、不得在聊天室内发布违法、淫秽、诽谤或侵犯他人权益的内容。\n"
    "四、金币和积分只能在本服务内使用，不能兑换为现金。\n"
    "五、管理员有权对违反规定的帐号进行警告、踢出或封号处理。\n"
    "六、本协议的解释权归本服务的运营者所有。\n");

// Already has CRLF line ends. main still passes it through utf8ToGbk because the FontName value is
// not ASCII.
const char kSkinIni[] =
    "; Orvella skin: panel colour from the background picture's pixel (50, 50),\r\n"
    "; colours of the skinned controls.\r\n"
    "[Skin]\r\n"
    "Name=Orvella Blue\r\n"
    "Background=background.bmp\r\n"
    "ButtonColor=#5aa5e6\r\n"
    "ButtonPressedColor=#2f74bd\r\n"
    "ButtonTextColor=#ffffff\r\n"
    "ButtonBorderColor=#2a6bb0\r\n"
    "EditBorderColor=#7fa8d4\r\n"
    "ListBackground=#ffffff\r\n"
    "TextColor=#1d2b3a\r\n"
    "FontName=宋体\r\n"
    "FontSize=12\r\n";

}  // namespace

int main(int argc, char** argv) {
  // The application object is created before anything else because QPainter's text drawing needs a
  // GUI application for fonts.
  QGuiApplication app(argc, argv);
  // Exit code 2 marks wrong usage, 1 marks a file that could not be written, and 0 marks success.
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv_deploy_gen <program folder>\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  // The result of mkpath is not checked; a folder that cannot be made shows up later as failed
  // saves inside it.
  for (const char* sub : {"icon", "face", "skin", "FormSkin", "Config", "sound"}) root.mkpath(QString::fromLatin1(sub));
  // Each write folds its result in with &= instead of returning early, so every file is attempted
  // even after a failure.
  bool ok = true;

  for (int n = 0; n <= 40; ++n)
    ok &= Save(UserTypeIcon(n), root.filePath(QStringLiteral("icon/u_%1.png").arg(n)), "PNG");
  // The site's highest ranks glitter.
  for (int n : {35, 38, 40}) {
    std::vector<orv::art::GifFrame> frames;
    // Phases 0 1 2 3 2 1 make the glow rise and fall, so the looping animation has no jump between
    // its last and first frame.
    for (int phase : {0, 1, 2, 3, 2, 1}) frames.push_back({UserTypeIcon(n, phase), 12});
    const QString gif = root.filePath(QStringLiteral("icon/u_%1.gif").arg(n));
    if (!orv::art::WriteGif(gif, frames)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(gif));
      ok = false;
    }
  }
  for (int n = 0; n <= 5; ++n) ok &= Save(StateIcon(n), root.filePath(QStringLiteral("icon/v_%1.png").arg(n)), "PNG");
  for (int n = 0; n <= 99; ++n) {
    // Each face is drawn at 40 pixels for "-2.bmp" and at 20 for "-3.bmp". It is converted to
    // RGB32 before saving as BMP, because BMP carries no alpha here.
    ok &= Save(Face(n, 40).convertToFormat(QImage::Format_RGB32), root.filePath(QStringLiteral("face/%1-2.bmp").arg(n)),
               "BMP");
    ok &= Save(Face(n, 20).convertToFormat(QImage::Format_RGB32), root.filePath(QStringLiteral("face/%1-3.bmp").arg(n)),
               "BMP");
  }
  ok &= Save(TabPicture(true), root.filePath(QStringLiteral("skin/tab_active.bmp")), "BMP");
  ok &= Save(TabPicture(false), root.filePath(QStringLiteral("skin/tab_notactive.bmp")), "BMP");
  ok &= Save(LoginBackground(), root.filePath(QStringLiteral("skin/img_Login.bmp")), "BMP");
  ok &= Save(VideoLogo(), root.filePath(QStringLiteral("skin/Videologo.png")), "PNG");
  ok &= Save(FavoriteRoomPicture(), root.filePath(QStringLiteral("skin/img_Rooms.bmp")), "BMP");
  ok &= Save(VolumeBarPicture(false), root.filePath(QStringLiteral("skin/img_volume_bg.BMP")), "BMP");
  ok &= Save(VolumeBarPicture(true), root.filePath(QStringLiteral("skin/img_volume.BMP")), "BMP");
  const struct {
    const char* name;
    QString caption;
  } buttons[] = {{"btnHallTop", QStringLiteral("大厅")},
                 {"btnAgent", QStringLiteral("代理")},
                 {"btnExit", QStringLiteral("退出")}};
  // Each caption gets three pictures: normal (state 0, ".bmp"), hover (state 1, "over.bmp") and
  // pressed (state 2, "Down.bmp").
  for (const auto& b : buttons) {
    const QString base = root.filePath(QStringLiteral("skin/") + QString::fromLatin1(b.name));
    ok &= Save(TopBarButton(b.caption, 0), base + QStringLiteral(".bmp"), "BMP");
    ok &= Save(TopBarButton(b.caption, 1), base + QStringLiteral("over.bmp"), "BMP");
    ok &= Save(TopBarButton(b.caption, 2), base + QStringLiteral("Down.bmp"), "BMP");
  }
  ok &= Save(SkinBackground(), root.filePath(QStringLiteral("FormSkin/background.bmp")), "BMP");
  const std::string skinIni = orv::wire::utf8ToGbk(kSkinIni);
  ok &= WriteBytes(root.filePath(QStringLiteral("FormSkin/skin.ini")),
                   QByteArray(skinIni.data(), static_cast<qsizetype>(skinIni.size())));
  ok &= Save(TrayIcon(), root.filePath(QStringLiteral("tray.ico")), "ICO");
  ok &= WriteGbkText(root.filePath(QStringLiteral("Config/注册协议.txt")), kAgreement);
  // The sound writers return plain bool and print nothing, so the message is printed here.
  if (!WriteLoudspeakerChime(root.filePath(QStringLiteral("sound/IMglobal.wav")))) {
    std::fprintf(stderr, "cannot write sound/IMglobal.wav\n");
    ok = false;
  }
  // The room's dice, gift pictures and members' big emotions.
  ok &= WriteRoomPictures(root);
  if (!WriteImSounds(root.filePath(QStringLiteral("sound")))) {
    std::fprintf(stderr, "cannot write the IM sounds in sound/\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
