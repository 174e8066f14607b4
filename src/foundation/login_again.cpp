#include "foundation/login_again.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

namespace orv::foundation {
namespace {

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
    // A new process starts at the login window with the saved settings; the
    // parameters are passed on so that the updater rule stays as it was.
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    if (QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments)) QCoreApplication::quit();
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

QString LoginAgainQuestion() { return QStringLiteral("是否重新登录？"); }

LoginAgainOffer& loginAgain() { return current ? *current : questionBox(); }

LoginAgainOffer* setLoginAgain(LoginAgainOffer* offer) {
  LoginAgainOffer* previous = current;
  current = offer;
  return previous;
}

}  // namespace orv::foundation
