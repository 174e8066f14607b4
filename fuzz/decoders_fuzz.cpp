// Feeds every input to every decoder of the three catalogues (each decoded
// record is encoded back and decoded again) and to the GBK converters.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wire/catalogue.h"
#include "wire/gbk.h"

using namespace orv::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  for (auto table : {hallRoomCatalogue(), imCatalogue(), gameCatalogue()})
    for (const auto& e : table) e.tryDecode(bytes);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = gbkToUtf8(text);
  (void)utf8ToGbk(utf8);
  (void)utf8ToGbk(text);
  (void)gbkCutLength(text, size / 2);
  return 0;
}
