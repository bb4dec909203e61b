// The single way a run fails: a message, the streams closed, an exit status
// that names the failure.
#pragma once

#include <cstdint>

namespace dfy {

// Exit statuses. Each comment says which commands end with the status and
// why, then, in brackets, the file that raises it; a usage status is
// raised by the front end from the command's row. A run over several
// images ends with the status of the first image that failed
// [cli/image_collection].
enum class ExitStatus : int {
  success = 0,
  // a sector outside tracks 0-34, sectors 0-15 [dos33/sector_io]
  seek_out_of_range = 1,
  // catalog chain loops or is too long [dos33/catalog]; a ProDOS
  // directory that loops or leaves the volume [prodos/directory_walk]
  corrupted_directory = 2,
  // in: no free sector anywhere on the disk; in -f: no room for the new
  // file beside the one it replaces [dos33/vtoc]; the same on a ProDOS
  // volume, for a file or a directory [prodos/block_map_write], and for
  // the boot files dfy-mkdisk --fs prodos --boot copies from its master
  disk_full = 3,
  // del: no live entry of that name [commands/cmd_del]; undel: no deleted
  // entry of that name [commands/cmd_undel]
  del_not_found = 4,
  // del: track/sector list chain loops [commands/cmd_del]
  del_corrupted_list = 5,
  // out, out -l, out -p, out -x, out -d: no live entry of that name
  // [commands/out_file]
  out_not_found = 6,
  // out: type S, R, X, Y or unknown without -r [commands/cmd_out]
  out_raw_only_type = 7,
  // out: binary or raw output to stdout that is left out or a terminal
  // [commands/cmd_out; commands/raw_transfer for a ProDOS file]; sector -r,
  // block -r: the same [commands/raw_transfer]
  out_stdout_binary = 8,
  // out and its options: destination cannot be opened [commands/output]
  out_open_failed = 9,
  // out, out -l, out -p: list chain loops or is too long
  // [commands/cmd_out]; a ProDOS file's index names a block outside the
  // volume or one it already has [prodos/fork_walk], or the path names a
  // Pascal area or a damaged directory [commands/prodos_out]; a Pascal
  // file runs past the volume or its next block comes before its first
  // [pascal/pascal_file_system]
  out_corrupted_list = 10,
  // in: type other than t or b without -r [commands/cmd_in]
  in_raw_only_type = 11,
  // in: binary or raw input from stdin that is left out or a terminal
  // [commands/cmd_in]; sector -w, block -w: the same
  // [commands/raw_transfer]
  in_stdin_binary = 12,
  // in, sector -w, block -w: source cannot be opened [commands/cmd_in,
  // commands/raw_transfer]; in -m: a source cannot be opened or is "-",
  // before anything is written [commands/cmd_in_many]
  in_open_failed = 13,
  // in, ren, undel: a live entry already has the name
  // [commands/file_names; prodos/names on a ProDOS volume]; in -m: so for
  // a name made from a source, or two sources give one name, before
  // anything is written [commands/cmd_in_many]
  in_file_exists = 14,
  // in: no free catalog slot [commands/cmd_in]; a ProDOS volume directory
  // that holds its 51 entries [prodos/directory_write]; in -m: more
  // sources than any catalog holds [commands/cmd_in_many]
  in_catalog_full = 15,
  // in, in -m, ren: name starts below 'A' [commands/file_names]
  in_bad_first_char = 16,
  // in, in -m, ren: name holds a comma [commands/file_names]
  in_comma_in_name = 17,
  // dir, dir -l: wrong argument count [cli/front_end]
  dir_usage = 18,
  // out: wrong argument count, or more than one of -r, -l, -p, -x, -d,
  // --as and --naps [cli/front_end]
  out_usage = 19,
  // in, in -m: wrong argument count [cli/front_end]
  in_usage = 20,
  // in: type argument is not a type letter [cli/front_end]; on a DOS disk,
  // a ProDOS type with no DOS type, or (in as) a resource fork
  // [dos33/dos_writes, commands/cmd_in]
  bad_type_letter = 21,
  // in: .<hex_addr> after a type other than b [cli/front_end]
  address_not_binary = 22,
  // in: anything but .<hex_addr> after the type [cli/front_end]; in naps:
  // the source's name ends in no #<tt><aaaa> [commands/cmd_in]
  bad_type_modifier = 23,
  // del: wrong argument count [cli/front_end]
  del_usage = 24,
  // missing or unknown command word [cli/front_end]
  no_command = 25,
  // image cannot be opened, positioned or read; dfy-mkdisk: the master of
  // --boot or the source of --from cannot be [cli/front_end;
  // dos33/sector_io when it is read]
  image_open_failed = 26,
  // VTOC signature bytes differ and the image holds no ProDOS or Apple
  // Pascal volume either, told in a DOS 3.3 disk's words for a
  // 143,360-byte .dsk or .do and as what was looked for in any other file
  // [commands/file_system]; also for dfy-mkdisk's master or source
  // [dos33/recognise], and its --fs prodos master or source that holds no
  // ProDOS volume [cli/mkdisk_prodos]; sector, block: a sector image of a
  // size that is no disk's [commands/raw_transfer]
  not_dos33_image = 27,
  // out, dir, dir -j, dir -l, check: output write or close failed; over
  // several images it ends the run at once [commands/output;
  // cli/image_collection; commands/cmd_out_picture for a failure inside
  // libpng]; unpack: making the folder or a file in it failed
  // [folder/cmd_unpack]
  out_write_failed = 28,
  // in, sector -w, block -w: source read error [commands/cmd_in,
  // commands/raw_transfer]; pack: the manifest or a file
  // of the folder cannot be read [folder/manifest, folder/cmd_pack]
  in_read_failed = 29,
  // a write to the image or its close failed [dos33/sector_io;
  // commands/cmd_block for block -w; cli/front_end at the close, which
  // stores the image's last bytes]; pack: making, writing or renaming the
  // image [folder/cmd_pack]
  image_write_failed = 30,
  // out and its options, sector -r, block -r: the destination or standard
  // output is the image itself; dir, dir -j, dir -l, check, vol, sector,
  // block: standard output is one of the images; in: the source is the image
  // [commands/output]
  out_dest_is_image = 31,
  // in b: source longer than the length field holds [commands/cmd_in]; a
  // ProDOS file longer than an EOF holds [prodos/create_file]
  binary_too_large = 32,
  // in a, in i: the listing cannot be stored [tokenise/listing]
  listing_refused = 33,
  // lock, unlock, ren: no live entry of that name [commands/file_names]
  entry_not_found = 34,
  // lock, unlock, ren, check, vol, unpack, pack, sector, block: wrong
  // argument count [cli/front_end]; pack: a --format word refused
  // [folder/cmd_pack]
  command_usage = 35,
  // ren, in -f: the entry is locked [commands/cmd_ren, commands/replace_file;
  // prodos/names on a ProDOS volume, for del too]; in -m -f: a file a
  // source's name would replace, before anything is written
  // [commands/cmd_in_many]
  file_locked = 36,
  // check: at least one finding; over several images, at least one image
  // with findings and none that failed [commands/cmd_check;
  // cli/image_collection]; unpack: at least one file was damaged
  // [folder/cmd_unpack]
  check_found_problems = 37,
  // nibble image: a sector cannot be read (sector -w: one whose data
  // field was not found either); dfy-mkdisk --boot, --from: a
  // sector of the master or source cannot be read [dos33/sector_io]; a
  // ProDOS block a command needs [prodos/volume], a Pascal file's block
  // [pascal/pascal_file_system]; block: a half of the block cannot be
  // read (block -w: nor given a new data field) [commands/cmd_block]
  unreadable_sector = 38,
  // a 13-sector disk, or a 2IMG, WOZ or NIB file that is damaged, cut
  // short or holds another kind of disk; a damaged gzip stream or archive,
  // an archive of no image or (for one image) several, an archive member
  // that cannot be read; nothing is written [dos33/open_disk, with the
  // line from the format's file in image/ or from container/]
  image_refused = 39,
  // unpack, pack: the folder or image to make already exists
  // [folder/cmd_unpack, folder/cmd_pack]
  destination_exists = 40,
  // pack: disk.json does not parse or an entry is wrong [folder/manifest]
  manifest_refused = 41,
  // vol: the new volume is not a number from 1 to 254 [cli/front_end]
  bad_volume = 42,
  // out -l: the record length is not a number from 1 to 32767 (checked by
  // cli/front_end), or the file is not of type T (commands/cmd_out_records)
  // [commands/out_file]
  bad_record_length = 43,
  // out -p: the file's data is neither a hi-res nor a lo-res page
  // [commands/cmd_out_picture]
  not_a_picture = 44,
  // in t: a source byte has bit 7 set, so it is no 7-bit text; nothing is
  // written [commands/cmd_in]
  text_not_seven_bit = 45,
  // sector: the track is not a number from 0 to 34 or the sector not one
  // from 0 to 15 [cli/front_end], or the disk has 13 sectors a track and
  // the sector is 13 to 15 [commands/cmd_sector]; block: the block is not
  // a number (checked by cli/front_end), lies past the image's last block,
  // or the disk has 13 sectors a track and so no blocks
  // [commands/cmd_block]
  no_such_sector = 46,
  // a command that writes the image: a gzip image with other hard links
  // [container/container], an archive or a member of one [dos33/open_disk,
  // with the line from container/]
  image_not_replaceable = 47,
  // sector -w: the source is not 256 bytes long, block -w: not 512;
  // nothing is written [commands/raw_transfer]
  not_a_sector = 48,
  // undel: the deleted entry kept no list track, or one of its sectors is
  // in use or outside the disk; nothing is written [commands/cmd_undel]
  undel_refused = 49,
  // a command that changes the disk (in, del, lock, unlock, ren, vol,
  // in -f, unpack, undel, check --fix) or one ProDOS has no answer
  // for (dir -d) on a ProDOS or Apple Pascal volume, which dfy only
  // reads [commands/file_system]
  prodos_read_only = 50,
  // a ProDOS name that is empty, longer than 15 characters, or not a
  // letter followed by letters, digits and periods [prodos/names]
  bad_prodos_name = 51,
  // a directory of a ProDOS path that does not exist or is a file
  // [prodos/names]
  no_such_directory = 52,
  // del: a ProDOS directory that still holds files [prodos/destroy]
  directory_not_empty = 53,
  // in as: the source is no AppleSingle file the program can store (its
  // magic or version, an entry past its end, no data fork, no ProDOS file
  // info); the message gives the reason the reader found; nothing is
  // written [commands/cmd_in; applesingle/read_applesingle gives the
  // reason]
  not_applesingle = 54,

  // dfy-mkdisk's own statuses; its runs end with no dfy status but those
  // its master or source images raise (26, 27, 38, 39; with --fs prodos
  // --boot also 3 and 10, for boot files that do not fit or whose index
  // is damaged).
  // dfy-mkdisk: the new image cannot be created or written [cli/mkdisk]
  mkdisk_failed = 1,
  // dfy-mkdisk: an argument is refused: usage, volume, format, --boot
  // master without a boot sector (a ProDOS master: without a boot loader
  // or a PRODOS file), --greeting name, --from with --boot or a volume
  // [cli/mkdisk, cli/mkdisk_prodos]
  mkdisk_refused = 2,
};

// Writes the message to standard error as it is, closes the image, input
// and output streams in that order, runs the run's cleanup, puts the run
// context back into the state a fresh run finds, and ends the process with the
// status.
[[noreturn]] void fatal_exit(ExitStatus code, const char* message);

// A program that runs many commands in one process (a fuzzing harness, a
// run over several images) installs a hook that fatal_exit calls instead
// of ending the process. The hook must not return: it throws or jumps back
// to the caller's loop. Returns the hook installed before, to be put back.
using ExitHook = void (*)(ExitStatus code);
ExitHook set_exit_hook(ExitHook hook);

// Where the messages of a failure go while a run works through several
// images, each of which may fail on its own.
enum class FailureMessages : std::uint8_t {
  standard_error,  // written to standard error at once (every single run)
  after_output,    // standard output is flushed first, so that the message
                   // follows what the image printed there
  kept,            // kept for the caller, who prints it in its own output;
                   // nothing goes to standard error
};

// Sets where failure messages go; `kept` starts with nothing kept.
void set_failure_messages(FailureMessages where);

// What went to the kept messages since they were last set to `kept`: the
// platform's reports and fatal_exit's message, as they would have reached
// standard error (a report of a name longer than the longest path is cut
// short).
const char* kept_failure_message();

// Prints the platform's error report for a file ("name: reason") on
// standard error, as before the statuses whose own message is empty.
void report_file_error(const char* name);

// The refusal of a volume that is no disk's: status 42.
[[noreturn]] void refuse_bad_volume();

}  // namespace dfy
