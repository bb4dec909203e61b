/*
 * Packs and unpacks test data wholly in memory, from byte vector to byte vector. The gzip pair
 * runs zlib with window bits 15 + 16, which selects the gzip wrapper instead of zlib's own. The
 * archive builder takes one libarchive writer through the order it needs: format and options,
 * open, header and data for each member, close, free. A failed library step ends in
 * std::runtime_error.
 */
#include "support/packed_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <stdexcept>

namespace dfy::test {

Bytes gzip(const Bytes& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives the worst-case size for this stream, so a single call with Z_FINISH has
  // room for everything and must answer Z_STREAM_END.
  Bytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int code = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (code != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(stream.total_out);
  return out;
}

Bytes gunzip(const Bytes& stream_bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) {
    throw std::runtime_error("inflateInit2 failed");
  }
  Bytes out;
  Bytes piece(1 << 16);
  stream.next_in = const_cast<Bytef*>(stream_bytes.data());
  stream.avail_in = static_cast<uInt>(stream_bytes.size());
  int code = Z_OK;
  // Each pass appends just the filled part of the piece: 100,000 bytes come out as 65,536 and then
  // 34,464. A truncated or empty stream ends the loop too, because inflate answers Z_BUF_ERROR
  // when it can make no progress.
  while (code == Z_OK) {
    stream.next_out = piece.data();
    stream.avail_out = static_cast<uInt>(piece.size());
    code = inflate(&stream, Z_NO_FLUSH);
    out.insert(
        out.end(), piece.begin(),
        piece.begin() + static_cast<long>(piece.size() - stream.avail_out));
  }
  // Bytes left over after the stream's end count as damage, so a second gzip member is refused.
  const bool whole = code == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!whole) throw std::runtime_error("damaged gzip stream");
  return out;
}

Bytes make_archive(ArchiveKind kind, const std::vector<Member>& members,
                   const std::string& passphrase) {
  struct archive* writer = archive_write_new();
  // The reason is copied before the writer is freed, because the writer owns that string.
  const auto check = [&](int code, const char* what) {
    if (code != ARCHIVE_OK) {
      const std::string reason = archive_error_string(writer) != nullptr
                                     ? archive_error_string(writer)
                                     : "";
      archive_write_free(writer);
      throw std::runtime_error(std::string(what) + ": " + reason);
    }
  };
  switch (kind) {
    case ArchiveKind::zip:
      check(archive_write_set_format_zip(writer), "zip");
      break;
    case ArchiveKind::tar:
      check(archive_write_set_format_pax_restricted(writer), "tar");
      break;
    case ArchiveKind::tar_gz:
      check(archive_write_set_format_pax_restricted(writer), "tar");
      check(archive_write_add_filter_gzip(writer), "gzip");
      break;
    case ArchiveKind::seven_zip:
      check(archive_write_set_format_7zip(writer), "7z");
      break;
  }
  if (!passphrase.empty()) {
    check(archive_write_set_options(writer, "zip:encryption=zipcrypt"),
          "encryption");
    check(archive_write_set_passphrase(writer, passphrase.c_str()),
          "passphrase");
  }
  // Room for every member stored uncompressed, and the archive's own
  // headers.
  std::size_t room = 1 << 16;
  for (const Member& m : members)
    room += m.bytes.size() + m.path.size() + 1024;
  Bytes out(room);
  std::size_t used = 0;
  check(archive_write_open_memory(writer, out.data(), out.size(), &used),
        "open");
  for (const Member& m : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, m.path.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(m.bytes.size()));
    check(archive_write_header(writer, entry), "header");
    archive_entry_free(entry);
    if (!m.bytes.empty() &&
        archive_write_data(writer, m.bytes.data(), m.bytes.size()) !=
            static_cast<la_ssize_t>(m.bytes.size())) {
      check(ARCHIVE_FATAL, "data");
    }
  }
  // Closing still writes trailing records, such as a zip's central directory, so `used` is final
  // only after it.
  check(archive_write_close(writer), "close");
  archive_write_free(writer);
  out.resize(used);
  return out;
}

}  // namespace dfy::test
