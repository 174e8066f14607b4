/*
 * Holds one chat session's state and works out its folders once, when it is built. The constructor
 * resolves each deployment subfolder by its on-disk spelling and picks a data folder. It also asks
 * the engine for a camera list and for the room sender. Configuration files are read from a user
 * copy under DataDir when one exists, else from ConfigDir. Writes go to a copy that is first
 * cloned from the deployed file. Chat templates go through a process-wide cache that is keyed by
 * path and checked against the file's size and time. Message boxes all go through messageBoxes(),
 * so tests can replace them.
 */
#include "foundation/session_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <map>
#include <mutex>

#include "av/null_av_engine.h"
#include "foundation/deploy_path.h"
#include "foundation/ini_file.h"
#include "foundation/message_boxes.h"
#include "wire/gbk.h"

namespace orv::foundation {
namespace {

// The friend condition file uses the same name for its section and its key.
const QString kFriendSection = QStringLiteral("FriendCondition");

// Folders are compared as strings (DataDir against AppDir), so every folder is kept with exactly
// one trailing slash.
QString withSlash(QString dir) {
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

QString fromGbk(const QByteArray& gbk) {
  return QString::fromStdString(
      wire::gbkToUtf8(std::string_view(gbk.constData(), static_cast<std::size_t>(gbk.size()))));
}

QByteArray toGbk(const QString& text) { return QByteArray::fromStdString(wire::utf8ToGbk(text.toStdString())); }

// Whole content of a GBK text file; empty when it is missing or unreadable.
QString readWholeFile(const QString& path) {
  QFile file(findPathIgnoringCase(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return fromGbk(file.readAll());
}

// Uses the program's folder only when it is an existing, writable directory; otherwise the
// per-user application data folder.
QString defaultDataDir(const QString& appDir) {
  const QFileInfo app(appDir);
  if (app.isDir() && app.isWritable()) return appDir;
  return withSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

}  // namespace

// A null engine is replaced here, so Engine is never null once the constructor has run.
TBChatCFG::TBChatCFG(std::shared_ptr<av::AvEngine> engine, const QString& appDir, const QString& dataDir)
    : Engine(engine ? std::move(engine) : std::make_shared<av::NullAvEngine>()) {
  AudioEnabled = 1;
  VideoEnabled = 1;
  // HasVideoDevice keeps its default of false when the engine returns no camera list.
  if (auto cameras = Engine->GetVideoDrvList()) HasVideoDevice = cameras->Count() > 0;
  NoRoomWindow = 1;
  DiceDelay = 10;
  Everyone = TBChatUser(0, "大家");
  CurrentUser = TBChatUser();

  // AppDir must be set first, because every subfolder below is built from it.
  AppDir = withSlash(appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir);
  // Deployment folders keep the spelling they have on disk ("config" for "Config").
  PicDir = findPathIgnoringCase(AppDir + QStringLiteral("pic/"));
  EmotionDir = findPathIgnoringCase(AppDir + QStringLiteral("Emotion/"));
  Emotion2Dir = findPathIgnoringCase(AppDir + QStringLiteral("Emotion2/"));
  SkinDir = findPathIgnoringCase(AppDir + QStringLiteral("skin/"));
  ConfigDir = findPathIgnoringCase(AppDir + QStringLiteral("Config/"));
  // Because defaultDataDir can hand AppDir back unchanged, DataDir == AppDir exactly when the
  // program writes into its own folder.
  DataDir = dataDir.isEmpty() ? defaultDataDir(AppDir) : withSlash(dataDir);

  // Created last, once Engine is known to be set.
  AvSender = Engine->CreateOrvAvSender();
}

std::unique_ptr<TBChatCFG> TBChatCFG::Create(std::shared_ptr<av::AvEngine> engine, const QString& appDir,
                                             const QString& dataDir) {
  return std::make_unique<TBChatCFG>(std::move(engine), appDir, dataDir);
}

// The sender goes with its last reference; the engine outlives it here.
TBChatCFG::~TBChatCFG() { AvSender.reset(); }

// Stores the values before the signal goes out, so a window reading CurrentUser in its slot
// already sees them.
void TBChatCFG::ReportBalances(std::int32_t gold, std::uint32_t score) {
  CurrentUser.Info.gold = gold;
  CurrentUser.Info.score = score;
  emit balances_->changed(gold, score);
}

QString TBChatCFG::AddressToText(std::uint32_t address) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(address & 0xFF)
      .arg((address >> 8) & 0xFF)
      .arg((address >> 16) & 0xFF)
      .arg((address >> 24) & 0xFF);
}

// The sender always gets both flags together, so changing one resends the other as well.
void TBChatCFG::SetAudioEnabled(bool value) {
  AudioEnabled = value;
  if (AvSender) AvSender->SetSendState(VideoEnabled, AudioEnabled);
}

void TBChatCFG::SetVideoEnabled(bool value) {
  VideoEnabled = value;
  if (AvSender) AvSender->SetSendState(VideoEnabled, AudioEnabled);
}

// The source is the user's copy when it exists, else the deployed file. The result is always
// written to the DataDir copy, so the deployed file is never changed.
bool TBChatCFG::AddFavoriteRoom(std::int32_t roomId, const QString& roomName, QString* error) {
  const QString target = findPathIgnoringCase(DataDir + QStringLiteral("favorite.txt"));
  QString source = target;
  if (!QFileInfo::exists(source)) source = findPathIgnoringCase(AppDir + QStringLiteral("favorite.txt"));

  // The lines so far, byte for byte, so that nothing already there changes.
  QByteArray content;
  // Keeps the file's own line-break style: CRLF when the existing content already uses it.
  QByteArray lineBreak = "\n";
  if (QFileInfo(source).isFile()) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
      if (error) *error = in.errorString();
      return false;
    }
    content = in.readAll();
    if (content.contains("\r\n")) lineBreak = "\r\n";
    // Ends an unterminated last line first, so the new entry does not run into it.
    if (!content.isEmpty() && !content.endsWith('\n')) content += lineBreak;
  }
  // A room name comes from the server: it must not add lines of its own.
  QString name = roomName;
  name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  // Room 12 named "Lobby" adds the GBK line "12  Lobby", two spaces between id and name.
  content += toGbk(QStringLiteral("%1  %2").arg(roomId).arg(name)) + lineBreak;

  QDir().mkpath(QFileInfo(target).absolutePath());
  QSaveFile out(target);
  // QSaveFile only replaces the target on commit, so a failed write leaves the old file in place.
  if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
    if (error) *error = QStringLiteral("%1: %2").arg(target, out.errorString());
    return false;
  }
  // The confirmation appears only after a successful commit.
  messageBoxes().show(QStringLiteral("收藏"), QStringLiteral("收藏房间成功"), BoxIcon::Information);
  return true;
}

QString TBChatCFG::ConfigFileToRead(const QString& name) const {
  // When the program writes into its own folder there is no separate user copy to look for.
  if (DataDir != AppDir) {
    const QString own = findPathIgnoringCase(DataDir + QStringLiteral("Config/") + name);
    if (QFileInfo::exists(own)) return own;
  }
  return findPathIgnoringCase(ConfigDir + name);
}

QString TBChatCFG::ConfigFileToWrite(const QString& name) const {
  const QString deployed = findPathIgnoringCase(ConfigDir + name);
  // When DataDir is AppDir the deployed file itself is written.
  if (DataDir == AppDir) return deployed;
  const QString own = findPathIgnoringCase(DataDir + QStringLiteral("Config/") + name);
  // The copy is made only once; after that the user's file is kept and later deployed changes do
  // not reach it.
  if (!QFileInfo::exists(own) && QFileInfo::exists(deployed)) {
    // Start the user's copy from the deployed file so that its other keys stay.
    QDir().mkpath(QFileInfo(own).absolutePath());
    // An empty path makes WriteFriendCondition return false without writing.
    if (!QFile::copy(deployed, own)) return {};
    // The deployed file may be read-only, so the copy is given owner read and write.
    QFile(own).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  return own;
}

QString TBChatCFG::FriendConditionName() const {
  const QString limit = QStringLiteral("limdll.dat");
  // "limdll.dat" wins whenever it exists, either as the user's copy or as the deployed file.
  return QFileInfo::exists(ConfigFileToRead(limit)) ? limit : QStringLiteral("FriendCondition.ini");
}

QString TBChatCFG::ReadFriendCondition() const {
  return IniFile(ConfigFileToRead(FriendConditionName())).readString(kFriendSection, kFriendSection);
}

bool TBChatCFG::WriteFriendCondition(const QString& value) {
  const QString path = ConfigFileToWrite(FriendConditionName());
  if (path.isEmpty()) return false;
  IniFile ini(path);
  return ini.writeString(kFriendSection, kFriendSection, value);
}

// These message files are read only from ConfigDir and never from the user's copy.
QString TBChatCFG::ReadGiveAllRoomNotify() const {
  return readWholeFile(ConfigDir + QStringLiteral("GiveAllRoomNotify.txt"));
}

QString TBChatCFG::ReadGiveAllRoomNotify2() const {
  return readWholeFile(ConfigDir + QStringLiteral("GiveAllRoomNotify2.txt"));
}

QString TBChatCFG::ReadRoomMessage() const { return readWholeFile(ConfigDir + QStringLiteral("RoomMessage.txt")); }

namespace {

// The template file is consulted for every line a view shows. A parsed copy
// serves while the file keeps its modification time and size; an edited file
// is read again on the next call.
class TemplateFileCache {
 public:
  QString Read(const QString& path, const QString& key) {
    const QFileInfo info(path);
    // A missing file is recorded as size -1 and time 0, so a file that appears later no longer
    // matches and gets parsed.
    const qint64 size = info.exists() ? info.size() : -1;
    const qint64 modified = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
    // The file is examined before taking the lock, so the lock covers only the map lookup and the
    // parse.
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end() || it->second.size != size || it->second.modified != modified) {
      // Past 16 paths the whole map is dropped and filled again from the current call.
      if (files_.size() > 16) files_.clear();  // a handful of program folders at most
      // A stale entry is replaced in place by a freshly parsed file.
      it = files_.insert_or_assign(path, Entry{size, modified, std::make_shared<IniFile>(path)}).first;
    }
    return it->second.file->readString(QStringLiteral("message"), key);
  }

 private:
  struct Entry {
    qint64 size;
    qint64 modified;
    std::shared_ptr<const IniFile> file;
  };
  std::mutex mutex_;
  std::map<QString, Entry> files_;
};

}  // namespace

QString TBChatCFG::ReadChatTemplate(const QString& key) const {
  // One cache for the whole process, shared by every instance; its initialisation is thread-safe.
  static TemplateFileCache cache;
  return cache.Read(findPathIgnoringCase(ConfigDir + QStringLiteral("chatFormTemplete.txt")), key);
}

void TBChatCFG::ShowError(const QString& text) { ShowErrorBox(text); }

void TBChatCFG::ShowInfo(const QString& text) { ShowInfoBox(text); }

// Same caption and icon as ShowError, but it calls the replaceable boxes directly instead of going
// through ShowErrorBox.
void TBChatCFG::ShowError2(const QString& text) { messageBoxes().show(QStringLiteral("错误"), text, BoxIcon::Error); }

}  // namespace orv::foundation
