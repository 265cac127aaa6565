// Section 9: the PHOTOS table made when missing, pictures merged by number.
#include <gtest/gtest.h>

#include "DataUpdateFixture.h"
#include "TableDump.h"
#include "TableLayout.h"
#include "catalogue/CatalogueTables.h"
#include "catalogue/Engine.h"
#include "catalogue/EngineError.h"
#include "catalogue/TableDef.h"

namespace kalimo::testing {
namespace {

namespace t = tables;
namespace f = fields;

// The two pictures differ in length, 4 bytes against 70000, so the byte count in a dump shows
// which of them a row holds.
const Bytes kOldPicture = {0x42, 0x4d, 0x00, 0x01};
// Byte i is the low eight bits of i * 7 + 3, so byte 1 is 10 and the values repeat every 256
// bytes. Nothing varies between calls, which lets the tests insert one result and compare the
// stored picture with another.
Bytes NewPicture() {
  Bytes bytes(70000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  bytes[10] = 0;  // binary data, nul bytes included
  return bytes;
}

TEST_F(DataUpdateTest, PhotosIsMadeInItsLayoutThenReceivesThePictures) {
  Catalogue().Execute("DROP TABLE PHOTOS");
  InsertRow(Release(), t::kPhotos,
            {{f::kPictureIndex, 1}, {f::kPictureName, "Arnica"}, {f::kExtension, "bmp"},
             {f::kPicture, NewPicture()}});

  ASSERT_TRUE(Run());
  // The layout and the picture are read through a second handle opened on the catalogue's path
  // once the run is over, not through the fixture's own.
  Database catalogue = Engine::OpenDatabase(catalogue_path_, {}, "; pwd=");
  // The primary index makes its field required.
  EXPECT_EQ(DumpLayout(catalogue.TableDefs("PHOTOS")),
            "PictureIndex Long required\n"
            "PictureName Text(50)\n"
            "Extension Text(8)\n"
            "Picture LongBinary\n"
            "index IPictureIndex (PictureIndex) primary\n");
  Recordset photo = catalogue.OpenRecordset("SELECT * FROM PHOTOS", RecordsetType::kSnapshot);
  // Stops the test here when no picture was carried, as the field reads below need a current row.
  ASSERT_FALSE(photo.Eof());
  EXPECT_EQ(photo.Field("PictureName"), Value("Arnica"));
  EXPECT_EQ(photo.Field("Picture").AsBytes(), NewPicture());
}

TEST_F(DataUpdateTest, APictureIsReplacedByNumberWithItsBytesIntact) {
  // Number 1 is in both databases, 2 only in the catalogue and 3 only in the release. So 1 must be
  // replaced, 2 left alone and 3 added with its Null extension and picture.
  InsertRows(Catalogue(), t::kPhotos, {f::kPictureIndex, f::kPictureName, f::kExtension, f::kPicture},
             {{1, "Ancienne", "jpg", kOldPicture}, {2, "Catalogue seul", "png", kOldPicture}});
  InsertRows(Release(), t::kPhotos, {f::kPictureIndex, f::kPictureName, f::kExtension, f::kPicture},
             {{1, "Arnica", "bmp", NewPicture()}, {3, "Nouvelle", Value(), Value()}});

  ASSERT_TRUE(Run());
  EXPECT_EQ(Dump("SELECT PictureIndex, PictureName, Extension, Picture FROM PHOTOS ORDER BY 1"),
            "1 | 'Arnica' | 'bmp' | <70000 bytes>\n"
            "2 | 'Catalogue seul' | 'png' | <4 bytes>\n"
            "3 | 'Nouvelle' | Null | Null\n");
  Database catalogue = Engine::OpenDatabase(catalogue_path_, {}, "; pwd=");
  Recordset photo =
      catalogue.OpenRecordset("SELECT Picture FROM PHOTOS WHERE PictureIndex = 1",
                              RecordsetType::kSnapshot);
  // The dump above shows only a length, so the content is compared here byte by byte.
  EXPECT_EQ(photo.Field("Picture").AsBytes(), NewPicture());
  // The progress total is 2, the release's rows, although the catalogue ends with three pictures.
  EXPECT_EQ(Seen({"label Status2 =  2 sur  2"}).size(), 1u);
}

// A view named PHOTOS: the catalogue has no PHOTOS table, and none can be made.
TEST_F(DataUpdateTest, PhotosThatCannotBeMadeEndTheRunWithTheEnginesDescription) {
  Catalogue().Execute("DROP TABLE PHOTOS");
  Catalogue().Execute("CREATE VIEW PHOTOS AS SELECT IndexRoot AS PictureIndex FROM Root");
  std::string description;
  // Provokes the refusal once by hand to learn the engine's own wording, so that the expected
  // message is not written out in the test. FAIL() returns from the test if the table is made
  // after all.
  try {
    TableDef photos = Catalogue().CreateTableDef("PHOTOS");
    photos.AppendField(photos.CreateField("PictureIndex", FieldType::kLong));
    Catalogue().AppendTableDef(photos);
    FAIL() << "the catalogue made a PHOTOS table beside the view";
  } catch (const EngineError& error) {
    description = error.Description();
  }
  // This profile is carried only if the run gets past the pictures, so its absence below shows
  // that the run stopped there.
  InsertRow(Release(), t::kProfilNutri, {{f::kIndex, 1}, {f::kNomProfil, "Sportif"}});

  EXPECT_FALSE(Run());
  EXPECT_EQ(Seen({"message", "beep"}), (std::vector<std::string>{"message [*] " + description}));
  const std::vector<std::string> seen = ui_.Transcript();
  // Nothing reaches the user interface after the message.
  EXPECT_EQ(seen.back(), "message [*] " + description);
  EXPECT_EQ(Dump("SELECT [Index] FROM ProfilNutri"), "");
  EXPECT_EQ(LastUpdate(), "33\n");
}

}  // namespace
}  // namespace kalimo::testing
