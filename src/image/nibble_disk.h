// Sectors of a nibble image (NIB or WOZ): each whole track's nibbles are
// searched for DOS 3.3's address and data fields, the sectors found are
// decoded into a DOS-order copy of the disk, and a sector written later is
// re-encoded in place, in the same nibbles or bits of its data field. A
// track is decoded the first time one of its sectors is asked for, so a
// command pays only for the tracks it uses.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/disk_geometry.h"

namespace dfy {

// How a track's nibbles are stored: one to a byte (NIB), or as the bits a
// drive reads, first bit in the top bit of the first byte (WOZ).
enum class NibbleCoding : std::uint8_t { bytes, bits };

// Where one whole track lies in the file: its first byte and its length in
// nibbles (bytes coding) or bits (bits coding); a length of 0 means the
// file holds no such track.
struct NibbleTrack {
  std::uint32_t offset;
  std::uint32_t length;
};
using NibbleTracks = std::array<NibbleTrack, track_count>;

// Longest track stream read, in bits; a longer one counts as missing.
inline constexpr std::uint32_t max_track_bits = std::uint32_t{1} << 19;

// Starts on a nibble file whose tracks lie within `file`: `disk` (DOS
// logical order) is cleared, and no track is decoded yet. Both spans must
// stay valid while the disk is in use.
void open_nibble_disk(std::span<const std::uint8_t> file, NibbleCoding coding,
                      const NibbleTracks& tracks,
                      std::span<std::uint8_t, image_size> disk);

// Decodes the track's readable sectors into the disk, unless that was done
// already, and remembers where each data field lies; the bytes of the
// sectors that cannot be read stay zero.
void decode_nibble_track(std::uint16_t track);

// Whether the sector was found and its data checksum held (its track is
// decoded first).
bool nibble_sector_readable(std::uint16_t track, std::uint16_t sector);

// Makes a sector that cannot be read writable, when its address field and
// a data field after it were found and only the data checksum failed: its
// bytes read as zeros from now on, and a write re-encodes that data field.
// False when the sector has no such field; true for a readable sector.
bool revive_nibble_sector(std::uint16_t track, std::uint16_t sector);

// The address fields a decoded track holds: DOS 3.3's (prologue D5 AA 96)
// and those of a 13-sector disk (D5 AA B5), checksums held and naming
// the track.
struct TrackFields {
  std::uint16_t sixteen_sector;
  std::uint16_t thirteen_sector;
};
TrackFields nibble_track_fields(std::uint16_t track);

// Whether the disk is a 13-sector one: its VTOC track holds address fields
// of a 13-sector disk and none of DOS 3.3's.
bool holds_13_sector_disk();

// From now on only the fields of a 13-sector disk are read (prologue D5
// AA B5, 5-and-3 data fields, sectors numbered as their address fields
// are); every track is decoded again.
void read_13_sector_fields();

// 13-sector disks: whether the sector has an address field and no data
// field, a sector DOS 3.2 never wrote (it reads as zeros), and whether a
// sector can be written: any readable one, and a never-written one whose
// gap has room for a data field.
bool nibble_sector_never_written(std::uint16_t track, std::uint16_t sector);
bool nibble_sector_writable(std::uint16_t track, std::uint16_t sector);

// Starts on a nibble file as open_nibble_disk does and tells whether it
// holds a 13-sector disk, in which case its own fields are read from then
// on: the disk's sectors a track.
std::uint16_t open_nibble_image(std::span<const std::uint8_t> file,
                                NibbleCoding coding, const NibbleTracks& tracks,
                                std::span<std::uint8_t, image_size> disk);

// The bytes of a sector in the disk, or null when it cannot be read.
std::uint8_t* nibble_disk_sector(std::uint16_t track, std::uint16_t sector);

// Forgets the nibble file: no track is decoded and no sector readable.
void close_nibble_disk();

// A span of bytes of the file.
struct FileRange {
  std::uint32_t offset;
  std::uint32_t length;
};

// The bytes of the file that hold the track's nibbles or bits.
FileRange nibble_track_bytes(std::uint16_t track);

// Re-encodes a readable sector's data field in `file` (the opened file or
// a copy of it) with new contents:
// the same nibbles (bytes coding) or the same bits (bits coding), so the
// track keeps its length. Returns the track's bytes; `changed`, when
// given, gets the bytes the data field lies in (the whole track when the
// field runs past the track's end to its start), to be written out.
FileRange encode_nibble_sector(std::span<std::uint8_t> file,
                               std::uint16_t track, std::uint16_t sector,
                               ConstSectorSpan data,
                               FileRange* changed = nullptr);

}  // namespace dfy
