/*
 * Builds the chat window for one friend and wires its widgets to an ImChat, which holds the
 * conversation logic and calls back into the window for HTML, sounds, flashing, balances and the
 * video panel. The window owns the ImChat, the HTML view attached to EmbeddedWB1 and, during a
 * call, the video part made by the setup's factory. Timer1 pulls the gift lines ImChat collects
 * every 50 ms, and it runs only from a show by the program until the close. The window deletes
 * itself when closed.
 */
#include "im/ui/chat_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "foundation/configuration.h"
#include "foundation/deploy_path.h"
#include "foundation/session_state.h"
#include "foundation/widget_helpers.h"
#include "im/im_controller.h"
#include "im/ui/im_sounds.h"
#include "room/ui/chat_font_dialog.h"
#include "room/ui/chat_input.h"
#include "room/ui/chat_view.h"
#include "room/ui/emotion_picker.h"

namespace orv::im {
namespace {

// Period of Timer1, which moves the collected gift lines into the conversation.
constexpr int kGiftShowMs = 50;
constexpr int kMaxFontPoints = 20;
constexpr int kInputFontPoints = 9;
// The video areas hold a 320 × 240 picture and its volume bar inside a 1-pixel frame.
constexpr QSize kVideoArea(322, 254);

// Copies the 16 RFC 4122 bytes of a random UUID; the min bounds the copy at the array's size.
ImChat::Guid NewGuid() {
  const QByteArray bytes = QUuid::createUuid().toRfc4122();
  ImChat::Guid g{};
  std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), 16), g.begin());
  return g;
}

}  // namespace

TIMChatForm::TIMChatForm(ImController& im, std::int32_t friendId, const ImChatWindowSetup& setup, QWidget* parent)
    : QWidget(parent, Qt::Window), im_(im), setup_(setup) {
  setObjectName(QStringLiteral("TIMChatForm"));
  // A closed window is deleted: its destructor stops any video, and TIMChatFormMng's guarded
  // pointer turns null.
  setAttribute(Qt::WA_DeleteOnClose);
  // ImChat is made before BuildWidgets, whose handlers call chat_, and before ShowLabels reads its
  // friend.
  chat_ = std::make_unique<ImChat>(im_, friendId, *this, setup_.session, setup_.clock);
  view_ = std::make_unique<room::TEwebView>(im_.Config().ProgramDir, this);
  BuildWidgets();
  view_->Attach(EmbeddedWB1);
  view_->SetStyleSheet(
      foundation::findPathIgnoringCase(im_.Config().ProgramDir + QStringLiteral("Config/chatForm.css")));
  // Nothing in the conversation navigates; "userid:" links only report themselves.
  connect(view_.get(), &room::TEwebView::userLinkClicked, this, [](const QString&) {});
  // The video request panel and the gift panel start hidden; SetVideoPanel and B_Gift show them.
  pnl_Req->hide();
  pnl_Gift->hide();
  if (setup_.skin) setup_.skin(this);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kGiftShowMs);
  // Empty releases are skipped, so the view gets no empty appends.
  connect(Timer1, &QTimer::timeout, this, [this] {
    const QString lines = chat_->ReleaseGiftLines();
    if (!lines.isEmpty()) AppendHtml(lines);
  });
  ShowLabels();
}

TIMChatForm::~TIMChatForm() {
  // Stops a call still running when the window goes, so no stream outlives its panels.
  if (videoPart_) videoPart_->StopVideo();
}

void TIMChatForm::BuildWidgets() {
  resize(560, 460);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  auto* left = new QVBoxLayout;
  outer->addLayout(left, 1);

  pnlTop = foundation::NamedPanel(this, "pnlTop");
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(2, 2, 2, 2);
  btnVideoChat = foundation::NamedButton(pnlTop, "btnVideoChat", QStringLiteral("视频聊天"));
  auto* logo = new QLabel(pnlTop);
  logo->setObjectName(QStringLiteral("img_logo"));
  top->addWidget(btnVideoChat);
  top->addStretch();
  top->addWidget(logo);
  left->addWidget(pnlTop);

  pnl_Hint = foundation::NamedPanel(this, "pnl_Hint");
  auto* hint = new QHBoxLayout(pnl_Hint);
  hint->setContentsMargins(4, 2, 4, 2);
  L_Hint = new QLabel(pnl_Hint);
  L_Hint->setObjectName(QStringLiteral("L_Hint"));
  L_Hint->setTextFormat(Qt::PlainText);
  L_Hint->setStyleSheet(QStringLiteral("color: rgb(19,44,124);"));
  hint->addWidget(L_Hint);
  left->addWidget(pnl_Hint);

  pnl_View = foundation::NamedPanel(this, "pnl_View");
  auto* viewLayout = new QVBoxLayout(pnl_View);
  viewLayout->setContentsMargins(0, 0, 0, 0);
  EmbeddedWB1 = new QWebEngineView(pnl_View);
  EmbeddedWB1->setObjectName(QStringLiteral("EmbeddedWB1"));
  viewLayout->addWidget(EmbeddedWB1);
  left->addWidget(pnl_View, 3);

  bsSkinPanel2 = foundation::NamedPanel(this, "bsSkinPanel2");
  auto* tools = new QHBoxLayout(bsSkinPanel2);
  tools->setContentsMargins(2, 2, 2, 2);
  B_Font = foundation::NamedButton(bsSkinPanel2, "B_Font", QStringLiteral("字体"));
  B_Emotion = foundation::NamedButton(bsSkinPanel2, "B_Emotion", QStringLiteral("表情"));
  B_Gift = foundation::NamedButton(bsSkinPanel2, "B_Gift", QStringLiteral("礼物"));
  tools->addWidget(B_Font);
  tools->addWidget(B_Emotion);
  tools->addWidget(B_Gift);
  tools->addStretch();
  left->addWidget(bsSkinPanel2);

  BuildGiftPanel();
  left->addWidget(pnl_Gift);

  auto* inputRow = new QHBoxLayout;
  pnl_Chat = foundation::NamedPanel(this, "pnl_Chat");
  auto* chatLayout = new QVBoxLayout(pnl_Chat);
  chatLayout->setContentsMargins(0, 0, 0, 0);
  input_ = new room::TQvRichEdit(pnl_Chat);
  input_->setObjectName(QStringLiteral("E_Msg"));
  input_->SetModuleDir(im_.Config().ProgramDir);
  input_->EmotionDir = im_.Config().ProgramDir + QStringLiteral("Emotion/");
  input_->setFrameStyle(QFrame::NoFrame);
  // "宋体" of 12 pixels; the chat HTML states font sizes in points.
  QFont font(im_.Config().Settings.FontName);
  font.setPointSize(kInputFontPoints);
  input_->SetChatFont(font, Qt::black);
  chatLayout->addWidget(input_);
  inputRow->addWidget(pnl_Chat, 1);
  Panel2 = foundation::NamedPanel(this, "Panel2");
  auto* sendLayout = new QVBoxLayout(Panel2);
  sendLayout->setContentsMargins(0, 0, 0, 0);
  SendMsg = foundation::NamedButton(Panel2, "SendMsg", QStringLiteral("发送"));
  SendMsg->setMinimumHeight(40);
  sendLayout->addWidget(SendMsg);
  inputRow->addWidget(Panel2);
  left->addLayout(inputRow, 1);

  pnl_Right = foundation::NamedPanel(this, "pnl_Right");
  // Fixed width 326: the 322-pixel video area plus the 2-pixel layout margin on each side.
  pnl_Right->setFixedWidth(kVideoArea.width() + 4);
  auto* right = new QVBoxLayout(pnl_Right);
  right->setContentsMargins(2, 2, 2, 2);
  // Builds one framed area of the fixed 322 × 254 size with its caption label below it, both added
  // to the right column; the label comes back through the reference.
  const auto videoArea = [this, right](const char* name, QLabel*& label, const char* labelName) {
    auto* area = foundation::NamedPanel(pnl_Right, name);
    area->setFixedSize(kVideoArea);
    area->setFrameShape(QFrame::Box);
    area->setStyleSheet(QStringLiteral("background: #20304a; color: white;"));
    label = new QLabel(pnl_Right);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setTextFormat(Qt::PlainText);
    right->addWidget(area);
    right->addWidget(label);
    return area;
  };
  pnl_d = videoArea("pnl_d", L_D, "L_D");
  pnl_l = videoArea("pnl_l", L_L, "L_L");
  pnl_Req = foundation::NamedPanel(pnl_Right, "pnl_Req");
  auto* req = new QGridLayout(pnl_Req);
  req->setContentsMargins(0, 0, 0, 0);
  // A link of the program's own text: it opens the video part's device settings.
  L_Set = new QLabel(QStringLiteral("<a href=\"settings\">音视频设置</a>"), pnl_Req);
  L_Set->setObjectName(QStringLiteral("L_Set"));
  L_Set->setTextFormat(Qt::RichText);
  connect(L_Set, &QLabel::linkActivated, this, [this] {
    if (videoPart_) videoPart_->ShowSettings();
  });
  B_Accept = foundation::NamedButton(pnl_Req, "B_Accept", QStringLiteral("接受"));
  B_Stop = foundation::NamedButton(pnl_Req, "B_Stop", QStringLiteral("中止"));
  B_Cancel = foundation::NamedButton(pnl_Req, "B_Cancel", QStringLiteral("拒绝"));
  req->addWidget(L_Set, 0, 0, 1, 3);
  req->addWidget(B_Accept, 1, 0);
  req->addWidget(B_Stop, 1, 1);
  req->addWidget(B_Cancel, 1, 2);
  right->addWidget(pnl_Req);
  pnl_Ctrl = foundation::NamedPanel(pnl_Right, "pnl_Ctrl");
  right->addWidget(pnl_Ctrl);
  right->addStretch();
  outer->addWidget(pnl_Right);

  // The send button and the input's own send request run the same SendText.
  connect(SendMsg, &QPushButton::clicked, this, &TIMChatForm::SendText);
  connect(input_, &room::TQvRichEdit::sendRequested, this, &TIMChatForm::SendText);
  connect(B_Font, &QPushButton::clicked, this, [this] {
    room::ChatFontDialog dialog(input_->font(), input_->ChatColor(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    QFont f = dialog.SelectedFont();
    // Larger choices are cut to 20 points; smaller ones are kept.
    if (f.pointSize() > kMaxFontPoints) f.setPointSize(kMaxFontPoints);
    input_->SetChatFont(f, dialog.SelectedColor());
  });
  connect(B_Emotion, &QPushButton::clicked, this, [this] {
    // The emotion picker is built and loaded on first use only, then reused on every later click.
    if (!emotions_) {
      emotions_ = new room::TEmotionForm(im_.Config().ProgramDir + QStringLiteral("Emotion/"), this);
      emotions_->LoadEmotions();
      emotions_->SetOnPick([this](int, const QString& file) {
        input_->InsertEmotion(file);
        input_->setFocus();
      });
    }
    emotions_->PopUpAt(QCursor::pos());
  });
  connect(B_Gift, &QPushButton::clicked, this, [this] { pnl_Gift->setVisible(!pnl_Gift->isVisible()); });
  connect(btnVideoChat, &QPushButton::clicked, this, [this] { chat_->InviteVideo(NewGuid(), NewGuid()); });
  connect(B_Accept, &QPushButton::clicked, this, [this] { chat_->AcceptVideo(); });
  connect(B_Cancel, &QPushButton::clicked, this, [this] { chat_->RefuseVideo(); });
  connect(B_Stop, &QPushButton::clicked, this, [this] { chat_->StopVideoCall(); });
}

void TIMChatForm::BuildGiftPanel() {
  pnl_Gift = foundation::NamedPanel(this, "pnl_Gift");
  auto* layout = new QVBoxLayout(pnl_Gift);
  layout->setContentsMargins(2, 2, 2, 2);
  pg_Gift = new QTabWidget(pnl_Gift);
  pg_Gift->setObjectName(QStringLiteral("pg_Gift"));
  const foundation::TCFG* cfg = setup_.cfg;
  for (int page = 0; page < 5; ++page) {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    grid->setContentsMargins(2, 2, 2, 2);
    for (int i = 0; i < 8; ++i) {
      // Numbers run 1 to 40 across five tabs of eight; page 2 with i = 5 gives 22, in grid row 1,
      // column 1. Every button starts hidden until the session's gift table fills it.
      const int number = page * 8 + i + 1;
      auto* b = new QPushButton(tab);
      b->setObjectName(QStringLiteral("gb_%1").arg(number));
      b->setProperty("tag", number);
      b->hide();
      grid->addWidget(b, i / 4, i % 4);
      giftButtons_[static_cast<std::size_t>(number - 1)] = b;
    }
    // Without a TCFG, or with an empty group name, the tab is named by its number, 1 to 5.
    const QString caption = cfg ? cfg->GiftGroups[static_cast<std::size_t>(page)] : QString();
    pg_Gift->addTab(tab, caption.isEmpty() ? QString::number(page + 1) : caption);
  }
  if (const foundation::TBChatCFG* session = setup_.session) {
    for (int i = 1; i <= kGiftButtons; ++i) {
      const wire::TGiftInfo& gift = session->GiftTable[static_cast<std::size_t>(i)];
      // A table entry with gift id 0 leaves its button hidden.
      if (gift.giftId == 0) continue;
      QPushButton* b = giftButtons_[static_cast<std::size_t>(i - 1)];
      b->setText(QString::fromStdString(gift.giftName));
      b->setToolTip(QStringLiteral("%1(%2)").arg(QString::fromStdString(gift.giftName)).arg(gift.price));
      // The tag becomes the table's gift id, which is what a click passes to GiveGift.
      b->setProperty("tag", gift.giftId);
      const QString picture =
          foundation::findPathIgnoringCase(session->AppDir + QStringLiteral("pic/%1.bmp").arg(i + 100));
      if (QFileInfo::exists(picture)) b->setIcon(QIcon(QPixmap(picture).copy(0, 0, 30, 30)));
      b->show();
    }
  }
  pg_Gift->setCurrentIndex(0);
  // Every button is connected, the hidden ones too; while hidden they cannot be clicked.
  for (QPushButton* b : giftButtons_)
    connect(b, &QPushButton::clicked, this, [this, b] { GiveGift(b->property("tag").toInt()); });
  layout->addWidget(pg_Gift);
  auto* row = new QHBoxLayout;
  E_Count = new QComboBox(pnl_Gift);
  E_Count->setObjectName(QStringLiteral("E_Count"));
  E_Count->setEditable(true);
  if (cfg) {
    // Only positive configured counts are offered; when none remain, 1 is the single choice. The
    // field stays editable, and the typed text goes to ImChat::GiveGift as it stands.
    for (int n : cfg->BatchGiveCounts)
      if (n > 0) E_Count->addItem(QString::number(n));
  }
  if (E_Count->count() == 0) E_Count->addItem(QStringLiteral("1"));
  E_Count->setCurrentIndex(0);
  L_UserMoney = new QLabel(pnl_Gift);
  L_UserMoney->setObjectName(QStringLiteral("L_UserMoney"));
  L_Score = new QLabel(pnl_Gift);
  L_Score->setObjectName(QStringLiteral("L_Score"));
  row->addWidget(new QLabel(QStringLiteral("数量"), pnl_Gift));
  row->addWidget(E_Count);
  row->addStretch();
  row->addWidget(L_UserMoney);
  row->addWidget(L_Score);
  layout->addLayout(row);
}

void TIMChatForm::ShowLabels() {
  const TIMCFG& cfg = im_.Config();
  const QString nick = chat_->FriendNick();
  setWindowTitle(QStringLiteral("和%1对话中").arg(nick));
  QString idiograph;
  if (const TUser* u = im_.Users().FindUser(chat_->FriendId()))
    idiograph = QString::fromStdString(u->Profile.idiograph);
  // The idiograph comes from the friend's stored profile. For a friend the user manager does not
  // know, it stays empty and the hint ends in the colon.
  L_Hint->setText(QStringLiteral("%1:%2").arg(nick, idiograph));
  L_D->setText(QStringLiteral("%1(%2)").arg(nick).arg(chat_->FriendId()));
  L_L->setText(QStringLiteral("%1(%2)").arg(cfg.OwnUser.NickName).arg(cfg.OwnUser.UserID));
  BalancesChanged();
}

void TIMChatForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Shows from the window system, such as a restore, do nothing here. Only a show by the program
  // refreshes the labels, tells ImChat and starts Timer1.
  if (e->spontaneous()) return;
  ShowLabels();
  chat_->Shown();
  Timer1->start();
}

void TIMChatForm::closeEvent(QCloseEvent* e) {
  // While a call is not idle, the user must confirm the close; a refusal ignores the event and
  // keeps the window open. With closingConfirmed_ set, the question is skipped.
  if (chat_->Video() != VideoState::Idle && !closingConfirmed_) {
    if (!setup_.dialogs.Confirm(this, QStringLiteral("警告"), texts::kCloseDuringVideo)) {
      e->ignore();
      return;
    }
    // ImChat hears of the close while the window and its video part still exist.
    chat_->CloseDuringVideo();
  }
  // Stopped on every close that goes ahead, and started again by the next show by the program.
  Timer1->stop();
  QWidget::closeEvent(e);
}

void TIMChatForm::SendText() {
  const QString html = input_->GetHtml();
  // Any outcome but Sent leaves the typed text in the input for another try.
  if (chat_->SendText(html) != ImChat::SendOutcome::Sent) return;
  input_->ClearAll();
  input_->setFocus();
}

void TIMChatForm::GiveGift(int giftNumber) {
  // Numbers outside 1 to 50 are dropped before the narrowing to uint8_t. After a gift ImChat
  // accepted, the count goes back to the first entry.
  if (giftNumber < 1 || giftNumber > 50) return;
  if (chat_->GiveGift(static_cast<std::uint8_t>(giftNumber), E_Count->currentText())) E_Count->setCurrentIndex(0);
}

void TIMChatForm::AppendHtml(const QString& html) { view_->Append(html); }

void TIMChatForm::SetVideoPanel(VideoPanel panel) {
  // Hidden hides the whole request panel; Asked shows accept and refuse; Waiting shows stop; any
  // other value shows the panel with none of the three buttons.
  pnl_Req->setVisible(panel != VideoPanel::Hidden);
  B_Accept->setVisible(panel == VideoPanel::Asked);
  B_Cancel->setVisible(panel == VideoPanel::Asked);
  B_Stop->setVisible(panel == VideoPanel::Waiting);
}

void TIMChatForm::PlaySound(const QString& path) {
  if (setup_.sounds) setup_.sounds->Play(path);
}

// Has the platform alert the user to this window while it is not the active one.
void TIMChatForm::Flash() { QApplication::alert(this); }

void TIMChatForm::BalancesChanged() {
  const auto& profile = im_.Config().OwnUser.Profile;
  // Reads the own profile that ImController keeps, so every window shows the same gold and points.
  L_UserMoney->setText(QStringLiteral("金币：%1").arg(profile.money));
  L_Score->setText(QStringLiteral("积分：%1").arg(profile.score));
}

bool TIMChatForm::StartVideo(const wire::TIMVideoStart& start) {
  if (!setup_.videoFactory) return false;
  // The part is made on the first start, with both video areas and the right column as its places,
  // and kept for later starts until StopVideo frees it.
  if (!videoPart_) videoPart_ = setup_.videoFactory(ImVideoPlaces{pnl_d, pnl_l, pnl_Right});
  // False when there is no factory or it made nothing; L_Set then stays as it was.
  if (!videoPart_) return false;
  L_Set->show();
  videoPart_->StartVideo(start);
  return true;
}

void TIMChatForm::StopVideo() {
  L_Set->hide();
  if (videoPart_) {
    videoPart_->StopVideo();
    // The part is released, so the next StartVideo asks the factory for a new one.
    videoPart_.reset();
  }
}

// False without a part; otherwise whatever the part reports.
bool TIMChatForm::VideoRunning() const { return videoPart_ && videoPart_->Running(); }

}  // namespace orv::im
