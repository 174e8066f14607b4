/*
 * Skins a window in two independent steps. First it applies colours from the skin folder's
 * skin.ini, but only when that file exists. Then it loads pictures for named labels from the
 * program's skin folder, whether or not skin.ini exists. Every file is looked up ignoring case,
 * and a missing picture file leaves the widget's current picture in place.
 */
#include "rotora/ui/game_skin.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QWidget>
#include <utility>

#include "foundation/deploy_path.h"
#include "foundation/ini_file.h"
#include "rotora/ui/picture_button.h"

namespace orv::rotora {
namespace {

QString Existing(const QString& path) {
  const QString found = foundation::findPathIgnoringCase(path);
  // An empty result means the file is absent, whatever case its name is written in.
  return QFileInfo::exists(found) ? found : QString();
}

QColor ColorOf(const QString& text, const QColor& fallback) {
  const QColor c(text.trimmed());
  // Any name QColor accepts, such as #ff0000 or red, is used; anything else gives the fallback.
  return c.isValid() ? c : fallback;
}

bool KeepsOwnLook(const QWidget& w) { return w.property("tag").toInt() == Tdm::kKeepOwnLook; }

}  // namespace

Tdm::Tdm(QString programFolder) : programFolder_(std::move(programFolder)) {}

SkinData Tdm::LoadSkin(const QString& skinFolder) {
  SkinData skin;
  const QString iniPath = Existing(skinFolder + QStringLiteral("skin.ini"));
  // Without skin.ini, loaded stays false and all three colours stay invalid.
  if (iniPath.isEmpty()) return skin;
  const foundation::IniFile ini(iniPath);
  const QString section = QStringLiteral("Skin");
  const QString mainPicture = Existing(skinFolder + ini.readString(section, QStringLiteral("Main"), QString()));
  if (!mainPicture.isEmpty()) skin.main.load(mainPicture);
  // The pixel is read only when (50, 50) lies inside the picture; a missing or smaller picture
  // gives white.
  skin.panelColor = skin.main.valid(50, 50) ? skin.main.pixelColor(50, 50) : QColor(Qt::white);
  skin.textColor = ColorOf(ini.readString(section, QStringLiteral("TextColor"), QString()), Qt::black);
  skin.windowColor = ColorOf(ini.readString(section, QStringLiteral("WindowColor"), QString()), Qt::white);
  skin.loaded = true;
  return skin;
}

void Tdm::SkinForm(QWidget& window, const QString& skinFolder) const {
  const SkinData skin = LoadSkin(skinFolder);
  if (skin.loaded) {
    QPalette p = window.palette();
    p.setColor(QPalette::Window, skin.windowColor);
    p.setColor(QPalette::WindowText, skin.textColor);
    window.setPalette(p);
    for (QFrame* panel : window.findChildren<QFrame*>()) {
      // Only plain QFrame widgets take the panel colour. Labels, text edits and other QFrame
      // subclasses keep their palette.
      if (KeepsOwnLook(*panel) || panel->metaObject() != &QFrame::staticMetaObject) continue;
      QPalette pp = panel->palette();
      pp.setColor(QPalette::Window, skin.panelColor);
      panel->setPalette(pp);
      panel->setAutoFillBackground(true);
    }
  }
  const QString pictures = programFolder_ + QStringLiteral("skin/");
  for (QLabel* label : window.findChildren<QLabel*>()) {
    const QString name = label->objectName();
    if (name.isEmpty() || KeepsOwnLook(*label)) continue;
    // Picture buttons are labels as well, so they are handled before the plain picture labels.
    // Each of their three states changes only if its file exists.
    if (auto* button = qobject_cast<PictureButton*>(label)) {
      if (const QString f = Existing(pictures + name + QStringLiteral(".bmp")); !f.isEmpty())
        button->SetPicture(QPixmap(f));
      if (const QString f = Existing(pictures + name + QStringLiteral("over.bmp")); !f.isEmpty())
        button->SetHoverPicture(QPixmap(f));
      if (const QString f = Existing(pictures + name + QStringLiteral("Down.bmp")); !f.isEmpty())
        button->SetDownPicture(QPixmap(f));
    } else if (label->property("picture").toBool()) {
      QString f = Existing(pictures + name + QStringLiteral(".bmp"));
      // N.bmp wins over N.png when both exist.
      if (f.isEmpty()) f = Existing(pictures + name + QStringLiteral(".png"));
      if (!f.isEmpty()) label->setPixmap(QPixmap(f));
    }
  }
}

}  // namespace orv::rotora
