/*
 * Acts as the room's sink for private-mic events. It shows and hides the floating request panel,
 * and it opens and closes one private video window per mic owner. The panel's accept and reject
 * buttons answer the shown request through the room's private-mic logic. Windows are keyed by
 * owner id, and opening one replaces any window for the same owner. A window's own close first
 * tells the private-mic logic and then tears the window down. Windows are tiled rightward from the
 * anchor's top-left corner.
 */
#include "room/ui/private_mic_controls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "foundation/session_state.h"
#include "foundation/widget_helpers.h"
#include "room/room_controller.h"
#include "room/ui/room_mic_controls.h"

namespace orv::room {

namespace {
constexpr int kWindowGap = 10;
}

PrivateMicControls::PrivateMicControls(RoomController& room, QWidget& owner, QWidget& anchor, UserListArt art)
    : QObject(&owner), room_(room), owner_(owner), anchor_(anchor), art_(std::move(art)) {
  BuildPanel(owner);
  // Registers as sink only after the panel exists, because a request shown through the sink needs
  // its widgets.
  room_.PrivateMics().SetSink(this);
}

void PrivateMicControls::BuildPanel(QWidget& owner) {
  pnl_Req = new QWidget(&owner);
  pnl_Req->setObjectName(QStringLiteral("pnl_Req"));
  pnl_Req->setAutoFillBackground(true);
  QPalette pal = pnl_Req->palette();
  pal.setColor(QPalette::Window, QColor(255, 251, 224));
  pnl_Req->setPalette(pal);
  auto* layout = new QVBoxLayout(pnl_Req);
  auto* who = new QHBoxLayout;
  img_UserHeader = new QLabel(pnl_Req);
  img_UserHeader->setObjectName(QStringLiteral("img_UserHeader"));
  img_UserHeader->setFixedSize(20, 20);
  who->addWidget(img_UserHeader);
  L_Req_Info = new QLabel(pnl_Req);
  L_Req_Info->setObjectName(QStringLiteral("L_Req_Info"));
  who->addWidget(L_Req_Info, 1);
  layout->addLayout(who);
  layout->addWidget(new QLabel(QStringLiteral("请求连接您的视频"), pnl_Req));
  auto* buttons = new QHBoxLayout;
  B_Req_A = foundation::NamedButton(pnl_Req, "B_Req_A", QStringLiteral("接受(&A)"));
  B_Req_R = foundation::NamedButton(pnl_Req, "B_Req_R", QStringLiteral("拒绝(&R)"));
  buttons->addWidget(B_Req_A);
  buttons->addWidget(B_Req_R);
  layout->addLayout(buttons);
  pnl_Req->adjustSize();
  pnl_Req->hide();
  auto& mics = room_.PrivateMics();
  // The lambdas hold a reference to the room's private-mic object, which must outlive these
  // buttons.
  connect(B_Req_A, &QPushButton::clicked, this, [&mics] { mics.AnswerShownRequest(true); });
  connect(B_Req_R, &QPushButton::clicked, this, [&mics] { mics.AnswerShownRequest(false); });
}

bool PrivateMicControls::RequestPanelVisible() const { return pnl_Req->isVisible(); }

void PrivateMicControls::ShowVideoRequest(std::int32_t, const QString& info, int faceIndex) {
  L_Req_Info->setText(info);
  // Without a face callback the picture is cleared.
  img_UserHeader->setPixmap(art_.face ? art_.face(faceIndex) : QPixmap());
  pnl_Req->adjustSize();
  // Over the chat column, near its top: where a request is seen.
  const QPoint at = anchor_.mapTo(&owner_, QPoint(anchor_.width() / 2 - pnl_Req->width() / 2, 40));
  pnl_Req->move(at);
  pnl_Req->raise();
  pnl_Req->show();
}

void PrivateMicControls::HideVideoRequest() { pnl_Req->hide(); }

TfrmPrivateRcvForm* PrivateMicControls::Window(std::int32_t ownerId) const {
  auto it = windows_.find(ownerId);
  return it == windows_.end() ? nullptr : it->second.data();
}

std::size_t PrivateMicControls::WindowCount() const {
  std::size_t n = 0;
  // Only entries whose window still exists and is not closed are counted.
  for (const auto& [id, w] : windows_) n += w && !w->Closed();
  return n;
}

void PrivateMicControls::OpenPrivateWindow(std::int32_t ownerId, const QString& caption, std::uint32_t ip,
                                           std::uint16_t port) {
  // Any existing window for the same owner is stopped and scheduled for deletion first.
  ClosePrivateWindow(ownerId);
  auto* w = new TfrmPrivateRcvForm(ownerId, room_.Session().Engine, art_.videoIdle, &owner_);
  w->AttachSession(&room_.Session());
  w->SetLogo(art_.videoLogo);
  w->SetUserActions(UserActions(room_.Mics()));
  // The receiver is created and the mic user set before receiving starts.
  w->CreateReceiver();
  w->SetMicUser(ownerId);
  w->StartReceive(ip, port);
  w->SetCaption(caption);
  // The close callback notifies the private-mic logic first, then removes the window, whose
  // deletion is deferred.
  w->SetOnClose([this, ownerId] {
    room_.PrivateMics().WindowClosed(ownerId);
    ClosePrivateWindow(ownerId);
  });
  windows_[ownerId] = w;
  // n includes the new window, so the first window sits at the anchor's left edge and the third at
  // twice the window width plus 20 pixels to its right.
  const int n = static_cast<int>(WindowCount());
  w->move(anchor_.mapToGlobal(QPoint((n - 1) * (w->width() + kWindowGap), 0)));
  w->show();
}

void PrivateMicControls::ClosePrivateWindow(std::int32_t ownerId) {
  auto it = windows_.find(ownerId);
  if (it == windows_.end()) return;
  if (TfrmPrivateRcvForm* w = it->second.data()) {
    w->StopReceive();
    w->hide();
    // Not at once: the close button's own click may still be on the stack.
    w->deleteLater();
  }
  // The entry is dropped even when its window is already gone.
  windows_.erase(it);
}

void PrivateMicControls::CloseAll() {
  while (!windows_.empty()) ClosePrivateWindow(windows_.begin()->first);
}

}  // namespace orv::room
