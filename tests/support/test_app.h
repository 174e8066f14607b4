#pragma once
// The one application object of every test program that needs Qt, and the
// loop that waits for something to happen.
#include <functional>

class QApplication;

namespace orv::testing {

// A QApplication on the offscreen platform (unless the environment chose
// one), prepared for web views: their sandbox off as root, no GPU, shared
// OpenGL contexts. Never destroyed: it outlives every static of the tests.
QApplication& EnsureApp();

// Turns the event loop until `done` holds; false when it still does not after
// `limitMs` (a safety net against a hang, not a timing assertion).
bool RunUntil(const std::function<bool()>& done, int limitMs = 20000);

}  // namespace orv::testing
