// Section 9: the pictures, merged by number into the catalogue's PHOTOS table,
// which is created first when the catalogue lacks it. The whole section is
// step-tolerant; only a failed creation ends the data update.
//
// A release without PHOTOS (or whose PHOTOS cannot be read) leaves the merge
// out without a message, like every other optional table of the release.
#include "catalogue/CatalogueTables.h"
#include "catalogue/Database.h"
#include "catalogue/TableDef.h"
#include "dataupdate/MergeStep.h"
#include "dataupdate/Sections.h"
#include "dataupdate/TextFormats.h"

namespace kalimo {
namespace {

// Creates PHOTOS in its fixed layout. False after the failure was shown.
bool CreatePhotosTable(DataUpdateRun& run) {
  ErrorModes& modes = run.modes;
  modes.Clear();
  std::optional<TableDef> table;
  modes.Step([&] { table.emplace(run.catalogue.CreateTableDef(tables::kPhotos)); });
  const Field layout[] = {{fields::kPictureIndex, FieldType::kLong},
                          {fields::kPictureName, FieldType::kText, 50},
                          {fields::kExtension, FieldType::kText, 8},
                          {fields::kPicture, FieldType::kLongBinary}};
  for (const Field& field : layout) {
    modes.Step([&] {
      TableDef& photos = Require(table);
      photos.AppendField(photos.CreateField(field.Name(), field.Type(), field.Size()));
    });
  }
  modes.Step([&] {
    TableDef& photos = Require(table);
    Index index = photos.CreateIndex(indexes::kIPictureIndex);
    index.AppendField(fields::kPictureIndex);
    index.SetPrimary(true);
    photos.AppendIndex(index);
  });
  // A table whose making failed part-way is never appended.
  if (!modes.ErrorRecorded()) modes.Step([&] { run.catalogue.AppendTableDef(Require(table)); });
  if (modes.ErrorRecorded()) {
    run.ui.ShowMessage(modes.Recorded()->description);
    modes.Switch(ErrorMode::kUnguarded);
    return false;
  }
  return true;
}

}  // namespace

SectionEnd RunPhotosSection(DataUpdateRun& run) {
  ErrorModes& modes = run.modes;
  if (!modes.Step([&] { run.catalogue.TableDefs(tables::kPhotos); })) {
    if (!CreatePhotosTable(run)) return SectionEnd::kFailed;
  }

  MergeStep step;
  step.table = tables::kPhotos;
  step.source_sql = "SELECT * From PHOTOS ;";
  step.target_sql = step.source_sql;
  step.count = CountQuery{"SELECT Count([PictureIndex]) AS [CompteDePhotos] FROM PHOTOS ;",
                          "CompteDePhotos"};
  step.locate = LocateMode::kSearch;
  step.write = WriteMode::kAddOrUpdate;
  step.rows = RowHandling::kStepTolerantRows;
  step.openings = Openings::kLeaveOutOnFailure;
  step.progress = Progress::kRowCounter;
  step.outer_mode = ErrorMode::kStepTolerant;
  step.key_field = fields::kPictureIndex;
  step.criterion = [](const Recordset& photo) {
    return "[PictureIndex]=" + KeyDigits(photo, fields::kPictureIndex);
  };
  step.copied_fields = {
      {fields::kPictureIndex}, {fields::kPictureName}, {fields::kExtension}, {fields::kPicture}};
  RunMergeStep(run, step);
  modes.Switch(ErrorMode::kUnguarded);
  return SectionEnd::kNext;
}

}  // namespace kalimo
