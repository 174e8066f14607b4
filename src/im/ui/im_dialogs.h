#pragma once
// The questions the IM windows ask (a friend request, a deletion, closing
// during a call, the id of a friend to add), behind hooks so that the hall
// gives them its skinned boxes and tests answer them. Empty hooks: plain Qt boxes.
#include <QString>
#include <functional>

class QWidget;

namespace orv::im {

struct ImDialogs {
  // A Yes/No question; true when answered Yes.
  std::function<bool(QWidget* parent, const QString& caption, const QString& text)> confirm;
  // A one-line input; true and the typed text when confirmed.
  std::function<bool(QWidget* parent, const QString& caption, const QString& prompt, QString& value)> input;

  bool Confirm(QWidget* parent, const QString& caption, const QString& text) const;
  bool Input(QWidget* parent, const QString& caption, const QString& prompt, QString& value) const;
};

}  // namespace orv::im
