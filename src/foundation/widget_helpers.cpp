/*
 * Creates buttons and frames owned by `parent` and names them from a Latin-1 `name`, so the same
 * name can find them later; an empty hint leaves no tool tip.
 */
#include "foundation/widget_helpers.h"

#include <QFrame>
#include <QPushButton>

namespace orv::foundation {

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

QFrame* NamedPanel(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  f->setObjectName(QString::fromLatin1(name));
  return f;
}

}  // namespace orv::foundation
