// The ProDOS types of DOS types and back, and preservation names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dos33/file_types.h"
#include "types/dos_prodos_types.h"
#include "types/preservation_name.h"

namespace dfy {
namespace {

// The table as the man page gives it, both ways.
struct Pair {
  char letter;
  std::uint8_t dos;
  std::uint8_t prodos;
  std::uint16_t aux;  // for a binary file loaded at $1234
};
constexpr Pair pairs[] = {
    {'T', 0x00, 0x04, 0x0000}, {'I', 0x01, 0xFA, 0x0000},
    {'A', 0x02, 0xFC, 0x0801}, {'B', 0x04, 0x06, 0x1234},
    {'S', 0x08, 0xF2, 0x0000}, {'R', 0x10, 0xFE, 0x0000},
    {'X', 0x20, 0xF3, 0x0000}, {'Y', 0x40, 0xF4, 0x0000},
};

TEST(DosProdosTypes, EachTypeBothWays) {
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.letter);
    EXPECT_EQ(type_letter(p.dos), p.letter);
    const DosProdosType* row = prodos_type_of_dos(p.dos);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->prodos, p.prodos);
    // The load address 0x1234 is offered to every type, but only B gives it back; A still yields
    // 0x0801 and the others 0.
    EXPECT_EQ(prodos_aux_type(*row, 0x1234), p.aux);
    // Locked or not.
    EXPECT_EQ(prodos_type_of_dos(static_cast<std::uint8_t>(p.dos | 0x80)), row);
    const DosProdosType* back = dos_type_of_prodos(p.prodos);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<std::uint8_t>(back->dos), p.dos);
  }
}

TEST(DosProdosTypes, EveryDosTypeHasOneProdosType) {
  // Equal sizes, a row found for each DOS type and no ProDOS type repeated together make the match
  // one to one, with no table row left over.
  EXPECT_EQ(std::size(dos_prodos_types), std::size(file_types));
  std::set<std::uint8_t> prodos;
  for (const FileTypeRow& row : file_types) {
    const DosProdosType* p =
        prodos_type_of_dos(static_cast<std::uint8_t>(row.type));
    ASSERT_NE(p, nullptr) << row.letter;
    // insert reports false in second when the value is already in the set, so two DOS types
    // sharing a ProDOS type fail here.
    EXPECT_TRUE(prodos.insert(p->prodos).second) << row.letter;
    // A binary file's aux type is its load address, and only a binary
    // file's.
    EXPECT_EQ(p->aux_is_load_address, has_load_address(row)) << row.letter;
  }
}

TEST(DosProdosTypes, TypesWithoutACounterpart) {
  // 0xFF is 0x7F with the lock bit set, so an unknown type must stay unknown when locked.
  for (const std::uint8_t dos : {0x03, 0x05, 0x7F, 0xFF}) {
    EXPECT_EQ(prodos_type_of_dos(dos), nullptr) << int{dos};
  }
  // 0xF1 and 0xF5 lie just outside the run 0xF2 to 0xF4 that S, X and Y use. 0x00 is text as a DOS
  // type but has no row as a ProDOS type.
  for (const std::uint8_t prodos : {0x00, 0x0F, 0xF1, 0xF5, 0xFF, 0xE0}) {
    EXPECT_EQ(dos_type_of_prodos(prodos), nullptr) << int{prodos};
  }
  // The table is usable where a constant is needed.
  static_assert(dos_type_of_prodos(0x06)->dos == FileType::binary);
  // A lookup that returned null would stop the build here, since a constant expression cannot
  // dereference it.
  static_assert(prodos_type_of_dos(0x02)->aux_type == 0x0801);
}

TEST(PreservationNames, ReadsTheSuffix) {
  struct Case {
    const char* name;
    bool found;
    const char* stem = "";
    std::uint8_t type = 0;
    std::uint16_t aux = 0;
  };
  // The suffix is the last seven characters, '#' and six hex digits in either case: two for the
  // type, then four for the aux type, high byte first. So "A#B#ffffff" keeps "A#B" as its stem,
  // while "A#060300#" has no suffix because a '#' follows the digits.
  const Case cases[] = {
      {"HELLO#fc0801", true, "HELLO", 0xFC, 0x0801},
      {"HELLO#FC0801", true, "HELLO", 0xFC, 0x0801},
      {"beep.bin#06aB00", true, "beep.bin", 0x06, 0xAB00},
      {"#000000", true, "", 0x00, 0x0000},
      {"A#B#ffffff", true, "A#B", 0xFF, 0xFFFF},
      {"A#060300#", false},
      {"HELLO", false},
      {"HELLO#fc080", false},    // five digits
      {"HELLO#fc08011", false},  // seven
      {"HELLO#fg0801", false},
      {"HELLO#fc 801", false},
      {"HELLO#-c0801", false},
      {"HELLO.fc0801", false},
      {"#fc080", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PreservationName name = parse_preservation_name(c.name);
    EXPECT_EQ(name.found, c.found);
    // The stem and numbers are checked only for names that have a suffix; the other rows leave
    // them at their defaults.
    if (!c.found) continue;
    EXPECT_EQ(name.stem, c.stem);
    EXPECT_EQ(name.file_type, c.type);
    EXPECT_EQ(name.aux_type, c.aux);
  }
}

TEST(PreservationNames, WritesTheSuffixInLowerCase) {
  EXPECT_STREQ(preservation_suffix(0xFC, 0x0801).data(), "#fc0801");
  EXPECT_STREQ(preservation_suffix(0x06, 0xABCD).data(), "#06abcd");
  EXPECT_STREQ(preservation_suffix(0x00, 0x0000).data(), "#000000");
  EXPECT_STREQ(preservation_suffix(0xFF, 0xFFFF).data(), "#ffffff");
  // And reads back what it wrote.
  for (unsigned type = 0; type < 256; ++type) {
    for (const std::uint16_t aux : {0x0000, 0x0801, 0x1F2E, 0xFFFF}) {
      const std::string name =
          std::string("F") +
          preservation_suffix(static_cast<std::uint8_t>(type), aux).data();
      const PreservationName read = parse_preservation_name(name);
      ASSERT_TRUE(read.found) << name;
      EXPECT_EQ(read.stem, "F");
      EXPECT_EQ(read.file_type, type);
      EXPECT_EQ(read.aux_type, aux);
    }
  }
}

}  // namespace
}  // namespace dfy
