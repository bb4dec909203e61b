// out -l: a random-access text file cut into records of a fixed length,
// one CSV line for each record that holds data. The file's bytes come in
// as `out -r` lays them out: data sectors and holes in file order.
#pragma once

namespace dfy {

// The sector handler: the sector's 256 bytes, taken into the records.
void list_records();

// The hole handler: 256 zero bytes, taken into the records.
void list_record_hole();

// Ends the last record, which the file's end may cut short. Called once
// after the walk.
void finish_records();

}  // namespace dfy
