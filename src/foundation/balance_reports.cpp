/*
 * Holds no state: it exists only to carry the changed signal.
 */
#include "foundation/balance_reports.h"

namespace orv::foundation {

BalanceReports::BalanceReports(QObject* parent) : QObject(parent) {}

}  // namespace orv::foundation
