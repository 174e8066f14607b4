// The game's data module: a skin folder colours plain panels from its main
// picture, and named picture widgets take their pictures from "skin/".
#include "rotora/ui/game_skin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "rotora/ui/picture_button.h"
#include "support/test_app.h"

namespace orv::rotora {
namespace {

QImage Filled(const QSize& size, const QColor& c) {
  QImage i(size, QImage::Format_RGB32);
  i.fill(c);
  return i;
}

// Builds a program folder with a skin folder (a main picture plus Skin.ini) and a skin/ folder of
// pictures, then skins one window holding a widget of each kind and checks which of them changed.
TEST(RotoraDmTest, SkinsPanelsAndLoadsNamedPictures) {
  orv::testing::EnsureApp();
  QTemporaryDir program;
  const QString root = program.path() + QLatin1Char('/');
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("GameSkin/Wheel/FormSkin")));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("skin")));
  // The main picture is black except at (50, 50), so a panel that ends up with (10, 20, 30) shows
  // its colour was read from that single pixel.
  QImage main = Filled(QSize(100, 100), Qt::black);
  main.setPixelColor(50, 50, QColor(10, 20, 30));
  ASSERT_TRUE(main.save(root + QStringLiteral("GameSkin/Wheel/FormSkin/main.png")));
  QFile ini(root + QStringLiteral("GameSkin/Wheel/FormSkin/Skin.ini"));  // found ignoring case
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // Written with CRLF line ends; Main names the picture file inside the skin folder, and TextColor
  // is expected back as the window's text colour.
  ini.write("[Skin]\r\nMain=main.png\r\nTextColor=#ff0000\r\n");
  ini.close();
  // ImgGo has a normal and an "over" picture, both bmp; img_Logo exists only as png, which
  // exercises the fallback from N.bmp to N.png.
  ASSERT_TRUE(Filled(QSize(20, 10), Qt::green).save(root + QStringLiteral("skin/ImgGo.bmp")));
  ASSERT_TRUE(Filled(QSize(20, 10), Qt::yellow).save(root + QStringLiteral("skin/ImgGoover.bmp")));
  ASSERT_TRUE(Filled(QSize(30, 10), Qt::blue).save(root + QStringLiteral("skin/img_Logo.png")));

  QWidget window;
  auto* panel = new QFrame(&window);
  auto* kept = new QFrame(&window);
  // Tagged to keep its own look, so its window colour must not become the skin's colour.
  kept->setProperty("tag", Tdm::kKeepOwnLook);
  auto* go = new PictureButton(&window);
  go->setObjectName(QStringLiteral("ImgGo"));
  auto* logo = new QLabel(&window);
  logo->setObjectName(QStringLiteral("img_Logo"));
  // The "picture" property is what makes a plain QLabel a picture widget; L_Text below has no such
  // property and must stay without a pixmap.
  logo->setProperty("picture", true);
  auto* text = new QLabel(QStringLiteral("text"), &window);
  text->setObjectName(QStringLiteral("L_Text"));

  Tdm(root).SkinForm(window, root + QStringLiteral("GameSkin/Wheel/FormSkin/"));
  EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(10, 20, 30));
  EXPECT_NE(kept->palette().color(QPalette::Window), QColor(10, 20, 30)) << "tag 99 keeps its look";
  EXPECT_EQ(window.palette().color(QPalette::WindowText), QColor(255, 0, 0));
  ASSERT_FALSE(go->pixmap().isNull());
  EXPECT_EQ(go->pixmap().toImage().pixelColor(5, 5), QColor(Qt::green));
  EXPECT_EQ(logo->pixmap().size(), QSize(30, 10)) << "a picture takes N.png when there is no N.bmp";
  EXPECT_TRUE(text->pixmap().isNull()) << "only picture widgets load pictures";
}

// LoadSkin on a folder that does not exist reports nothing loaded, and SkinForm given that folder
// leaves a panel's window colour as it was.
TEST(RotoraDmTest, AMissingSkinChangesNothing) {
  orv::testing::EnsureApp();
  QTemporaryDir program;
  const SkinData skin = Tdm::LoadSkin(program.path() + QStringLiteral("/nothing/"));
  EXPECT_FALSE(skin.loaded);
  QWidget window;
  auto* panel = new QFrame(&window);
  const QColor before = panel->palette().color(QPalette::Window);
  Tdm(program.path() + QLatin1Char('/')).SkinForm(window, program.path() + QStringLiteral("/nothing/"));
  EXPECT_EQ(panel->palette().color(QPalette::Window), before);
}

}  // namespace
}  // namespace orv::rotora
