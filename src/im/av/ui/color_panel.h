#pragma once
// TColorPanel: a panel with bevels that fills itself with a gradient (or its
// colour), draws its caption turned by an angle with a shadow (or an icon
// picture, centred, instead), optionally grows the caption's font to fill it,
// and draws frame lines on the sides asked for. Every setter repaints. The
// caption is drawn as plain text.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "im/av/gradient_fill.h"

namespace orv::im {

class TColorPanel final : public QWidget {
  Q_OBJECT

 public:
  enum class ShadowPos { LeftBottom, LeftTop, RightBottom, RightTop };

  explicit TColorPanel(QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  QString Caption() const { return caption_; }
  void SetColor(QColor colour);
  void SetGradientStartColor(QColor c);
  void SetGradientEndColor(QColor c);
  void SetGradient(bool on);
  void SetGradientFillDir(GradientFillDir dir);
  void SetTextFillsPanel(bool on);
  void SetRotateAngle(int degrees);
  void SetCaptionPositionX(int x);
  void SetCaptionPositionY(int y);
  void SetShadowColor(QColor c);
  void SetShadowPos(ShadowPos pos);
  void SetShadowSize(int size);
  void SetFrameLeftIsDraw(bool on);
  void SetFrameTopIsDraw(bool on);
  void SetFrameRightIsDraw(bool on);
  void SetFrameBottomIsDraw(bool on);
  void SetFrameColor(QColor c);
  void SetIcon(QPixmap icon);

  QColor GradientStartColor() const { return start_; }
  QColor GradientEndColor() const { return end_; }
  bool Gradient() const { return gradient_; }
  GradientFillDir FillDir() const { return dir_; }
  // The point size the caption is drawn at (after TextFillsPanel grew it).
  int CaptionPointSize() const;
  // Repaints so far (every setter asks for one).
  int RepaintRequests() const { return repaints_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Changed();
  QFont CaptionFont() const;

  QString caption_;
  QColor colour_{212, 208, 200};
  QColor start_{Qt::white};
  QColor end_{Qt::blue};
  bool gradient_ = true;
  GradientFillDir dir_ = GradientFillDir::fdTopToBottom;
  bool textFills_ = false;
  int angle_ = 0;
  int captionX_ = 8;
  int captionY_ = 4;
  QColor shadowColour_{Qt::gray};
  ShadowPos shadowPos_ = ShadowPos::RightBottom;
  int shadowSize_ = 2;
  bool frameLeft_ = false, frameTop_ = false, frameRight_ = false, frameBottom_ = false;
  QColor frameColour_{Qt::black};
  QPixmap icon_;
  int repaints_ = 0;
};

}  // namespace orv::im
