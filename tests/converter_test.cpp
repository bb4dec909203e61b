// The converters of `out` and the filler of `in` on bytes alone: a file's
// bytes in a view (contiguous, or data sectors and holes) and what each
// writes, and host sources of every length around a sector's end.
#include <stdio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/applesoft.h"
#include "convert/extract.h"
#include "convert/integer_basic.h"
#include "convert/records.h"
#include "dos33/fill_file.h"
#include "support/dfy_test.h"

namespace dfy::test {
namespace {

// What a converter writes of `file`, as text.
std::string written(FileConverter convert, const FileView& file) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  convert(file, out);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

std::string written(FileConverter convert, const Bytes& bytes) {
  return written(convert, FileView{bytes});
}

// The bytes padded with zeros to whole sectors, as a file's data sectors.
Bytes sectors(Bytes bytes) {
  bytes.resize((bytes.size() + 255) / 256 * 256);
  return bytes;
}

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

TEST(ConverterTest, TextEndsAtTheFirstZeroByte) {
  struct Case {
    Bytes data;
    std::string text;
  };
  const std::vector<Case> cases{
      {sectors(dos_text("HELLO\nWORLD\n")), "HELLO\nWORLD\n"},
      // Bit 7 is cleared; 0x80 is text, written as a zero byte.
      {sectors({0xC1, 0x80, 0x41, 0x8D, 0x0D}), std::string("A\0A\n\n", 5)},
      // Text running on into a second sector, and ending at its end.
      {Bytes(512, 0xC2), std::string(512, 'B')},
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(extract_text, c.data), c.text);
  }
}

TEST(ConverterTest, BinaryBodyEndsAtItsLengthOrTheData) {
  Bytes data = sectors({0x00, 0x03, 0x05, 0x00, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(written(extract_binary, data), std::string("\1\2\3\4\5", 5));
  // A length past the data gives what there is: 252 bytes of one sector.
  data[2] = 0xFF;
  data[3] = 0x7F;
  EXPECT_EQ(written(extract_binary, data).size(), 252u);
  data[2] = 0;
  data[3] = 0;
  EXPECT_EQ(written(extract_binary, data), "");
  EXPECT_EQ(written(extract_binary, Bytes{}), "");
}

TEST(ConverterTest, RawCopyReadsHolesAsZeros) {
  Bytes data(512);
  data[0] = 'a';
  data[256] = 'c';
  const std::vector<std::uint16_t> blocks{0, hole_block, 1};
  const FileView file{data, blocks};
  EXPECT_EQ(file.size(), 768u);
  std::string expected(768, '\0');
  expected[0] = 'a';
  expected[512] = 'c';
  EXPECT_EQ(written(extract_raw, file), expected);
}

// An Applesoft program: the length, then each line's link, number and text.
Bytes applesoft_program(const std::vector<std::pair<int, Bytes>>& lines) {
  Bytes body{0, 0};
  for (const auto& [number, text] : lines) {
    body.push_back(0x01);  // any link but zero
    body.push_back(0x08);
    body.push_back(static_cast<std::uint8_t>(number));
    body.push_back(static_cast<std::uint8_t>(number >> 8));
    body.insert(body.end(), text.begin(), text.end());
    body.push_back(0);
  }
  body.push_back(0);
  body.push_back(0);
  return body;
}

TEST(ConverterTest, ApplesoftListsUpToTheZeroLink) {
  const std::uint8_t print = 0xBA;
  const std::uint8_t go_to = 0xAB;
  Bytes program = applesoft_program(
      {{10, {print, '"', 'H', 'I', '"'}}, {20, {go_to, '1', '0'}}});
  const std::string listing = "\n 10  PRINT \"HI\"\n 20  GOTO 10\n\n";
  EXPECT_EQ(written(list_applesoft, sectors(program)), listing);
  // What follows the zero link is no part of the program.
  Bytes saved_again = sectors(program);
  saved_again[program.size()] = 0x01;
  saved_again[program.size() + 1] = 0x08;
  EXPECT_EQ(written(list_applesoft, saved_again), listing);
  // A file cut short in a line's header lists what came before, no more.
  program.resize(program.size() - 2);
  EXPECT_EQ(written(list_applesoft, program),
            "\n 10  PRINT \"HI\"\n 20  GOTO 10");
  EXPECT_EQ(written(list_applesoft, Bytes{}), "");
}

TEST(ConverterTest, ApplesoftLineRunsOnAcrossSectors) {
  // A line whose text crosses from the first data sector into the second
  // lists as it does from bytes in one piece.
  Bytes text(300, 'X');
  const Bytes program = sectors(applesoft_program({{7, text}}));
  const std::vector<std::uint16_t> blocks{0, 1};
  const std::string listing = "\n 7 " + std::string(300, 'X') + "\n\n";
  EXPECT_EQ(written(list_applesoft, program), listing);
  EXPECT_EQ(written(list_applesoft, FileView{program, blocks}), listing);
}

TEST(ConverterTest, IntegerListsUpToTheProgramLength) {
  const std::uint8_t go_to = 0x5F;
  const std::uint8_t end_of_line = 0x01;
  // 10 GOTO 10, its constant a digit byte and a 16-bit value.
  const Bytes line{8, 10, 0, go_to, 0xB1, 10, 0, end_of_line};
  Bytes program{static_cast<std::uint8_t>(line.size()), 0};
  program.insert(program.end(), line.begin(), line.end());
  EXPECT_EQ(written(list_integer, sectors(program)), "\n   10  GOTO 10\n\n");
  // A shorter length stops the listing within the line.
  program[0] = 4;
  EXPECT_EQ(written(list_integer, sectors(program)), "\n   10  GOTO \n\n");
  EXPECT_EQ(written(list_integer, Bytes{}), "");
}

std::string records(const FileView& file, std::uint16_t length, bool whole) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  list_records(file, length, whole, out);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(ConverterTest, RecordsGiveALineForEachRecordThatHoldsData) {
  Bytes data(512);
  const Bytes first = dos_text("ANN\nSMITH, J\n");
  std::copy(first.begin(), first.end(), data.begin());
  const Bytes third = dos_text("BOB\n");
  std::copy(third.begin(), third.end(), data.begin() + 20);
  data[256] = 0xC3;  // 'C' in a record of the second sector
  const std::vector<std::uint16_t> blocks{0, hole_block, 1};
  const FileView file{data, blocks};
  // Records of 10 bytes: 0 holds ANN and the second field as far as the
  // record goes, 1 the rest of it, 2 BOB; the hole's records give nothing,
  // and the record it ends in has no text left for the C after it.
  EXPECT_EQ(records(file, 10, true), "0,ANN,\"SMITH,\"\n1, J\n2,BOB\n51,\n");
  // Cut short by damage, the last record is left as far as it came.
  EXPECT_EQ(records(file, 1000, false), "0,ANN,\"SMITH, J\"");
  EXPECT_EQ(records(file, 1000, true), "0,ANN,\"SMITH, J\"\n");
}

// What fill_file lays out of a host source.
Bytes filled(ImportMode mode, bool sparse, const Bytes& source,
             std::uint16_t base = 0x2000, std::size_t* holes = nullptr) {
  std::FILE* in = std::tmpfile();
  if (!source.empty()) std::fwrite(source.data(), 1, source.size(), in);
  std::rewind(in);
  const FilledFile& file = fill_file(mode, sparse, in, {}, base);
  EXPECT_TRUE(file.exhausted);
  Bytes out(file.view.size());
  file.view.copy(0, out);
  if (holes != nullptr) {
    *holes = 0;
    for (const std::uint16_t b : file.view.blocks)
      *holes += b == hole_block ? 1 : 0;
  }
  std::fclose(in);
  return out;
}

TEST(ConverterTest, FillerTakesSourcesOfEveryLengthAroundASectorsEnd) {
  for (std::size_t length : {0, 1, 251, 252, 253, 255, 256, 257, 511, 512}) {
    SCOPED_TRACE("length " + std::to_string(length));
    Bytes source(length);
    for (std::size_t i = 0; i < length; ++i)
      source[i] = static_cast<std::uint8_t>('a' + i % 26);
    // Raw: the bytes, then zeros to the sector's end; at least one sector.
    const Bytes raw = filled(ImportMode::raw, false, source);
    EXPECT_EQ(raw.size(), std::max<std::size_t>(1, (length + 255) / 256) * 256);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), raw.begin()));
    // Binary: the address, the length, the bytes after them.
    const Bytes binary = filled(ImportMode::binary, false, source, 0x0300);
    EXPECT_EQ(binary.size(),
              std::max<std::size_t>(1, (length + 4 + 255) / 256) * 256);
    EXPECT_EQ(Bytes(binary.begin(), binary.begin() + 4),
              (Bytes{0x00, 0x03, static_cast<std::uint8_t>(length),
                     static_cast<std::uint8_t>(length >> 8)}));
    EXPECT_TRUE(std::equal(source.begin(), source.end(), binary.begin() + 4));
    // Text: bit 7 set on every byte.
    const Bytes text = filled(ImportMode::text, false, source);
    EXPECT_EQ(text.size(), raw.size());
    for (std::size_t i = 0; i < length; ++i)
      EXPECT_EQ(text[i], source[i] | 0x80);
  }
}

TEST(ConverterTest, FillerStoresEachLineEndAsOneReturn) {
  // CR LF is one line end even where it spans two sectors.
  Bytes source(255, 'x');
  source.push_back('\r');
  source.push_back('\n');
  source.push_back('y');
  const Bytes text = filled(ImportMode::text, false, source);
  ASSERT_EQ(text.size(), 512u);
  EXPECT_EQ(text[255], 0x8D);
  EXPECT_EQ(text[256], 0xF9);
  EXPECT_EQ(text[257], 0);
  const Bytes lines = filled(ImportMode::text, false, bytes_of("a\rb\nc"));
  EXPECT_EQ(Bytes(lines.begin(), lines.begin() + 6),
            (Bytes{0xE1, 0x8D, 0xE2, 0x8D, 0xE3, 0}));
}

TEST(ConverterTest, SparseFillerKeepsBlocksOfZerosAsHoles) {
  Bytes source(3 * 256 + 10);
  source[0] = 'a';
  source[2 * 256] = 'c';
  std::size_t holes = 0;
  const Bytes laid = filled(ImportMode::raw, true, source, 0, &holes);
  ASSERT_EQ(laid.size(), 4u * 256);
  EXPECT_EQ(holes, 2u);  // the second block, and the zeros at the end
  EXPECT_TRUE(std::equal(source.begin(), source.end(), laid.begin()));
  filled(ImportMode::raw, true, Bytes{}, 0, &holes);
  EXPECT_EQ(holes, 1u);  // an empty source is one hole
}

}  // namespace
}  // namespace dfy::test
