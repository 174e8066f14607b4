#pragma once
// BalanceReports: the current user's gold and points as the servers report
// them. Every answer that carries the user's new balances (a room gift, the
// dice, an exchange, the loudspeaker, the room or hall login, the
// personal-information answer, an IM gift or the IM login) stores them
// through TBChatCFG::ReportBalances, and every window that shows them (the
// hall's card, the room's labels, the IM chat windows' gift panels) listens
// here, so that none of them goes on showing an amount another one changed.
#include <QObject>
#include <cstdint>

namespace orv::foundation {

class BalanceReports final : public QObject {
  Q_OBJECT
 public:
  explicit BalanceReports(QObject* parent = nullptr);

 signals:
  // The session's current user holds these balances now.
  void changed(std::int32_t gold, std::uint32_t score);
};

}  // namespace orv::foundation
