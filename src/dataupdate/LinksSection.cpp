// Sections 4, 6 and 7: the link tables. Every link of the release is offered
// to the catalogue as a new row; one the catalogue rejects (a pair it already
// holds under a unique index) is dropped, so a present link is never changed.
#include <filesystem>
#include <string>
#include <system_error>

#include "catalogue/CatalogueTables.h"
#include "catalogue/EngineError.h"
#include "catalogue/TableDef.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"

namespace kalimo {

const LinkTable kRemedySymptomLinks = {
    "Mise à jour des liens entre remèdes et symptômes",
    tables::kLiensRemedeSymptome,
    "SELECT [Index Remede], [Index Symptome], Coef "
    "From [Liens Remede-Symptome] "
    "WHERE (([Index Remede])<>0) AND ([Index Symptome]<>0);",
    "Index Remede",
    "Index Symptome",
    "SELECT Count(Coef) AS CompteDeCoef FROM [Liens Remede-Symptome];",
    false};

const LinkTable kSymptomTerrainLinks = {
    "Mise à jour des liens entre symptômes et terrains",
    tables::kLiensSympLoc,
    "SELECT * "
    "From [Liens Symp-Loc] "
    "WHERE (([Index Loc])<>0) AND ([Index Symptome]<>0);",
    "Index Loc",
    "Index Symptome",
    "SELECT Count(Coef) AS CompteDeCoef FROM [Liens Symp-Loc];",
    true};

const LinkTable kTerrainRemedyLinks = {
    "Mise à jour des liens entre terrains et remèdes",
    tables::kLiensRemLoc,
    "SELECT * "
    "From [Liens Rem-Loc] "
    "WHERE (([Index Loc])<>0) AND ([Index Remede]<>0);",
    "Index Loc",
    "Index Remede",
    "SELECT Count(Coef) AS CompteDeCoef FROM [Liens Rem-Loc];",
    true};

namespace {

bool HasField(const TableDef& table, const std::string& name) {
  try {
    table.Fields(name);
    return true;
  } catch (const EngineError& error) {
    if (error.Number() == errors::kItemNotFound) return false;
    throw;
  }
}

// True when the release's links may be read in the catalogue's key order,
// rows of equal key in the release's own order (its rowids), with the same
// rows written as in the release's order: the catalogue is large enough for
// the order to matter, both keys are whole-number fields (SQLite stores as a
// number any text that our fields would read as one) of a table with rowids.
bool ReadsInKeyOrder(DataUpdateRun& run, const LinkTable& links) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(run.catalogue.Path(), error);
  if (error || size < run.links_in_key_order_from_bytes) return false;
  try {
    const TableDef table = run.release.TableDefs(links.table);
    for (const char* key : {links.first_key, links.second_key}) {
      const FieldType type = table.Fields(key).Type();
      if (type != FieldType::kInteger && type != FieldType::kLong) return false;
    }
    // A field of that name would stand for the rowid in the ORDER BY.
    if (HasField(table, "rowid")) return false;
    run.release.OpenRecordset(std::string("SELECT rowid FROM [") + links.table + "] WHERE 0",
                              RecordsetType::kSnapshot)
        .Close();
  } catch (const EngineError&) {
    return false;  // the plain query runs, and meets any fault itself
  }
  return true;
}

// The link query, read in the catalogue's key order when that is sound: the
// catalogue's index is then written in one sweep, not once for every window.
std::string SourceSql(DataUpdateRun& run, const LinkTable& links) {
  std::string sql = links.source_sql;
  if (!ReadsInKeyOrder(run, links)) return sql;
  if (sql.ends_with(';')) sql.pop_back();
  return sql + " ORDER BY [" + links.first_key + "], [" + links.second_key + "], rowid;";
}

}  // namespace

SectionEnd RunLinkSection(DataUpdateRun& run, const LinkTable& links) {
  MergeStep step;
  step.table = links.table;
  step.source_sql = SourceSql(run, links);
  step.target_sql = links.source_sql;
  step.count = CountQuery{links.count_sql, "CompteDeCoef"};
  step.locate = LocateMode::kInsertAlways;
  step.rows = RowHandling::kStepTolerantRows;
  step.openings = links.openings_skip_to_closing ? Openings::kSkipToClosing : Openings::kUnguarded;
  step.progress = Progress::kRowCounter;
  step.key_field = links.first_key;
  step.second_key_field = links.second_key;
  // The catalogue's key is (first key, second key): its index is written in order.
  step.source_order = WindowOrder{{links.first_key, links.second_key}};
  step.copied_fields = {{links.first_key}, {links.second_key}, {"Coef"}};
  return RunMergeStep(run, step) == StepEnd::kSkipToClosing ? SectionEnd::kSkipToClosing
                                                            : SectionEnd::kNext;
}

}  // namespace kalimo
