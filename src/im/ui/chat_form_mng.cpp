/*
 * Keeps one chat window per friend id in a map of guarded pointers. A window deletes itself on
 * close, which nulls its entry; FindForm then yields nullptr and OpenForm builds a fresh window in
 * the same slot.
 */
#include "im/ui/chat_form_mng.h"

namespace orv::im {

TIMChatFormMng::TIMChatFormMng(ImController& im, ImChatWindowSetup setup, QObject* parent)
    : QObject(parent), im_(im), setup_(std::move(setup)) {}

TIMChatFormMng::~TIMChatFormMng() {
  // Windows are built without a parent, so the manager deletes those still alive.
  for (auto& [id, form] : forms_)
    if (form) delete form.data();
}

TIMChatForm* TIMChatFormMng::FindForm(std::int32_t friendId) const {
  const auto it = forms_.find(friendId);
  return it == forms_.end() ? nullptr : it->second.data();
}

TIMChatForm* TIMChatFormMng::OpenForm(std::int32_t friendId) {
  TIMChatForm* form = FindForm(friendId);
  if (!form) {
    // No window is made for an id the user manager does not know: nullptr.
    if (!im_.Users().FindUser(friendId)) return nullptr;
    form = new TIMChatForm(im_, friendId, setup_);
    forms_[friendId] = form;
  }
  if (!form->isVisible()) form->show();
  return form;
}

ImChat* TIMChatFormMng::Find(std::int32_t friendId) {
  TIMChatForm* form = FindForm(friendId);
  return form ? &form->Chat() : nullptr;
}

ImChat* TIMChatFormMng::Open(std::int32_t friendId) {
  TIMChatForm* form = OpenForm(friendId);
  return form ? &form->Chat() : nullptr;
}

void TIMChatFormMng::OwnBalancesChanged() {
  for (auto& [id, form] : forms_)
    if (form) form->BalancesChanged();
}

}  // namespace orv::im
