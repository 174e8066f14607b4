#pragma once
// Starting GStreamer once per process and checking that the elements the
// engine builds its pipelines from are installed.
#include <cstdint>
#include <string>

namespace orv::av::gst {

// Initialises GStreamer (once); false with the reason when it cannot start.
bool EnsureGstreamer(std::string* error = nullptr);
// The names of the engine's elements that are not installed, comma-separated;
// empty when all are there (GStreamer must be initialised).
std::string MissingElements();
// Milliseconds on a monotonic clock, for frame times and level ages.
std::uint32_t NowMs();

}  // namespace orv::av::gst
