// Under the leak checker: GLib and the sound server's client library keep
// process-wide allocations (thread pools, type tables, the device probe's
// context) that they never free. They are not the engine's; only those two
// libraries are excused.
extern "C" const char* __lsan_default_suppressions();  // NOLINT: the leak checker's hook
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\n"
         "leak:libpulse.so\n";
}
