#include "schema/SchemaUpgrade.h"

#include <optional>
#include <string>

#include "catalogue/CatalogueTables.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/ErrorModes.h"
#include "host/TextCase.h"
#include "host/InstallationPaths.h"
#include "host/SpecialFolders.h"
#include "ui/DisplayText.h"
#include "ui/Ui.h"

namespace kalimo {
namespace {

constexpr int kFirstLastRemede = 2508;
constexpr int kFleursIndex = 40;
// Where the group FLEURS hangs: under root 1 and remedy group 38.
constexpr int kFleursRoot = 1;
constexpr int kFleursParent = 38;

// Creating a field needs a table definition; without one the classic engine
// reports an object variable that is not set.
[[noreturn]] void ThrowObjectNotSet() { throw EngineError(errors::kObjectNotSet); }

class SchemaUpgrade {
 public:
  // `error` is the stage's step-tolerant error record, clear after a
  // successful open.
  SchemaUpgrade(Ui& ui, Database& database, ErrorModes& error)
      : ui_(ui), db_(database), error_(error) {}

  const SchemaRowsAdded& Added() const { return added_; }

  // The stage runs in one transaction (see RunSchemaUpgrade); a failure
  // that made SQLite roll it back ends the stage with that failure's text.
  bool Run() {
    if (!AddParentLink(tables::kGroupeDeRemedes, indexes::kIndexGrIndexParent)) return false;
    if (!TransactionHolds()) return false;
    OfferFleursRow();
    if (!TransactionHolds()) return false;
    if (!AddParentLink(tables::kSousGroupeDeSymptomes, indexes::kIndexSgsIndexParent)) return false;
    if (!TransactionHolds()) return false;
    if (!AddParentLink(tables::kGroupeLocalisations, indexes::kIndexGlIndexParent)) return false;
    if (!TransactionHolds()) return false;
    if (!AddProfilNutri()) return false;
    if (!TransactionHolds()) return false;
    AddReleaseFields();
    return TransactionHolds();
  }

 private:
  // False, after showing the failure, when SQLite rolled the stage's
  // transaction back: the commit reports the failure that lost it.
  bool TransactionHolds() {
    if (!began_ || db_.InTransaction()) return true;
    began_ = false;
    error_.Clear();
    error_.Try([&] { db_.CommitTrans(); });
    if (error_.ErrorRecorded()) ui_.ShowMessage(error_.Recorded()->description);
    return !error_.ErrorRecorded();
  }

 public:
  // Starts the stage's transaction; without one the stage runs as before.
  void Begin() {
    began_ = error_.Try([&] { db_.BeginTrans(); }).has_value();
    error_.Clear();
  }

  // Commits what the stage made, on success and on a failure return alike
  // (after a failure the stage has shown its own message). False, after
  // showing it when `show_failure`, when the commit fails.
  bool Commit(bool show_failure) {
    if (!began_) return true;
    began_ = false;
    error_.Clear();
    error_.Try([&] { db_.CommitTrans(); });
    if (error_.ErrorRecorded() && show_failure) ui_.ShowMessage(error_.Recorded()->description);
    return !error_.ErrorRecorded();
  }

  // After a failing disk: rolls back every level still open, so that closing
  // the database commits nothing. A rollback that fails too leaves SQLite's
  // journal, which rolls the stage back at the next open.
  void Abandon() noexcept {
    began_ = false;
    try {
      while (db_.InTransaction()) db_.Rollback();
    } catch (const EngineError&) {
    }
  }

 private:
  // The stage ends on a recorded error, showing its description alone.
  bool FailOnRecordedError() {
    if (!error_.ErrorRecorded()) return true;
    ui_.ShowMessage(error_.Recorded()->description);
    return false;
  }

  // Field IndexParent (32-bit, default 0) and a plain index on it, when the
  // table or the field is missing, as one change: a field never stays without
  // its index. A field left without its index by an older run gets it.
  bool AddParentLink(const std::string& table_name, const std::string& index_name) {
    std::optional<TableDef> table = error_.Try([&] { return db_.TableDefs(table_name); });
    if (table) error_.Try([&] { table->Fields(fields::kIndexParent); });
    if (!error_.ErrorRecorded()) return CompleteParentIndex(*table, index_name);

    error_.Clear();
    std::optional<Field> field = error_.Try([&] {
      if (!table) ThrowObjectNotSet();
      return table->CreateField(fields::kIndexParent, FieldType::kLong);
    });
    if (!FailOnRecordedError()) return false;

    const bool unit = error_.Try([&] { db_.BeginTrans(); }).has_value();
    error_.Try([&] { field->SetDefaultValue(0); });
    error_.Try([&] { table->AppendField(*field); });
    Index index = table->CreateIndex(index_name);
    index.AppendField(fields::kIndexParent);
    error_.Try([&] { table->AppendIndex(index); });
    // A rollback that succeeds leaves the recorded failure as it was.
    if (unit && db_.InTransaction()) {
      if (error_.ErrorRecorded()) {
        error_.Try([&] { db_.Rollback(); });
      } else {
        error_.Try([&] { db_.CommitTrans(); });
      }
    }
    return FailOnRecordedError();
  }

  // The index of an existing IndexParent field, added when missing.
  bool CompleteParentIndex(TableDef& table, const std::string& index_name) {
    std::optional<std::vector<Index>> present = error_.Try([&] { return table.Indexes(); });
    if (!present) return FailOnRecordedError();
    for (const Index& index : *present) {
      if (EqualsIgnoringCase(index.Name(), index_name)) return true;
    }
    Index index = table.CreateIndex(index_name);
    index.AppendField(fields::kIndexParent);
    error_.Try([&] { table.AppendIndex(index); });
    return FailOnRecordedError();
  }

  // The remedy group 40 "FLEURS" under group 38. A refused row is dropped
  // without a message. A row 40 already there is left alone, so that a
  // catalogue whose table has no key on the group number never gets a second one.
  void OfferFleursRow() {
    std::optional<Recordset> groups = error_.Try([&] {
      return db_.OpenRecordset("SELECT* FROM [Groupe de remedes] ;", RecordsetType::kDynaset);
    });
    if (groups) {
      const std::string criterion =
          "[" + std::string(fields::kIndexGroupeRem) + "]=" + std::to_string(kFleursIndex);
      error_.Try([&] { groups->FindFirst(criterion); });
      if (!error_.ErrorRecorded() && groups->NoMatch()) {
        error_.Try([&] {
          groups->AddNew();
          groups->SetField(fields::kIndexGroupeRem, kFleursIndex);
          groups->SetField(fields::kNomGroupeRem, "FLEURS");
          groups->SetField(fields::kIndexRoot, kFleursRoot);
          groups->SetField(fields::kIndexParent, kFleursParent);
          groups->Update();
          ++added_.remedy_groups;
        });
      }
      if (error_.ErrorRecorded()) error_.Try([&] { groups->CancelUpdate(); });
      error_.Try([&] { groups->Close(); });
    }
    error_.Clear();
  }

  bool AddProfilNutri() {
    error_.Try([&] { db_.TableDefs(tables::kProfilNutri); });
    if (!error_.ErrorRecorded()) return true;

    error_.Clear();
    std::optional<TableDef> table =
        error_.Try([&] { return db_.CreateTableDef(tables::kProfilNutri); });
    if (table) {
      struct NewField {
        const char* name;
        FieldType type;
        int size;
        bool allow_zero_length;
      };
      static constexpr NewField kFields[] = {
          {fields::kIndex, FieldType::kInteger, 0, false},
          {fields::kNomProfil, FieldType::kText, 64, true},
          {fields::kAgeMin100, FieldType::kInteger, 0, false},
          {fields::kAgeMax100, FieldType::kInteger, 0, false},
          {fields::kSexe, FieldType::kInteger, 0, false},
          {fields::kDetail, FieldType::kMemo, 0, true},
          {fields::kCommentaire, FieldType::kMemo, 0, true},
      };
      for (const NewField& wanted : kFields) {
        std::optional<Field> field =
            error_.Try([&] { return table->CreateField(wanted.name, wanted.type, wanted.size); });
        if (!field) continue;
        if (wanted.allow_zero_length) error_.Try([&] { field->SetAllowZeroLength(true); });
        error_.Try([&] { table->AppendField(*field); });
      }
      error_.Try([&] { db_.AppendTableDef(*table); });
    }
    return FailOnRecordedError();
  }

  // LastRemede and LastUpdate of Systeme; nothing here fails the stage.
  //
  // A catalogue without a Systeme table gets one, with both fields and one row
  // (LastRemede 2508, LastUpdate 0): the data update stamps LastUpdate into
  // that first row and the remedy ordering reads LastRemede from it.
  void AddReleaseFields() {
    std::optional<TableDef> systeme = error_.Try([&] { return db_.TableDefs(tables::kSysteme); });
    const bool new_table = !systeme;
    if (new_table) {
      error_.Clear();
      systeme = error_.Try([&] { return db_.CreateTableDef(tables::kSysteme); });
      if (!systeme) {
        error_.Clear();
        return;
      }
    }

    error_.Try([&] { systeme->Fields(fields::kLastRemede); });
    if (error_.ErrorRecorded()) {
      AddReleaseField(*systeme, fields::kLastRemede);
      if (!new_table) WriteFirstLastRemede();
    }
    error_.Clear();

    error_.Try([&] { systeme->Fields(fields::kLastUpdate); });
    if (error_.ErrorRecorded()) AddReleaseField(*systeme, fields::kLastUpdate);
    error_.Clear();

    if (new_table) {
      error_.Try([&] { db_.AppendTableDef(*systeme); });
      if (!error_.ErrorRecorded()) AddFirstSystemeRow();
      error_.Clear();
    }
  }

  // A 32-bit field with default 0. The zero-length setting is asked for as
  // the classic layout does; a number field refuses it, which is passed over.
  void AddReleaseField(TableDef& table, const std::string& name) {
    std::optional<Field> field =
        error_.Try([&] { return table.CreateField(name, FieldType::kLong); });
    if (!field) return;
    error_.Try([&] { field->SetAllowZeroLength(true); });
    error_.Try([&] { field->SetDefaultValue(0); });
    error_.Try([&] { table.AppendField(*field); });
  }

  // The first row of an existing Systeme gets 2508; an empty table stays empty.
  void WriteFirstLastRemede() {
    std::optional<Recordset> rows = error_.Try([&] {
      return db_.OpenRecordset("SELECT LastRemede FROM Systeme", RecordsetType::kDynaset);
    });
    if (!rows) return;
    error_.Try([&] { rows->Edit(); });
    error_.Try([&] { rows->SetField(fields::kLastRemede, kFirstLastRemede); });
    error_.Try([&] { rows->Update(); });
    error_.Try([&] { rows->Close(); });
  }

  void AddFirstSystemeRow() {
    std::optional<Recordset> rows = error_.Try(
        [&] { return db_.OpenRecordset("SELECT * FROM Systeme", RecordsetType::kDynaset); });
    if (!rows) return;
    error_.Try([&] {
      rows->AddNew();
      rows->SetField(fields::kLastRemede, kFirstLastRemede);
      rows->SetField(fields::kLastUpdate, 0);
      rows->Update();
    });
    error_.Try([&] { rows->Close(); });
  }

  Ui& ui_;
  Database& db_;
  ErrorModes& error_;
  bool began_ = false;  // the stage's transaction was started
  SchemaRowsAdded added_;
};

// Opens the catalogue and runs the stage in one transaction: a failing disk
// loses all of the stage or none of it. What was made before another failure
// the stage reports stays, as without one.
bool UpgradeCatalogue(Ui& ui, const std::string& path, const std::string& database_password,
                      ErrorModes& error, SchemaRowsAdded* added) {
  // Any failure to open is told as such, a file that cannot be opened included.
  std::optional<Database> database;
  try {
    database.emplace(Engine::OpenDatabase(path, {}, Engine::ConnectString(database_password)));
  } catch (const EngineError& failure) {
    ui.Beep();
    ui.ShowMessage(OpenFailureText("Kalimo", failure.Number(), failure.Description()));
    return false;
  }

  SchemaUpgrade upgrade(ui, *database, error);
  bool completed = false;
  bool committed = false;
  try {
    upgrade.Begin();
    completed = upgrade.Run();
    committed = upgrade.Commit(completed);
  } catch (const EngineError&) {
    upgrade.Abandon();
    throw;
  }
  // On a failure return the database is released, and so closed, here.
  if (!completed || !committed) return false;
  if (added != nullptr) *added = upgrade.Added();
  error.Try([&] { database->Close(); });
  return true;
}

}  // namespace

bool RunSchemaUpgrade(Ui& ui, const std::string& catalogue_path,
                      const std::string& database_password, const std::string& ini_file_path,
                      SchemaRowsAdded* added) {
  const std::string& path = catalogue_path;
  if (path.empty() || !VisibleFileExists(path)) {
    ui.Beep();
    ui.ShowMessage(MissingCatalogueText(ini_file_path, path));
    return false;
  }

  ErrorModes error(ErrorMode::kStepTolerant);
  try {
    return UpgradeCatalogue(ui, path, database_password, error, added);
  } catch (const EngineError& failure) {
    // Only a failing disk leaves the step-tolerant stage: it ends the stage.
    ui.ShowMessage(failure.Description());
    return false;
  }
}

}  // namespace kalimo
