// Sections 4, 6 and 7: the link tables. Every link of the release is offered
// to the catalogue as a new row; one the catalogue rejects (a pair it already
// holds under a unique index) is dropped, so a present link is never changed.
#include <string>

#include "catalogue/CatalogueTables.h"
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

SectionEnd RunLinkSection(DataUpdateRun& run, const LinkTable& links) {
  MergeStep step;
  step.table = links.table;
  step.source_sql = links.source_sql;
  step.target_sql = links.source_sql;
  step.count = CountQuery{links.count_sql, "CompteDeCoef"};
  step.locate = LocateMode::kInsertAlways;
  step.rows = RowHandling::kStepTolerantRows;
  step.openings = links.openings_skip_to_closing ? Openings::kSkipToClosing : Openings::kUnguarded;
  step.progress = Progress::kRowCounter;
  step.key_field = links.first_key;
  step.second_key_field = links.second_key;
  // A link depends only on the earlier links of its pair. Written in the
  // catalogue's key order (first key, second key), its index is written in one
  // sweep a window: the release's links come ordered by symptom.
  step.bulk = BulkWrite{{links.first_key, links.second_key}};
  step.copied_fields = {{links.first_key}, {links.second_key}, {"Coef"}};
  return RunMergeStep(run, step) == StepEnd::kSkipToClosing ? SectionEnd::kSkipToClosing
                                                            : SectionEnd::kNext;
}

}  // namespace kalimo
