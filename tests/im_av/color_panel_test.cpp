// TColorPanel: the gradient's stripes in every direction, what the panel
// paints (fill, frame lines, icon), that setters repaint and that the caption
// grows to fill the panel when asked.
#include <gtest/gtest.h>

#include <QImage>

#include "im/av/gradient_fill.h"
#include "im/av/ui/color_panel.h"
#include "support/test_app.h"

namespace orv::im {
namespace {

const QColor kStart(0, 0, 0), kEnd(255, 100, 10);

int Covered(const std::vector<GradientStripe>& stripes) {
  int at = 0;
  for (const auto& s : stripes) {
    EXPECT_EQ(s.offset, at);
    EXPECT_GT(s.thickness, 0);
    at += s.thickness;
  }
  return at;
}

TEST(GradientFill, StripesCoverTheExtentFromTheFirstToTheLastColour) {
  struct Case {
    int extent;
    GradientFillDir dir;
    std::size_t stripes;  // steps, plus one for a remainder
    QColor first, last;
  };
  const Case cases[] = {
      {100, GradientFillDir::fdTopToBottom, 100, kStart, kEnd},  // one step per pixel
      {100, GradientFillDir::fdLeftToRight, 100, kStart, kEnd},
      {100, GradientFillDir::fdBottomToTop, 100, kEnd, kStart},  // reversed colours
      {100, GradientFillDir::fdRightToLeft, 100, kEnd, kStart},
      {600, GradientFillDir::fdTopToBottom, 256, kStart, kEnd},  // 255 steps of 2 px and 90 px of the end colour
      {300, GradientFillDir::fdTopToBottom, 256, kStart, kEnd},  // 255 steps of 1 px and 45 px of the end colour
      {2, GradientFillDir::fdTopToBottom, 2, kStart, kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extent);
    const auto stripes = GradientStripes(c.extent, kStart, kEnd, c.dir);
    EXPECT_EQ(Covered(stripes), c.extent);
    EXPECT_EQ(stripes.size(), c.stripes);
    // Every step lies between the two colours: the last step is the last colour, never past it.
    for (const auto& s : stripes) {
      EXPECT_LE(s.colour.red(), std::max(c.first.red(), c.last.red()));
      EXPECT_GE(s.colour.green(), std::min(c.first.green(), c.last.green()));
    }
    EXPECT_EQ(stripes.front().colour, c.first);
    EXPECT_EQ(stripes.back().colour, c.last);
  }
  // Half way the colour is half way (rounded).
  const auto stripes = GradientStripes(3, QColor(0, 0, 0), QColor(255, 255, 255), GradientFillDir::fdTopToBottom);
  ASSERT_EQ(stripes.size(), 3u);
  EXPECT_EQ(stripes[1].colour, QColor(128, 128, 128));
  // An extent under two steps is the start colour alone, in any direction.
  const auto one = GradientStripes(1, kStart, kEnd, GradientFillDir::fdBottomToTop);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].colour, kStart);
  EXPECT_TRUE(GradientStripes(0, kStart, kEnd, GradientFillDir::fdTopToBottom).empty());
}

class ColorPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ::orv::testing::EnsureApp();
    panel_.resize(200, 60);
    panel_.SetGradientStartColor(QColor(255, 0, 0));
    panel_.SetGradientEndColor(QColor(0, 0, 255));
  }
  QImage Painted() { return panel_.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // The application comes before the first widget.
  bool app_ = (::orv::testing::EnsureApp(), true);
  TColorPanel panel_;
};

TEST_F(ColorPanel, PaintsItsGradientInTheChosenDirection) {
  struct Case {
    GradientFillDir dir;
    QPoint nearStart, nearEnd;  // points inside the bevels at either end
    QColor startSide, endSide;
  };
  const Case cases[] = {
      {GradientFillDir::fdTopToBottom, {100, 3}, {100, 56}, Qt::red, Qt::blue},
      {GradientFillDir::fdBottomToTop, {100, 3}, {100, 56}, Qt::blue, Qt::red},
      {GradientFillDir::fdLeftToRight, {3, 30}, {196, 30}, Qt::red, Qt::blue},
      {GradientFillDir::fdRightToLeft, {3, 30}, {196, 30}, Qt::blue, Qt::red},
  };
  for (const Case& c : cases) {
    panel_.SetGradientFillDir(c.dir);
    const QImage image = Painted();
    const QColor a = image.pixelColor(c.nearStart), b = image.pixelColor(c.nearEnd);
    EXPECT_LT(std::abs(a.red() - c.startSide.red()) + std::abs(a.blue() - c.startSide.blue()), 40)
        << int(c.dir) << " " << a.name().toStdString();
    EXPECT_LT(std::abs(b.red() - c.endSide.red()) + std::abs(b.blue() - c.endSide.blue()), 40)
        << int(c.dir) << " " << b.name().toStdString();
  }
  // Without the gradient the panel's own colour fills it.
  panel_.SetGradient(false);
  panel_.SetColor(QColor(10, 200, 10));
  EXPECT_EQ(Painted().pixelColor(100, 30), QColor(10, 200, 10));
}

TEST_F(ColorPanel, DrawsOnlyTheFrameLinesAskedForAndTheIconInsteadOfTheCaption) {
  panel_.SetGradient(false);
  panel_.SetColor(Qt::white);
  panel_.SetFrameColor(QColor(0, 128, 0));
  panel_.SetFrameTopIsDraw(true);
  panel_.SetFrameRightIsDraw(true);
  QImage image = Painted();
  EXPECT_EQ(image.pixelColor(100, 0), QColor(0, 128, 0));
  EXPECT_EQ(image.pixelColor(199, 30), QColor(0, 128, 0));
  EXPECT_NE(image.pixelColor(0, 30), QColor(0, 128, 0));
  EXPECT_NE(image.pixelColor(100, 59), QColor(0, 128, 0));

  QPixmap icon(10, 10);
  icon.fill(QColor(250, 0, 250));
  panel_.SetCaption(QStringLiteral("标题"));
  panel_.SetIcon(icon);
  image = Painted();
  EXPECT_EQ(image.pixelColor(100, 30), QColor(250, 0, 250));
}

TEST_F(ColorPanel, EverySetterRepaintsAndTheCaptionCanFillThePanel) {
  const int before = panel_.RepaintRequests();
  panel_.SetRotateAngle(90);
  panel_.SetShadowPos(TColorPanel::ShadowPos::LeftTop);
  panel_.SetShadowSize(3);
  panel_.SetShadowColor(Qt::gray);
  panel_.SetCaptionPositionX(5);
  panel_.SetCaptionPositionY(5);
  EXPECT_EQ(panel_.RepaintRequests(), before + 6);

  panel_.SetRotateAngle(0);
  panel_.SetCaption(QStringLiteral("<b>小明</b>"));
  const int normal = panel_.CaptionPointSize();
  panel_.SetTextFillsPanel(true);
  const int grown = panel_.CaptionPointSize();
  EXPECT_GT(grown, normal);
  QFont f = panel_.font();
  f.setPointSize(grown);
  const QFontMetrics m(f);
  EXPECT_LT(m.horizontalAdvance(panel_.Caption()), panel_.width() - 10);
  EXPECT_LT(m.height(), panel_.height() - 10);
}

}  // namespace
}  // namespace orv::im
