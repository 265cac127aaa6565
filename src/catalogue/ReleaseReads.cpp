/*
 * Holds one fixed list that describes, table by table, what is read from a release. Each entry
 * joins a table name, the flag that allows it to be missing and its fields, each paired with a
 * kind. The names come from the shared table and field constants, so this list adds only the
 * flags, the kinds and the order. Callers get a reference to the same list at each call.
 */
#include "catalogue/ReleaseReads.h"

#include "catalogue/CatalogueTables.h"

namespace kalimo {

const std::vector<ReadTable>& ReleaseReads() {
  namespace t = tables;
  namespace f = fields;
  // Each field whose constant starts with kIndex has this kind, in whichever table it appears, so
  // a key and the fields that refer to it are held to the same rule.
  constexpr FieldKind kNumber = FieldKind::kWholeNumber;
  // kNomLabo is text both in kLabos and in kRemedes; the two entries must agree if the kind is
  // ever changed.
  constexpr FieldKind kText = FieldKind::kText;
  // Used for one field alone, kPicture of kPhotos.
  constexpr FieldKind kBinary = FieldKind::kBinary;
  // Puts no demand on the type of the field, so it suits only values that are copied and not used
  // as keys.
  constexpr FieldKind kAny = FieldKind::kAsGiven;
  // The first eight tables are marked false and must be present; those from kGroupeLocalisations
  // on are marked true and may be missing. The order carries meaning: a new table belongs where
  // the run first reads it, not simply at the end.
  static const std::vector<ReadTable> reads = {
      {t::kLabos, false, {{f::kNomLabo, kText}, {f::kAdresseLabo, kAny}, {f::kImageLabo, kAny}}},
      {t::kRoot, false, {{f::kIndexRoot, kNumber}, {f::kNomRoot, kAny}, {f::kType, kAny}}},
      {t::kGroupeDeRemedes,
       false,
       {{f::kIndexGroupeRem, kNumber},
        {f::kNomGroupeRem, kAny},
        {f::kIndexRoot, kNumber},
        {f::kIndexParent, kNumber}}},
      {t::kRemedes,
       false,
       {{f::kIndexRemede, kNumber},
        {f::kIndexGroupeRem, kNumber},
        {f::kNomRemede, kAny},
        {f::kNomRemedeFrancais, kAny},
        {f::kDescription, kAny},
        {f::kImageDuRemede, kAny},
        {f::kNomLabo, kText}}},
      {t::kGroupeDeSymptomes,
       false,
       {{f::kIndexGroupeSymp, kNumber}, {f::kNomGroupeSymp, kAny}, {f::kIndexRoot, kNumber}}},
      {t::kSousGroupeDeSymptomes,
       false,
       {{f::kIndexSousGroupeSymp, kNumber},
        {f::kIndexGroupeSymp, kNumber},
        {f::kNomSousGroupeSymp, kAny},
        {f::kIndexParent, kNumber}}},
      {t::kSymptomes,
       false,
       {{f::kIndexSymptome, kNumber},
        {f::kNomSymptome, kAny},
        {f::kIndexSousGroupeSymp, kNumber},
        {f::kDetailSymptome, kAny}}},
      {t::kLiensRemedeSymptome,
       false,
       {{f::kIndexRemede, kNumber}, {f::kIndexSymptome, kNumber}, {f::kCoef, kAny}}},
      {t::kGroupeLocalisations,
       true,
       {{f::kIndexGroupeLoc, kNumber},
        {f::kNomGroupeLoc, kAny},
        {f::kIndexRoot, kNumber},
        {f::kIndexParent, kNumber}}},
      {t::kLocalisations,
       true,
       {{f::kIndexLoc, kNumber}, {f::kIndexGroupeLoc, kNumber}, {f::kNomLoc, kAny}}},
      {t::kLiensSympLoc, true, {{f::kIndexLoc, kNumber}, {f::kIndexSymptome, kNumber}, {f::kCoef, kAny}}},
      {t::kLiensRemLoc, true, {{f::kIndexLoc, kNumber}, {f::kIndexRemede, kNumber}, {f::kCoef, kAny}}},
      {t::kPointsAcu,
       true,
       {{f::kIndexRemede, kNumber},
        {f::kIndexImageAcu, kNumber},
        {f::kAbcisse, kAny},
        {f::kOrdonnee, kAny},
        {f::kRayon, kAny},
        {f::kCouleur, kAny}}},
      {t::kPhotos,
       true,
       {{f::kPictureIndex, kNumber},
        {f::kPictureName, kText},
        {f::kExtension, kText},
        {f::kPicture, kBinary}}},
      {t::kTriageRem, true, {{f::kIndexRemede, kNumber}, {f::kIndexGroupeRem, kNumber}}},
      {t::kTriageGrSymp,
       true,
       {{f::kIndexGroupeSymp, kNumber}, {f::kIndexRoot, kNumber}, {f::kNomGroupeSymp, kAny}}},
      {t::kSysteme, true, {{f::kLastRemede, kNumber}}},
      {t::kProfilNutri,
       true,
       {{f::kIndex, kNumber},
        {f::kNomProfil, kText},
        {f::kAgeMin100, kNumber},
        {f::kAgeMax100, kNumber},
        {f::kSexe, kNumber},
        {f::kDetail, kText},
        {f::kCommentaire, kText}}},
      {t::kRemedesSupprimer, true, {{f::kIndexRemede, kNumber}}},
  };
  // The list lives until the program's static objects are destroyed, so a caller may keep the
  // reference without copying.
  return reads;
}

}  // namespace kalimo
