// The fast paths: shortcuts of the writes and searches that give what the
// plain statements give, each taken only where the facts of the table written
// show it. One value on the connection answers for every shortcut, so turning
// it off (tests, support) leaves every write and search its plain statement.
#pragma once

#include <string>
#include <vector>

namespace kalimo {

// What a table's schema says of how a write to it behaves; read once a schema
// version (see Database::TableDefs and TableDef::Facts).
struct TableFacts {
  // A trigger fires on the table: a write may do more, or less, than its statement says.
  bool triggers = false;
  // A constraint names its own conflict resolution (ON CONFLICT ...): a write
  // may delete other rows (REPLACE), undo the transaction's earlier writes
  // (ROLLBACK) or write nothing without an error (IGNORE).
  bool conflict_clause = false;
  // The table has a foreign key: an update of a row checks it again.
  bool foreign_keys = false;
  // A foreign key of the table names the table itself: whether a row is
  // refused depends on the rows written before it.
  bool references_itself = false;
  // A foreign key of the table acts on its rows (ON DELETE or ON UPDATE
  // CASCADE, SET NULL, SET DEFAULT) when its parent changes.
  bool foreign_key_actions = false;
  // The fields that hold whole numbers only, as the table spells them.
  std::vector<std::string> whole_number_fields;
  // The fields of each unique index (the primary key too), as the table spells them.
  std::vector<std::vector<std::string>> unique_indexes;
};

class FastPaths {
 public:
  explicit FastPaths(bool on = true) : on_(on) {}

  bool On() const { return on_; }

  // A present key told by the rows an insert wrote (ON CONFLICT DO NOTHING)
  // and rows added a chunk at a time: no trigger can write less or more than
  // the insert, no conflict clause of the table's own decides otherwise.
  bool CountsPresentKeys(const TableFacts& table) const {
    return on_ && !table.triggers && !table.conflict_clause;
  }
  // An Edit that changes nothing left unwritten: no trigger would see the
  // update, no foreign key would check the row again.
  bool SkipsUnchangedEdits(const TableFacts& table) const {
    return on_ && !table.triggers && !table.foreign_keys;
  }
  // A row the run found or added is there until the run removes it: no
  // trigger, no conflict clause and no foreign key action removes it, or
  // leaves it unwritten, behind the run.
  bool KeepsRows(const TableFacts& table) const {
    return on_ && !table.triggers && !table.conflict_clause && !table.foreign_key_actions;
  }
  // Rows written in the order of `key_fields` a chunk at a time give the rows,
  // counts and refusals of the plain way in the source's order: present keys
  // counted, no foreign key to the table itself (checked at the end of a
  // statement, a chunk could hold a row and its parent), key fields of whole
  // numbers (a key compares there as the window orders it) and every unique
  // index holding every key field (rows of other keys never meet).
  bool WritesInKeyOrder(const TableFacts& table, const std::vector<std::string>& key_fields) const;
  // A search of one number term after the last one of the same field runs
  // the statement kept for it with the new number, without reading the
  // criterion again.
  bool ReusesNumberSearch() const { return on_; }
  // A lookup's keyed dynaset run again for the next row of the same query
  // instead of closed and opened anew.
  bool ReusesKeyedDynaset() const { return on_; }

 private:
  bool on_;
};

// The environment variable that turns the fast paths off for a run (support:
// slower, same result): set to anything but empty or "0".
inline constexpr const char* kPlainPathsVariable = "KALIMO_PLAIN_PATHS";

}  // namespace kalimo
