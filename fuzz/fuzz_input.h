// The layout of one fuzzing input: which command to run, its Apple name,
// type argument and source, and the image, all taken from the fuzzer's
// bytes. Shared by the harness and the seed maker.
//
//   op          1 byte   command, modulo op_count
//   name_len    1 byte   modulo 32, then that many name bytes
//   type_len    1 byte   modulo 8, then that many type argument bytes
//   source_len  2 bytes  little-endian, then that many source bytes
//   image_form  1 byte   bit 0: the rest is the image as it is, which may
//                        be short or long; otherwise the rest is a list of
//                        whole-sector patches over a blank disk, each a
//                        sector number (2 bytes, modulo 560) and 256 bytes
//                        (a short last patch is applied as far as it goes);
//                        bit 1: the image is named disk.po, not disk.dsk,
//                        so that a file of whole blocks other than one
//                        disk's is a block volume
//
// The ops over several images run on the image, then on its first 143,360
// bytes (0xFF past a short image's end) written by the program's own image
// writer in the format the type's first byte picks (NIB without one), then
// on that file as a gzip stream, then on an image that does not exist
// when the name is not empty, then on the source bytes as an image of
// their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dfy::fuzz {

enum class Op : std::uint8_t {
  dir,
  out,      // converted, to a file
  out_raw,  // -r, to a file
  del,
  in,      // the type argument from the input, source from a file
  in_raw,  // -r, the type argument from the input
  lock,
  unlock,
  ren,          // the new name is the source, at most 40 bytes of it
  dir_json,     // dir -j
  check,        // the report goes to a counting stream, its size is bounded
  in_replace,   // in -f, the type argument from the input
  vol,          // shows the volume
  vol_set,      // the type argument is the new volume's text
  mkdisk_boot,  // dfy-mkdisk --boot of the image, the name as --greeting
  mkdisk_from,  // dfy-mkdisk --from the image (both --fs prodos for a
                // type argument that starts with 'p')
  dir_several,  // dir over several images
  dir_json_several,  // dir -j over several images: one line for each
  check_several,     // check over several images: the closing line counts

  unpack,  // into a new folder, removed after the run
  // The source is the manifest, disk.json, of a folder that also holds
  // "a" (the image bytes) and "b" (12,288 of them); the type argument
  // picks the new image's extension.
  pack,
  dir_long,     // dir -l
  out_records,  // out -l, the record length from the type argument
  out_picture,  // out -p, to a file
  out_hex,      // out -x, to a file
  // out -d, to a file; with --65c02 when the type argument is not empty
  out_disassembly,
  // sector, -r to a file, -w from the source: the type argument is the
  // track, the name the sector
  sector,
  sector_raw,
  sector_write,
  // The name as a pattern (a `*` after it): out -v into an empty folder
  // (-r when the type argument is not empty), del -v, lock -v.
  out_pattern,
  del_pattern,
  lock_pattern,
  undel,        // a refused undel leaves the image as it was
  dir_deleted,  // dir -d
  // check --fix, the report counted as check's; a mend refused leaves the
  // image as it was
  check_fix,
  // block, -r to a file, -w from the source: the type argument is the
  // block; a refused -w leaves the image as it was
  block,
  block_raw,
  block_write,
  mkdir,  // a directory of the name (a ProDOS path)
  // in -m -v, the type argument from the input, of two host files: the
  // source, and the source again in a file named by the name (under a
  // folder of its own); a refused name leaves the image as it was
  in_many,
  // in as of the source, an AppleSingle file (with -f when the type
  // argument is not empty); a source refused as none leaves the image as
  // it was
  in_applesingle,
  out_applesingle,  // out --as, to a file
  // out --naps of the name as a pattern (a `*` after it) into an empty
  // folder
  out_naps,
  // in naps of the source under a name ending in '#' and the type
  // argument; a name that keeps no type leaves the image as it was
  in_naps,
};
inline constexpr std::uint8_t op_count = 44;

struct Input {
  Op op = Op::dir;
  std::string name;
  std::string type;
  std::vector<std::uint8_t> source;
  std::vector<std::uint8_t> image;
  bool po_name = false;  // image_form bit 1
};

// Reads an input from the fuzzer's bytes; a field cut short by the end of
// the data is as long as what is left.
Input decode(const std::uint8_t* data, std::size_t size);

// Where the image's bytes begin in an input of the raw image form (the
// image as it is); 0 for an input of patches or one that ends before its
// image form byte.
std::size_t raw_image_offset(const std::uint8_t* data, std::size_t size);

// A run of bytes of an image file.
struct ByteRange {
  std::size_t offset;
  std::size_t length;
};

// The bytes that hold each track's nibbles or bits in a NIB file (232,960
// bytes) or a WOZ 1 or WOZ 2 file laid out as the program writes them
// (INFO, TMAP and TRKS first), for the tracks that lie wholly within the
// file; none for any other file. Changing those bytes changes what a drive
// would read and leaves the container as sound as it was.
std::vector<ByteRange> nibble_track_ranges(const std::uint8_t* image,
                                           std::size_t size);

// Writes the CRC-32 of a WOZ file's bytes after its header into the
// header; other files are left alone.
void update_woz_crc(std::uint8_t* image, std::size_t size);

// Writes a seed: the image as whole-sector patches of its sectors that
// differ from a blank disk.
std::vector<std::uint8_t> encode(Op op, const std::string& name,
                                 const std::string& type,
                                 const std::vector<std::uint8_t>& source,
                                 const std::vector<std::uint8_t>& image);

}  // namespace dfy::fuzz
