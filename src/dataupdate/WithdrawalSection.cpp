// Section 12: deletes the remedies the release lists as withdrawn. The whole
// section is step-tolerant: a statement that fails deletes nothing and the
// next listed remedy follows.
//
// A RemedesSupprimer table that exists but cannot be read leaves the section
// out without a message, as an absent one does.
#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "catalogue/EngineError.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"
#include "dataupdate/TextFormats.h"
#include "ui/DisplayText.h"

namespace kalimo {
namespace {

// The name of the remedy about to be withdrawn, for the account; its key when
// the catalogue does not tell it.
std::string RemedyName(DataUpdateRun& run, const Value& key) {
  try {
    Recordset remedy = run.catalogue.OpenRecordset(
        "SELECT [Nom Remede] FROM Remedes WHERE [Index Remede]=? ;", RecordsetType::kSnapshot, {key});
    if (!remedy.Eof()) return AccountValueText(remedy.Field("Nom Remede"));
  } catch (const EngineError&) {
    // The delete that follows meets the fault in its own mode.
  }
  return "N° " + AccountValueText(key);
}

}  // namespace

SectionEnd RunWithdrawalSection(DataUpdateRun& run) {
  ErrorModes& modes = run.modes;
  if (!modes.Step([&] { run.release.TableDefs(tables::kRemedesSupprimer); })) {
    modes.Clear();
    return SectionEnd::kNext;
  }
  std::optional<Recordset> withdrawn;
  if (!modes.Step([&] {
        withdrawn.emplace(run.release.OpenRecordset("SELECT [Index Remede] From RemedesSupprimer ;",
                                                    RecordsetType::kSnapshot));
      })) {
    modes.Clear();
    return SectionEnd::kNext;
  }
  TableCounts& remedies = run.Counts(tables::kRemedes);
  while (!withdrawn->Eof()) {
    ++remedies.read;
    const std::optional<Value> key = modes.Try([&] { return KeyValue(*withdrawn, "Index Remede"); });
    const std::string name = key ? RemedyName(run, *key) : std::string();
    std::optional<int> deleted;
    if (key) {
      deleted = modes.Try([&] {
        return run.catalogue.Execute("DELETE [Index Remede] FROM Remedes WHERE [Index Remede]=? ;",
                                     {*key});
      });
    }
    if (!deleted) {
      remedies.Count(RowOutcome::kRefused);
      const RecordedError& error = *modes.Recorded();
      run.account.Refuse(remedies, SourceValueText(*withdrawn, "Index Remede"), {}, error.number,
                         error.description);
    } else if (*deleted == 0) {
      remedies.Count(RowOutcome::kPassedOver);  // the catalogue did not hold it
    } else {
      remedies.deleted += *deleted;
      run.account.Name(NamedChange::kRemedyWithdrawn, name);
    }
    run.RowDone();
    // A failed move would repeat the same row for ever: it ends the data update.
    withdrawn->MoveNext();
  }
  modes.Step([&] { withdrawn->Close(); });
  return SectionEnd::kNext;
}

}  // namespace kalimo
