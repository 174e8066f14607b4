/*
 * Exercises RecordList, a bounded list of fixed-size records under unique int32 keys that keeps
 * the order in which records were added. Prepare is called before the records are walked by index.
 * The file tests save a three-room list into a folder of their own and check the exact file size
 * and a round trip in order. They also check that a damaged, missing or unwritable file makes load
 * or save fail and leaves an already filled list untouched.
 */
#include "transport/record_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orv::transport {
namespace {

namespace fs = std::filesystem;

// A favourite room: int32 id, then the name as a short text of 50 bytes, padding.
std::array<std::uint8_t, 56> Room(std::int32_t id, const std::string& name) {
  // The id sits in bytes 0-3, the name length in byte 4, and the name from byte 5. All other bytes
  // stay zero, so two rooms built from the same id and name compare equal with memcmp. The name
  // must fit in 51 bytes.
  std::array<std::uint8_t, 56> r{};
  std::memcpy(r.data(), &id, 4);
  r[4] = static_cast<std::uint8_t>(name.size());
  std::memcpy(r.data() + 5, name.data(), name.size());
  return r;
}

class RecordListFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name combines the run's random seed and the test's name, so concurrent or
    // repeated runs do not share files. remove_all first clears anything an aborted run left
    // behind.
    dir = fs::temp_directory_path() /
          ("orv_record_list_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = dir / "Rooms.dat";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::uint8_t> ReadFile() const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFile(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Keys are added out of numeric order and one is negative, so a load that sorted the keys or
  // mishandled their sign would show.
  RecordList SavedList() const {
    RecordList list;
    list.Init(1000, 56);
    list.Add(101, Room(101, "lobby").data(), 56);
    list.Add(7, Room(7, "music").data(), 56);
    list.Add(-3, Room(-3, "odd").data(), 56);
    return list;
  }

  fs::path dir;
  fs::path path;
};

TEST(RecordList, KeysAreUniqueAndCountIsBounded) {
  RecordList list;
  list.Init(2, 56);
  EXPECT_TRUE(list.Add(1, Room(1, "a").data(), 56));
  EXPECT_FALSE(list.Add(1, Room(1, "again").data(), 56));
  EXPECT_TRUE(list.Exists(1));
  EXPECT_TRUE(list.Add(2, Room(2, "b").data(), 56));
  // The maximum count given to Init is 2, so a third key is refused until a Delete frees a place.
  EXPECT_FALSE(list.Add(3, Room(3, "c").data(), 56));  // full
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.Delete(1));
  EXPECT_FALSE(list.Delete(1));
  EXPECT_FALSE(list.Exists(1));
  EXPECT_TRUE(list.Add(3, Room(3, "c").data(), 56));
}

TEST(RecordList, WalksInTheOrderAddedWithShortRecordsZeroFilled) {
  RecordList list;
  list.Init(10, 8);
  const char longer[12] = "0123456789";
  // A record shorter than the record size of 8 is zero-filled; a longer one is cut to 8 bytes.
  list.Add(5, "ab", 2);
  list.Add(1, longer, 12);
  list.Prepare();
  const std::uint8_t* r = nullptr;
  std::int32_t key = 0;
  ASSERT_TRUE(list.GetByIndex(0, r));
  EXPECT_EQ(0, std::memcmp(r, "ab\0\0\0\0\0\0", 8));
  ASSERT_TRUE(list.GetKeyByIndex(1, key));
  EXPECT_EQ(key, 1);
  ASSERT_TRUE(list.GetByIndex(1, r));
  EXPECT_EQ(0, std::memcmp(r, "01234567", 8));  // cut to the record size
  EXPECT_FALSE(list.GetByIndex(2, r));
  EXPECT_FALSE(list.GetByIndex(-1, r));
}

TEST_F(RecordListFile, SaveAndLoadGiveTheSameRecordsInTheSameOrder) {
  ASSERT_TRUE(SavedList().SaveToFile(path));
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
  // A 16-byte header, then each record as 4 key bytes plus 56, then a 4-byte checksum: 16 + 180 +
  // 4 = 200.
  EXPECT_EQ(fs::file_size(path), 16u + 3u * 60u + 4u);

  RecordList loaded;
  loaded.Init(1000, 56);
  ASSERT_TRUE(loaded.LoadFromFile(path));
  ASSERT_EQ(loaded.Count(), 3);
  const std::int32_t keys[] = {101, 7, -3};
  const char* names[] = {"lobby", "music", "odd"};
  for (int i = 0; i < 3; ++i) {
    const std::uint8_t* r = nullptr;
    std::int32_t key = 0;
    ASSERT_TRUE(loaded.GetByIndex(i, r));
    loaded.GetKeyByIndex(i, key);
    EXPECT_EQ(key, keys[i]);
    EXPECT_EQ(0, std::memcmp(r, Room(keys[i], names[i]).data(), 56));
  }

  // Saving over an existing file replaces it.
  RecordList fewer;
  fewer.Init(1000, 56);
  fewer.Add(9, Room(9, "x").data(), 56);
  ASSERT_TRUE(fewer.SaveToFile(path));
  ASSERT_TRUE(loaded.LoadFromFile(path));
  EXPECT_EQ(loaded.Count(), 1);
}

TEST_F(RecordListFile, EmptyListRoundTrips) {
  RecordList empty;
  empty.Init(1000, 56);
  ASSERT_TRUE(empty.SaveToFile(path));
  // The target already holds three records; loading the empty file must leave none.
  RecordList loaded = SavedList();
  ASSERT_TRUE(loaded.LoadFromFile(path));
  EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(RecordListFile, DamagedFilesLoadNothingAndLeaveTheListAsItWas) {
  ASSERT_TRUE(SavedList().SaveToFile(path));
  const std::vector<std::uint8_t> good = ReadFile();

  struct Damage {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // with changes a single byte of the good file; cut keeps only its first n bytes.
  auto with = [&](std::size_t at, std::uint8_t value) {
    auto b = good;
    if (at < b.size()) b[at] = value;
    return b;
  };
  auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
  };
  auto longer = good;
  longer.push_back(0);
  // Offsets 4, 8 and 12 are the header fields named by the cases. Offset 16+4+6 skips the header
  // and the first key, then lands on byte 6 of the first room, the second character of "lobby".
  const std::vector<Damage> cases = {
      {"empty", {}},
      {"head only", cut(16)},
      {"cut inside a record", cut(40)},
      {"missing checksum", cut(good.size() - 4)},
      {"one byte too many", longer},
      {"other magic", with(0, 'X')},
      {"newer version", with(4, 2)},
      {"other record size", with(8, 57)},
      {"count larger than the records", with(12, 4)},
      {"count as large as it goes", with(15, 0xFF)},
      {"flipped bit in a name", with(16 + 4 + 6, good[16 + 4 + 6] ^ 0x01)},
      {"flipped bit in the checksum", with(good.size() - 1, good.back() ^ 0x80)},
  };
  for (const auto& c : cases) {
    WriteFile(c.bytes);
    RecordList list;
    list.Init(1000, 56);
    // Each case loads into a list that already holds key 42; a failed load must keep it there.
    list.Add(42, Room(42, "kept").data(), 56);
    EXPECT_FALSE(list.LoadFromFile(path)) << c.name;
    EXPECT_EQ(list.Count(), 1) << c.name;
    EXPECT_TRUE(list.Exists(42)) << c.name;
  }
}

TEST_F(RecordListFile, MissingFileOrFolderFailsQuietly) {
  RecordList list = SavedList();
  EXPECT_FALSE(list.LoadFromFile(dir / "absent.dat"));
  EXPECT_EQ(list.Count(), 3);
  // Save fails when the folder is missing, rather than creating it.
  EXPECT_FALSE(list.SaveToFile(dir / "no such folder" / "Rooms.dat"));
}

TEST_F(RecordListFile, ListOfASmallerMaximumTakesTheFirstRecords) {
  ASSERT_TRUE(SavedList().SaveToFile(path));
  RecordList small;
  // A list whose maximum is 2 still loads successfully, taking the first two records in file order
  // (101 and 7) and leaving out -3.
  small.Init(2, 56);
  ASSERT_TRUE(small.LoadFromFile(path));
  EXPECT_EQ(small.Count(), 2);
  EXPECT_TRUE(small.Exists(101));
  EXPECT_TRUE(small.Exists(7));
}

}  // namespace
}  // namespace orv::transport
