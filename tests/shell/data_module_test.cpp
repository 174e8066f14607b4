// The data module: icon lists without gaps, the 1-based state icons, the
// panel colour of the skin and the components that keep their own look.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "shell/data_module.h"
#include "shell_test_env.h"

namespace orv::shell {
namespace {

// Writes a solid-colour square, creating parent folders first; a failed save stops only this
// helper, since gtest's ASSERT returns from the function it is in.
void Picture(const QString& path, QColor colour, int side = 16) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path));
}

TEST(Tdm, IconListsKeepOnlyTheFilesThatExistByTheirNumber) {
  testing::ClientFolder folder;
  const QString icons = folder.Path() + QStringLiteral("icon/");
  // Only user-type icons 0 and 2 exist, plus state file v_0 and one face, 5-3.bmp.
  Picture(icons + QStringLiteral("u_0.png"), Qt::red);
  Picture(icons + QStringLiteral("u_2.png"), Qt::green);
  Picture(icons + QStringLiteral("v_0.png"), Qt::blue);
  Picture(folder.Path() + QStringLiteral("face/5-3.bmp"), Qt::yellow, 20);
  Tdm data(folder.Path());
  // The count is the number of files found, 2, not the highest number plus one.
  EXPECT_EQ(data.UserTypeIconCount(), 2);
  QPixmap p;
  // Icons are found by user type: the missing u_1 shifts nobody's icon.
  EXPECT_FALSE(data.GetUserTypeIcon(1, p));
  EXPECT_TRUE(data.GetUserTypeIcon(2, p));
  EXPECT_EQ(p.toImage().pixelColor(5, 5), QColor(Qt::green));
  EXPECT_TRUE(data.GetUserTypeIcon(0, p));
  EXPECT_EQ(p.toImage().pixelColor(5, 5), QColor(Qt::red));
  // Numbers with no file, and those out of range, give false.
  for (int type : {-1, 3, 40, 41}) EXPECT_FALSE(data.GetUserTypeIcon(type, p)) << type;
  // State icons are 1-based: v_0.png answers to state 1, so states 0 and 2 find nothing.
  EXPECT_FALSE(data.GetStateIcon(0, p));
  EXPECT_TRUE(data.GetStateIcon(1, p));
  EXPECT_FALSE(data.GetStateIcon(2, p));
  EXPECT_EQ(data.FaceImageCount(), 1);
  EXPECT_FALSE(data.FaceImage(5).isNull());
  // Only face 5 has a file; face 4 gives a null image, as does the missing video logo.
  EXPECT_TRUE(data.FaceImage(4).isNull());
  EXPECT_TRUE(data.VideoLogo().isNull());
  // Building a Tdm makes it the one dm() returns.
  EXPECT_EQ(dm(), &data);
}

TEST(Tdm, TheSkinColoursPanelsButNotThoseTagged99) {
  testing::ClientFolder folder;
  QImage background(100, 100, QImage::Format_RGB32);
  background.fill(QColor(10, 20, 30));
  // The panel colour expected below is this centre pixel at (50, 50), not the fill colour of the
  // rest of the picture.
  background.setPixelColor(50, 50, QColor(200, 100, 50));
  QDir(folder.Path()).mkpath(QStringLiteral("FormSkin"));
  ASSERT_TRUE(background.save(folder.Path() + QStringLiteral("FormSkin/back.bmp")));
  QFile ini(folder.Path() + QStringLiteral("FormSkin/skin.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Skin]\nBackground=back.bmp\n");
  ini.close();
  Picture(folder.Path() + QStringLiteral("skin/btnPicture.bmp"), Qt::magenta);
  Picture(folder.Path() + QStringLiteral("skin/imgLogo.png"), Qt::cyan);

  Tdm data(folder.Path());
  EXPECT_EQ(data.Skin().panelColor, QColor(200, 100, 50));
  QWidget window;
  auto* panel = new QFrame(&window);
  auto* own = new QFrame(&window);
  // A widget tagged kNoSkinTag keeps its own palette through ApplySkin.
  own->setProperty("tag", Tdm::kNoSkinTag);
  const QColor ownColour = own->palette().color(QPalette::Window);
  auto* picture = new QPushButton(QStringLiteral("x"), &window);
  picture->setObjectName(QStringLiteral("btnPicture"));
  auto* logo = new QLabel(&window);
  logo->setObjectName(QStringLiteral("imgLogo"));
  auto* keptLogo = new QLabel(&window);
  keptLogo->setObjectName(QStringLiteral("imgLogo"));
  keptLogo->setProperty("tag", Tdm::kNoSkinTag);
  data.ApplySkin(&window);
  EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(200, 100, 50));
  EXPECT_EQ(own->palette().color(QPalette::Window), ownColour);
  // The button named btnPicture is marked as a picture and resized to its 16×16 file.
  EXPECT_TRUE(picture->property("orvPicture").toBool());
  EXPECT_EQ(picture->size(), QSize(16, 16));
  EXPECT_FALSE(logo->pixmap().isNull());
  // The tagged logo is left without the skin's picture, unlike the untagged one above.
  EXPECT_TRUE(keptLogo->pixmap().isNull());
}

}  // namespace
}  // namespace orv::shell
