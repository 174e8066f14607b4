/*
 * Runs the lucky-wheel game window. It builds its widgets first. On the first show it skins them,
 * loads the wheel pictures, creates the game client and logs in with the first argument. Server
 * records reach Dispatch through the record inbox and update the account, the spin and the message
 * view. A click on an idle wheel starts a spin and asks the server for it; a click while it turns
 * asks it to stop. TWheelSpin turns the picture through DrawWheel and calls SpinFinished at the
 * end, which shows the new balance and the prize.
 */
#include "rotora/ui/game_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>

#include "foundation/deploy_path.h"
#include "foundation/message_boxes.h"
#include "foundation/record_inbox.h"
#include "rotora/ui/game_skin.h"
#include "rotora/ui/picture_button.h"
#include "rotora/ui/wheel_paint_box.h"
#include "wheel/game_wheel_client.h"
#include "wire/bytes.h"
#include "wire/record.h"

namespace orv::rotora {
namespace {

const QString kTitle = QStringLiteral("幸运大转盘");
const QColor kMoneyColor(0, 234, 255);
const QColor kMessageBackground(0, 64, 0);  // the colour value 16384
const QColor kNameColor(255, 255, 0);
const QColor kTextColor(0, 255, 255);
const QColor kAmountColor(255, 0, 0);

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setGeometry(geometry);
  return l;
}

// Appends the text at the cursor in one colour and weight, always at 9 points.
void Insert(QTextCursor& cursor, const QString& text, const QColor& color, bool bold) {
  QTextCharFormat f;
  f.setForeground(color);
  f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  f.setFontPointSize(9);
  cursor.insertText(text, f);
}

}  // namespace

TfrmRotora_Client::TfrmRotora_Client(RotoraSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      setup_(std::move(setup)) {
  // Every folder below is built by appending to programFolder, so programFolder must end in a
  // slash.
  if (!setup_.programFolder.endsWith(QLatin1Char('/'))) setup_.programFolder += QLatin1Char('/');
  pictureFolder_ = setup_.programFolder + QStringLiteral("GameSkin/Wheel/png/");
  setObjectName(QStringLiteral("frmRotora_Client"));
  // The widgets must exist before the spin is created, because its events use ImgStart and
  // DrawWheel.
  BuildComponents();
  // The clock comes from the setup when one is given, otherwise a Qt clock is used; both the spin
  // and the result timer run on it.
  wheel::AnimationClock& clock = setup_.clock ? *setup_.clock : wheel::QtAnimationClock();
  spin_ = std::make_unique<wheel::TWheelSpin>(
      clock, wheel::TWheelSpin::Events{[this](int angle) { DrawWheel(angle); },
                                       [this] {
                                         // This event shows the end picture and disables the start
                                         // button.
                                         ImgStart->SetPicture(Picture(QStringLiteral("end.bmp")));
                                         ImgStart->setEnabled(false);
                                       },
                                       [this] { SpinFinished(); }});
  // The timer stops itself each time it fires, and it refuses the spin only if no result has
  // arrived and the wheel is still spinning.
  resultWait_ = clock.CreateTimer([this] {
    resultWait_->Stop();
    if (!resultForThisSpin_ && spin_->SpinState() == wheel::TWheelSpin::kSpinning) spin_->Refused();
  });
  resultWait_->SetInterval(kResultWaitMs);
}

TfrmRotora_Client::~TfrmRotora_Client() {
  // Sounds, inbox, timer and spin go before client_. The inbox reads client_'s receive queue, so
  // it is deleted while that queue still exists.
  sounds_.reset();
  delete inbox_;
  inbox_ = nullptr;
  resultWait_.reset();
  spin_.reset();
  client_.reset();  // five logouts
}

void TfrmRotora_Client::BuildComponents() {
  // The window has a fixed client size, and every child geometry below is absolute within it.
  setFixedSize(kClientWidth, kClientHeight);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  // The paint box is handed surface_, which has no size until PrepareWindow gives it one.
  PaintBox1 = new WheelPaintBox(surface_, this);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setGeometry(0, 0, 550, 490);
  img_bottom = MakeLabel(this, "img_bottom", QRect(0, 490, 550, 50));
  img_Right = MakeLabel(this, "img_Right", QRect(550, 0, 200, 540));
  // The picture property makes SkinForm load img_bottom and img_Right from skin/ by their names.
  for (QLabel* picture : {img_bottom, img_Right}) picture->setProperty("picture", true);

  L_OnlineCount = MakeLabel(this, "L_OnlineCount", QRect(560, 73, 129, 19));
  L_OnlineCount->setText(QStringLiteral("共有 0 人在线"));
  L_OnlineCount->setAlignment(Qt::AlignCenter);
  L_OnlineCount->setStyleSheet(QStringLiteral("color: aqua; background: transparent;"));

  bsSkinCheckRadioBox1 = new QCheckBox(QStringLiteral("音效"), this);
  bsSkinCheckRadioBox1->setObjectName(QStringLiteral("bsSkinCheckRadioBox1"));
  bsSkinCheckRadioBox1->setGeometry(692, 69, 44, 25);
  bsSkinCheckRadioBox1->setChecked(true);
  bsSkinCheckRadioBox1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  // clicked fires only on clicks by the user, not on setChecked, so starting the switch as checked
  // plays nothing.
  connect(bsSkinCheckRadioBox1, &QCheckBox::clicked, this, [this] { SoundSwitchClicked(); });

  ReMsg = new QTextEdit(this);
  ReMsg->setObjectName(QStringLiteral("ReMsg"));
  ReMsg->setGeometry(559, 96, 182, 393);
  ReMsg->setReadOnly(true);
  ReMsg->setFrameShape(QFrame::NoFrame);
  QPalette msg = ReMsg->palette();
  msg.setColor(QPalette::Base, kMessageBackground);
  msg.setColor(QPalette::Text, Qt::white);
  ReMsg->setPalette(msg);

  Lbl_UserMoney = MakeLabel(this, "Lbl_UserMoney", QRect(144, 508, 101, 13));
  LblMoney = MakeLabel(this, "LblMoney", QRect(372, 508, 101, 13));
  for (QLabel* money : {Lbl_UserMoney, LblMoney}) {
    money->setText(QStringLiteral("0"));
    money->setAlignment(Qt::AlignCenter);
    QFont f = money->font();
    f.setBold(true);
    money->setFont(f);
  }

  ImgStart = new PictureButton(this);
  ImgStart->setObjectName(QStringLiteral("ImgStart"));
  ImgStart->setGeometry(556, 494, 94, 39);
  // Picture gives an empty pixmap when the file is missing.
  ImgStart->SetPicture(Picture(QStringLiteral("start.bmp")));
  connect(ImgStart, &PictureButton::clicked, this, [this] { StartClick(); });
  ImgExit = new PictureButton(this);
  ImgExit->setObjectName(QStringLiteral("ImgExit"));
  ImgExit->setGeometry(650, 494, 93, 39);
  ImgExit->SetPicture(Picture(QStringLiteral("exit.bmp")));
  // Exit closes the window, and Qt ends the application when its last window closes.
  connect(ImgExit, &PictureButton::clicked, this, &QWidget::close);

  // The pictures lie under the texts and buttons.
  img_bottom->lower();
  img_Right->lower();
  // Each lower() puts its widget at the bottom, so the paint box, lowered last, lies under both
  // pictures.
  PaintBox1->lower();
}

QPixmap TfrmRotora_Client::Picture(const QString& name) const {
  const QString file = foundation::findPathIgnoringCase(pictureFolder_ + name);
  // The name is looked up ignoring case in the wheel picture folder.
  return QFileInfo::exists(file) ? QPixmap(file) : QPixmap();
}

void TfrmRotora_Client::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Preparation waits for the first show and runs once; later shows do nothing.
  if (!prepared_) PrepareWindow();
}

void TfrmRotora_Client::PrepareWindow() {
  if (prepared_) return;
  prepared_ = true;
  setWindowTitle(kTitle);
  QGuiApplication::setApplicationDisplayName(kTitle);
  // Skinning comes first, so the money colours and the two jpg pictures set below override what
  // SkinForm gives.
  Tdm(setup_.programFolder).SkinForm(*this, setup_.programFolder + QStringLiteral("GameSkin/Wheel/FormSkin/"));

  const auto load = [this](QImage& image, const char* name) {
    image = QImage(foundation::findPathIgnoringCase(pictureFolder_ + QLatin1String(name)));
    // A missing picture stays null, and DrawWheel then skips it.
    if (!image.isNull()) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  load(board_, "1.png");
  load(wheel_, "2.png");
  load(overlay_, "3.png");
  // The surface takes the board picture's size, or the paint box's 550×490 when there is no board.
  const QSize size = board_.isNull() ? PaintBox1->size() : board_.size();
  surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);

  // The setup may supply the packet client; otherwise a UDP client is created.
  client_ = std::make_unique<wheel::TGameWheelClient>(setup_.packetClient ? setup_.packetClient()
                                                                          : transport::CreatePackUdpClient());
  // The inbox hands each record the client queues to Dispatch.
  inbox_ = new foundation::RecordInbox(
      client_->ReceiveQueue(), [this](wire::ByteView r) { Dispatch(r); }, this);

  // The wheel is drawn at angle 0, so the paint box has a picture before any spin.
  DrawWheel(0);

  for (QLabel* money : {Lbl_UserMoney, LblMoney}) {
    QPalette p = money->palette();
    p.setColor(QPalette::WindowText, kMoneyColor);
    money->setPalette(p);
  }
  if (const QPixmap p = Picture(QStringLiteral("img_bottom.jpg")); !p.isNull()) img_bottom->setPixmap(p);
  if (const QPixmap p = Picture(QStringLiteral("img_Right.jpg")); !p.isNull()) img_Right->setPixmap(p);

  sounds_ = std::make_unique<TWheel_Wave>(setup_.programFolder + QStringLiteral("GameSkin/Wheel/sound/"),
                                          setup_.sounds ? setup_.sounds() : CreateQtWaveBackend());

  // Only the first argument is parsed, and this is the only place that logs in.
  if (!setup_.arguments.isEmpty()) {
    const wheel::RotoraParameters p = wheel::ParseRotoraArgument(setup_.arguments.front());
    client_->Login(p.userId, p.password, setup_.gamePort, p.serverAddress);
  }
}

void TfrmRotora_Client::Dispatch(wire::ByteView record) {
  // Commands other than the three game records are ignored.
  switch (wire::peekCmd(record)) {
    case wire::TRotoraLoginAnswer::kCmd: OnLoginAnswer(record); break;
    case wire::TRotoraSpinResult::kCmd: OnSpinResult(record); break;
    case wire::TRotoraWinNotice::kCmd: OnWinNotice(record); break;
    default: break;
  }
}

void TfrmRotora_Client::OnLoginAnswer(wire::ByteView record) {
  const auto a = wire::decodeExact<wire::TRotoraLoginAnswer>(record);
  // A record that does not decode exactly is dropped.
  if (!a) return;
  // After a failed login, loggedIn stays false and login_ stays empty.
  if (a->result != 0) {
    Line(QStringLiteral("登陆失败"));
    return;
  }
  account_.loggedIn = true;
  account_.spinPrice = a->spinPrice;
  account_.gold = a->gold;
  account_.onlineUsers = a->onlineUsers;
  client_->SetSessionKey(a->sessionKey);
  ShowAccount();
  // login_ is what OnWinNotice compares winner ids with.
  login_ = *a;
  Line(QStringLiteral("登陆成功"));
  // The background sound starts only when the sound switch is on.
  if (SoundOn()) sounds_->SetBack(true);
}

void TfrmRotora_Client::OnSpinResult(wire::ByteView record) {
  const auto r = wire::decodeExact<wire::TRotoraSpinResult>(record);
  if (!r) return;
  // Any result, good or bad, ends the wait for it.
  resultWait_->Stop();
  // A sector the wheel does not have would never come round: refused as well.
  if (r->result != 0 || r->targetSector < 1 || r->targetSector > 8) {
    Line(QStringLiteral("失败，可能您的余额不足！"));
    spin_->Refused();
    return;
  }
  // The prize and the balance are kept until SpinFinished shows them as the wheel stops.
  prize_ = r->prize;
  newBalance_ = r->gold;
  resultForThisSpin_ = true;
  spin_->ResultArrived(r->targetSector);
  // A result that comes after its wheel stopped still tells the balance.
  if (spin_->SpinState() == wheel::TWheelSpin::kIdle) {
    account_.gold = newBalance_;
    ShowAccount();
  }
}

void TfrmRotora_Client::OnWinNotice(wire::ByteView record) {
  const auto n = wire::decodeExact<wire::TRotoraWinNotice>(record);
  if (!n) return;
  // Until a login succeeds, every notice counts as another user's.
  if (login_ && n->winnerId == login_->userId) {
    ownWin_ = *n;  // shown when the own spin ends
    return;
  }
  // Other users' wins are listed as soon as they arrive.
  AddHistory(QString::fromStdString(n->winnerName), n->amount);
}

void TfrmRotora_Client::ShowAccount() {
  Lbl_UserMoney->setText(QString::number(account_.gold));
  LblMoney->setText(QString::number(account_.spinPrice));
  L_OnlineCount->setText(QStringLiteral("共有 ") + QString::number(account_.onlineUsers) + QStringLiteral(" 人在线"));
}

bool TfrmRotora_Client::SoundOn() const { return bsSkinCheckRadioBox1->isChecked(); }

void TfrmRotora_Client::StartClick() {
  // The branches are checked in order. Too little gold stops the play timer and says so, and being
  // logged out shows a box. An idle wheel starts a spin, and a spinning wheel is asked to stop.
  if (!account_.CanPayForSpin()) {
    spin_->Timer_Play().Stop();
    Line(QStringLiteral("你的金币不足！"));
  } else if (!account_.loggedIn) {
    foundation::messageBoxes().show(QGuiApplication::applicationDisplayName(),
                                    QStringLiteral("正在等侯您的验证信息，请稍侯"), foundation::BoxIcon::Information);
  } else if (spin_->SpinState() == wheel::TWheelSpin::kIdle) {
    // A new spin has no result yet; OnSpinResult or resultWait_ decides it.
    resultForThisSpin_ = false;
    ImgStart->SetPicture(Picture(QStringLiteral("end.bmp")));
    spin_->Begin();
    // The wheel starts turning before the server answers.
    client_->Spin();
    if (SoundOn()) sounds_->SetWheel(true);
  } else {
    ImgStart->setEnabled(false);
    spin_->AskToStop();
    // If the result is still out and the wheel has not reached its target, the wait starts; if it
    // ends with no result, the spin is refused.
    if (!resultForThisSpin_ && !spin_->HitTarget()) resultWait_->Start();
  }
}

void TfrmRotora_Client::SpinFinished() {
  ImgStart->SetPicture(Picture(QStringLiteral("start.bmp")));
  ImgStart->setEnabled(true);
  // The wait may still be running when the wheel stops on its own.
  resultWait_->Stop();
  if (sounds_) sounds_->SetWheel(false);
  // A refused or unanswered spin moved no gold: it shows no prize and keeps the balance shown.
  if (!resultForThisSpin_) return;
  // The balance received in OnSpinResult is shown now.
  account_.gold = newBalance_;
  ShowAccount();
  // ownWin_ holds the last own win notice, and its name goes with this spin's prize.
  AddHistory(QString::fromStdString(ownWin_.winnerName), prize_);
  if (!sounds_) return;
  // At or below kLowBalance, PlayOver(false) plays whatever the switch says; above it,
  // PlayOver(true) plays only when the switch is on.
  if (newBalance_ <= kLowBalance)
    sounds_->PlayOver(false);
  else if (SoundOn())
    sounds_->PlayOver(true);
}

void TfrmRotora_Client::SoundSwitchClicked() {
  if (!sounds_) return;
  // Every click stops the wheel sound, and the background sound follows the switch.
  sounds_->SetWheel(false);
  sounds_->SetBack(SoundOn());
}

void TfrmRotora_Client::DrawWheel(int angle) {
  // There is nothing to draw on before PrepareWindow creates the surface.
  if (surface_.isNull()) return;
  surface_.fill(Qt::white);
  QPainter p(&surface_);
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  // The board is stretched over the whole surface.
  if (!board_.isNull()) p.drawImage(QRect(QPoint(0, 0), surface_.size()), board_);
  if (!wheel_.isNull()) {
    // The wheel turns about its own centre in whole pixels: a picture 401 pixels wide turns about
    // x = 200. The angle is in degrees, clockwise on screen.
    const QPointF centre(wheel_.width() / 2, wheel_.height() / 2);
    p.translate(centre);
    p.rotate(angle);
    p.translate(-centre);
    p.drawImage(0, 0, wheel_);
    p.resetTransform();
  }
  // The overlay is drawn on top without rotation.
  if (!overlay_.isNull()) p.drawImage(0, 0, overlay_);
  p.end();
  // Asks the paint box to repaint from the new surface.
  PaintBox1->update();
}

void TfrmRotora_Client::Line(const QString& text) {
  QTextCursor c(ReMsg->document());
  c.movePosition(QTextCursor::End);
  Insert(c, text + QLatin1Char('\n'), Qt::white, false);
  // Scrolling to the maximum keeps the newest line in view.
  ReMsg->verticalScrollBar()->setValue(ReMsg->verticalScrollBar()->maximum());
}

void TfrmRotora_Client::AddHistory(const QString& name, std::int32_t amount) {
  QTextCursor c(ReMsg->document());
  c.movePosition(QTextCursor::End);
  Insert(c, name, kNameColor, true);
  Insert(c, QStringLiteral("获得"), kTextColor, false);
  Insert(c, QString::number(amount), kAmountColor, true);
  Insert(c, QStringLiteral("金币"), kTextColor, false);
  // A line reads name获得amount金币-hh:mm, where hh:mm is the local time when the line is added.
  Insert(c, QStringLiteral("-") + QTime::currentTime().toString(QStringLiteral("hh:mm")) + QLatin1Char('\n'), Qt::white,
         false);
  ReMsg->verticalScrollBar()->setValue(ReMsg->verticalScrollBar()->maximum());
}

}  // namespace orv::rotora
