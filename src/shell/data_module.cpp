/*
 * Implements the program-wide data module and its dialogs. The constructor loads user-type icons
 * (0 to 40), faces (0 to 99), state icons (0 to 5), the skin and the video logo from the program
 * folder, then registers itself as the instance dm() returns. ApplySkin walks a window and all its
 * descendants twice: first it pins the look of kNoSkinTag components, then it colours panels and
 * styles buttons, edits and lists, and it ends with LoadSkinImages. Files are found by
 * case-insensitive lookup, and a missing file is simply skipped.
 */
#include "shell/data_module.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "foundation/deploy_path.h"
#include "shell/skin_dialogs.h"

namespace orv::shell {
namespace {

// Set as the constructor's last step and cleared by the destructor only if it still points at that
// instance, so dm() returns the most recently constructed Tdm.
Tdm* g_instance = nullptr;

// Case-insensitive lookup of `path`; empty when no such file exists, which every loader treats as
// a missing picture.
QString Existing(const QString& path) {
  const QString found = foundation::findPathIgnoringCase(path);
  return QFileInfo::exists(found) ? found : QString();
}

// Comparing metaObjects matches plain QFrames only, not subclasses such as QLabel; any other
// widget joins through the orvPanel property.
bool IsPlainPanel(const QWidget* w) {
  return w->metaObject() == &QFrame::staticMetaObject || w->property("orvPanel").toBool();
}

// The skinned boxes of the data module.
class SkinnedDialogs final : public SkinDialogs {
 public:
  bool confirm(QWidget* parent, const QString& caption, const QString& text) override {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("SkinMessage"));
    // Questions may carry names from the network (who asks to be a friend): never markup.
    box.setTextFormat(Qt::PlainText);
    if (dm()) dm()->ApplySkin(&box);
    return box.exec() == QMessageBox::Yes;
  }
  // `value` is both the initial text and the result; on cancel it stays unchanged and false is
  // returned.
  bool input(QWidget* parent, const QString& caption, const QString& prompt, QString& value, bool password) override {
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SkinInputdlg"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dm()) dm()->ApplySkin(&dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue();
    return true;
  }
};

SkinnedDialogs& skinnedDialogs() {
  static SkinnedDialogs dialogs;
  return dialogs;
}
SkinDialogs* g_dialogs = nullptr;

}  // namespace

SkinDialogs& skinDialogs() { return g_dialogs ? *g_dialogs : skinnedDialogs(); }
// Returns the previous override so a caller can restore it; passing null brings back the skinned
// boxes.
SkinDialogs* setSkinDialogs(SkinDialogs* dialogs) {
  SkinDialogs* previous = g_dialogs;
  g_dialogs = dialogs;
  return previous;
}

Tdm* dm() { return g_instance; }

Tdm::Tdm(const QString& appDir, QObject* parent) : QObject(parent), appDir_(appDir) {
  // The loaders and the skin path append folder names directly to appDir_, so the trailing slash
  // is required.
  if (!appDir_.endsWith(QLatin1Char('/'))) appDir_ += QLatin1Char('/');
  LoadUserTypeIcons();
  LoadFaces();
  LoadStateIcons();
  skin_.LoadFromFile(appDir_ + QStringLiteral("FormSkin/skin.ini"));
  const QString logo = Existing(appDir_ + QStringLiteral("skin/Videologo.png"));
  if (!logo.isEmpty()) VideoLogo_.load(logo);
  g_instance = this;
}

Tdm::~Tdm() {
  if (g_instance == this) g_instance = nullptr;
}

QStringList Tdm::TextFontNames() {
  // The texts name the fonts of the system they were written for.
  return {QStringLiteral("宋体"),     QStringLiteral("新宋体"), QStringLiteral("黑体"),
          QStringLiteral("微软雅黑"), QStringLiteral("楷体"),   QStringLiteral("仿宋"),
          QStringLiteral("隶书"),     QStringLiteral("幼圆"),   QStringLiteral("SimSun"),
          QStringLiteral("NSimSun"),  QStringLiteral("SimHei"), QStringLiteral("Microsoft YaHei")};
}

QStringList Tdm::CjkFonts() {
  return {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")};
}

// Each text font name gets the whole CJK list as substitutes, which Qt tries in order until it
// finds an installed one.
void Tdm::InstallFontSubstitutions() {
  for (const QString& name : TextFontNames()) QFont::insertSubstitutions(name, CjkFonts());
}

void Tdm::LoadUserTypeIcons() {
  const QString dir = appDir_ + QStringLiteral("icon/");
  // 41 fixed slots, one per user type 0 to 40, so a missing file leaves its slot null instead of
  // shifting later types.
  UserTypeIcons.assign(41, QPixmap());
  UserTypeAnimations.clear();
  for (int n = 0; n <= 40; ++n) {
    const QString png = Existing(dir + QStringLiteral("u_%1.png").arg(n));
    const QPixmap picture = png.isEmpty() ? QPixmap() : QPixmap(png);
    UserTypeIcons[static_cast<std::size_t>(n)] = picture;
    // An animation is looked up only when the static icon loaded, so a gif without a usable png is
    // ignored; the list stays parallel to the icons.
    UserTypeAnimations << (picture.isNull() ? QString() : Existing(dir + QStringLiteral("u_%1.gif").arg(n)));
  }
}

void Tdm::LoadStateIcons() {
  // Missing or unreadable files are skipped and the rest are packed together: with only v_0 and
  // v_2 present, GetStateIcon(1) gives v_0 and GetStateIcon(2) gives v_2.
  for (int n = 0; n <= 5; ++n) {
    const QString png = Existing(appDir_ + QStringLiteral("icon/v_%1.png").arg(n));
    if (png.isEmpty()) continue;
    QPixmap picture(png);
    if (!picture.isNull()) StateIcons.push_back(picture);
  }
}

void Tdm::LoadFaces() {
  for (int n = 0; n <= 99; ++n) {
    const QString bmp = Existing(appDir_ + QStringLiteral("face/%1-3.bmp").arg(n));
    if (bmp.isEmpty()) continue;
    QImage image(bmp);
    if (image.isNull()) continue;
    // Scaled before the mask is taken, so pixel (1, 1) is read from the 20 x 20 picture.
    image = image.scaled(20, 20);
    QPixmap picture = QPixmap::fromImage(image);
    // The colour of pixel (1, 1) is transparent.
    picture.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(1, 1), Qt::MaskInColor)));
    FaceImages.push_back(picture);
    FaceNumbers.push_back(n);
  }
}

bool Tdm::GetUserTypeIcon(int userType, QPixmap& picture) const {
  // Out of range or no icon: false, and `picture` is left untouched.
  if (userType < 0 || userType >= static_cast<int>(UserTypeIcons.size())) return false;
  const QPixmap& icon = UserTypeIcons[static_cast<std::size_t>(userType)];
  if (icon.isNull()) return false;
  picture = icon;
  return true;
}

QString Tdm::GetUserTypeAnimation(int userType) const {
  if (userType < 0 || userType >= UserTypeAnimations.size()) return {};
  return UserTypeAnimations[userType];
}

int Tdm::UserTypeIconCount() const {
  return static_cast<int>(
      std::count_if(UserTypeIcons.begin(), UserTypeIcons.end(), [](const QPixmap& p) { return !p.isNull(); }));
}

bool Tdm::GetStateIcon(int number, QPixmap& picture) const {
  if (number <= 0 || number > StateIconCount()) return false;
  picture = StateIcons[static_cast<std::size_t>(number - 1)];
  return true;
}

QPixmap Tdm::FaceImage(int faceNumber) const {
  for (std::size_t i = 0; i < FaceNumbers.size(); ++i)
    if (FaceNumbers[i] == faceNumber) return FaceImages[i];
  return {};
}

void Tdm::ApplySkin(QWidget* window) const {
  if (!window) return;
  const auto children = window->findChildren<QWidget*>();
  QList<QWidget*> all{window};
  all += children;
  // Components that keep their own look must not inherit the window's new
  // colours and font either: pin what they have now.
  for (QWidget* w : all) {
    if (w->property("tag").toInt() != kNoSkinTag) continue;
    // Setting each role and the font to its current value marks them as set on the widget itself,
    // so the window's later palette and font no longer propagate into it.
    QPalette own = w->palette();
    for (auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
                      QPalette::ButtonText})
      own.setColor(role, own.color(role));
    w->setPalette(own);
    QFont ownFont = w->font();
    ownFont.setFamily(ownFont.family());
    // Re-applied in whichever unit the font already uses: pixel size when one is set, point size
    // otherwise.
    if (ownFont.pixelSize() > 0)
      ownFont.setPixelSize(ownFont.pixelSize());
    else
      ownFont.setPointSizeF(ownFont.pointSizeF());
    w->setFont(ownFont);
  }
  QFont font(skin_.fontName);
  font.setPixelSize(skin_.fontPixelSize);
  // The skin font goes only on the window; its untagged components inherit it.
  if (window->property("tag").toInt() != kNoSkinTag) window->setFont(font);
  for (QWidget* w : all) {
    if (w->property("tag").toInt() == kNoSkinTag) continue;
    if (IsPlainPanel(w) || w == window) {
      QPalette p = w->palette();
      p.setColor(QPalette::Window, skin_.panelColor);
      w->setPalette(p);
      w->setAutoFillBackground(true);
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      // Picture buttons keep their image stylesheet, so a second ApplySkin does not replace their
      // pictures with the plain button style.
      if (!b->property("orvPicture").toBool()) b->setStyleSheet(skin_.buttonStyle());
    } else if (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget())) {
      w->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(skin_.editStyle()));
    } else if (qobject_cast<QListWidget*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
      // The selector is the widget's own class name, as in "QListWidget { … }", so the rule does
      // not reach children of other classes.
      w->setStyleSheet(
          QStringLiteral("%1 { %2 }").arg(QString::fromLatin1(w->metaObject()->className()), skin_.listStyle()));
    }
  }
  // Pictures come last because SetButtonPictures replaces the button style set just above.
  LoadSkinImages(window);
}

bool Tdm::SetButtonPictures(QAbstractButton* button, const QString& normal, const QString& over, const QString& down) {
  const QString n = Existing(normal);
  if (n.isEmpty()) return false;
  const QPixmap picture(n);
  if (picture.isNull()) return false;
  // Escapes double quotes so a path cannot end the quoted url() in the stylesheet.
  const auto url = [](const QString& path) { return QString(path).replace(QLatin1Char('"'), QLatin1String("\\\"")); };
  QString style = QStringLiteral("QAbstractButton { border: none; border-image: url(\"%1\"); }").arg(url(n));
  const QString o = Existing(over);
  if (!o.isEmpty()) style += QStringLiteral("QAbstractButton:hover { border-image: url(\"%1\"); }").arg(url(o));
  const QString d = Existing(down);
  if (!d.isEmpty()) style += QStringLiteral("QAbstractButton:pressed { border-image: url(\"%1\"); }").arg(url(d));
  // Marks the button so that ApplySkin leaves its stylesheet alone.
  button->setProperty("orvPicture", true);
  button->setStyleSheet(style);
  // The text is cleared and the size fixed to the normal picture, so only the picture shows.
  button->setText(QString());
  button->setFixedSize(picture.size());
  return true;
}

void Tdm::LoadSkinImages(QWidget* window) const {
  if (!window) return;
  const QString dir = appDir_ + QStringLiteral("skin/");
  // Only descendants of `window` get pictures, never the window itself; tagged and unnamed
  // components are skipped.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->property("tag").toInt() == kNoSkinTag) continue;
    const QString name = w->objectName();
    if (name.isEmpty()) continue;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      SetButtonPictures(b, dir + name + QStringLiteral(".bmp"), dir + name + QStringLiteral("over.bmp"),
                        dir + name + QStringLiteral("Down.bmp"));
    } else if (auto* label = qobject_cast<QLabel*>(w); label && name.startsWith(QLatin1String("img"))) {
      // A label whose name starts with "img" tries name.bmp first, then name.png.
      QString file = Existing(dir + name + QStringLiteral(".bmp"));
      if (file.isEmpty()) file = Existing(dir + name + QStringLiteral(".png"));
      if (!file.isEmpty()) label->setPixmap(QPixmap(file));
    }
  }
}

}  // namespace orv::shell
