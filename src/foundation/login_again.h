#pragma once
// What the client does when its room or hall has let the user go (the
// server removed him, or it no longer answers): it says why and offers to
// log in again. Behind an interface, so that tests see the offer instead of
// a modal box.
#include <QString>

namespace orv::foundation {

class LoginAgainOffer {
 public:
  virtual ~LoginAgainOffer() = default;
  // Shows `reason` and asks whether to log in again; when the user agrees,
  // the program starts anew at its login window and this one ends.
  virtual void Offer(const QString& reason) = 0;
};

// True once the user agreed to log in again: the program's main starts its
// successor after the event loop ended and this client stopped answering
// later starts (else the successor would hand itself over to this one).
bool RestartRequested();

// The question the offer asks below the reason.
QString LoginAgainQuestion();

// The offer in use: a question box unless a test installed its own.
LoginAgainOffer& loginAgain();
// Replaces the offer in use (nullptr restores the box); returns the previous one.
LoginAgainOffer* setLoginAgain(LoginAgainOffer* offer);

}  // namespace orv::foundation
