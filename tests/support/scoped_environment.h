#pragma once
// An environment variable a test changes: on leaving the scope it is what it
// was before (set to its old value, or unset), whatever the test did to it.
#include <QByteArray>
#include <QtGlobal>

namespace orv::testing {

class ScopedEnvironmentVariable {
 public:
  explicit ScopedEnvironmentVariable(const char* name)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {}
  ~ScopedEnvironmentVariable() {
    if (wasSet_)
      qputenv(name_, saved_);
    else
      qunsetenv(name_);
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  const char* name_;
  bool wasSet_;
  QByteArray saved_;
};

}  // namespace orv::testing
