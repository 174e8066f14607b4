#pragma once
// A window's widget by its component name; the test fails (and gets nullptr)
// when there is none.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>

namespace orv::testing {

template <class T>
T* FindChild(const QObject* root, const char* name) {
  T* child = root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  if (!child) ADD_FAILURE() << "no child named " << name;
  return child;
}

}  // namespace orv::testing
