// What the data update reads of the release database: each table, whether a
// release may lack it, and the fields read from it with the kind of value the
// catalogue's field takes. The input checks hold the release's shape against
// it before the first write; tests/app/TamperedRelease_test proves it is
// exactly what the run reads, field by field.
//
// Threads: the list is made once (a function-local static) and only read;
// any thread may ask for it.
#pragma once

#include <vector>

namespace kalimo {

enum class FieldKind {
  kWholeNumber,  // keys and numbers pasted into criteria
  kText,         // a text field
  kBinary,       // a long binary field
  kAsGiven,      // copied unchanged, whatever its type
};

struct ReadField {
  const char* name;
  FieldKind kind;
};

struct ReadTable {
  const char* name;
  // Left out or passed over when missing; when present it must still be sound.
  bool optional;
  std::vector<ReadField> fields;
};

// The release tables in the order the run first reads them.
const std::vector<ReadTable>& ReleaseReads();

}  // namespace kalimo
