#include "foundation/login_again.h"

#include <QApplication>
#include <QMessageBox>

namespace orv::foundation {
namespace {

bool restartRequested = false;

class QuestionBoxOffer final : public LoginAgainOffer {
 public:
  void Offer(const QString& reason) override {
    // One box at a time: a second loss while the question is open adds nothing.
    if (open_) return;
    open_ = true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"),
                    reason + QStringLiteral("\n\n") + LoginAgainQuestion(), QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    const bool again = box.exec() == QMessageBox::Yes;
    open_ = false;
    if (!again) return;
    // The program's main starts a new process at the login window with the
    // saved settings once this one has left its event loop. exit, not quit:
    // quit first asks every window to close, and the hall refuses (it hides
    // instead), so the program would stay as it is.
    restartRequested = true;
    QCoreApplication::exit(0);
  }

 private:
  bool open_ = false;
};

QuestionBoxOffer& questionBox() {
  static QuestionBoxOffer offer;
  return offer;
}
LoginAgainOffer* current = nullptr;

}  // namespace

bool RestartRequested() { return restartRequested; }

QString LoginAgainQuestion() { return QStringLiteral("是否重新登录？"); }

LoginAgainOffer& loginAgain() { return current ? *current : questionBox(); }

LoginAgainOffer* setLoginAgain(LoginAgainOffer* offer) {
  LoginAgainOffer* previous = current;
  current = offer;
  return previous;
}

}  // namespace orv::foundation
