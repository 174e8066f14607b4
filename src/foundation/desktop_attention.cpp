/*
 * Keeps one process-wide tray hook, a messenger plus a presence query set by the tray window, and
 * uses it to pick for each message between nothing, the alert flash alone, or the flash together
 * with a tray notification.
 */
#include "foundation/desktop_attention.h"

#include <QApplication>
#include <QWidget>

namespace orv::foundation {
namespace {

struct Tray {
  TrayMessenger messenger;
  std::function<TrayPresence()> presence;
};

Tray& tray() {
  static Tray t;
  return t;
}

}  // namespace

Attention ChooseAttention(bool windowActive, bool trayAvailable, bool trayShowsMessages) {
  if (windowActive) return Attention::None;
  if (trayAvailable && trayShowsMessages) return Attention::TrayMessage;
  return Attention::UrgencyHint;
}

void SetTrayMessenger(TrayMessenger messenger, std::function<TrayPresence()> presence) {
  tray().messenger = std::move(messenger);
  tray().presence = std::move(presence);
}

Attention DrawAttention(QWidget* window, const QString& text) {
  if (!window) return Attention::None;
  const TrayPresence presence = tray().presence ? tray().presence() : TrayPresence{};
  // A tray counts as available only while a messenger is also set, so after the tray window clears
  // it the choice falls back to the flash alone.
  const Attention way =
      ChooseAttention(window->isActiveWindow(), presence.available && tray().messenger, presence.showsMessages);
  if (way == Attention::None) return way;
  QApplication::alert(window);
  if (way == Attention::TrayMessage) tray().messenger(window->windowTitle(), text);
  return way;
}

}  // namespace orv::foundation
