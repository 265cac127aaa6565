// Section 12: deletes the remedies the release lists as withdrawn. The whole
// section is step-tolerant: a statement that fails deletes nothing and the
// next listed remedy follows.
//
// A RemedesSupprimer table that exists but cannot be read leaves the section
// out without a message, as an absent one does.
#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"
#include "dataupdate/TextFormats.h"
#include "ui/DisplayText.h"

namespace kalimo {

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
    const std::optional<int> deleted = modes.Try([&] {
      return run.catalogue.Execute("DELETE [Index Remede] FROM Remedes WHERE [Index Remede]=? ;",
                                   {KeyValue(*withdrawn, "Index Remede")});
    });
    if (!deleted) {
      remedies.Count(RowOutcome::kRefused);
      const RecordedError& error = *modes.Recorded();
      run.account.Refuse(remedies, SourceValueText(*withdrawn, "Index Remede"), {}, error.number,
                         error.description);
    } else if (*deleted == 0) {
      remedies.Count(RowOutcome::kPassedOver);  // the catalogue did not hold it
    } else {
      remedies.deleted += *deleted;
    }
    run.RowDone();
    // A failed move would repeat the same row for ever: it ends the data update.
    withdrawn->MoveNext();
  }
  modes.Step([&] { withdrawn->Close(); });
  return SectionEnd::kNext;
}

}  // namespace kalimo
