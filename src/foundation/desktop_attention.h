#pragma once
// Attention for a message addressed to the user while its window is in the
// background: the window flashes (urgency hint) as always, and where a tray
// can show messages, a desktop notification says what arrived.
#include <QString>
#include <functional>

class QWidget;

namespace orv::foundation {

enum class Attention {
  None,         // the window is active: the user sees the message
  TrayMessage,  // a desktop notification through the tray, besides the flash
  UrgencyHint,  // no tray that shows messages: the flash alone
};

// The decision alone, without widgets.
Attention ChooseAttention(bool windowActive, bool trayAvailable, bool trayShowsMessages);

// The tray's way of showing a notification (title, text); the tray window
// sets it while it exists and clears it (an empty function) when it goes.
using TrayMessenger = std::function<void(const QString& title, const QString& text)>;
struct TrayPresence {
  bool available = false;      // a tray is there and the icon is shown
  bool showsMessages = false;  // it shows balloon messages / notifications
};
void SetTrayMessenger(TrayMessenger messenger, std::function<TrayPresence()> presence);

// Flashes `window` and, where chosen, shows `text` as a notification titled
// with the window's title. Returns what was done.
Attention DrawAttention(QWidget* window, const QString& text);

}  // namespace orv::foundation
