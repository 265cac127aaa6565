// The names of the catalogue's tables, fields and indexes, exactly as the
// catalogue and release databases hold them, blanks included.
//
// Tables are in kalimo::tables, fields in kalimo::fields (a field that several
// tables share, such as "Index Remede", has one constant), the indexes that
// the schema upgrade and the photos section create in kalimo::indexes. The
// engine matches these names without regard to letter case.
#pragma once

namespace kalimo {

namespace tables {
inline constexpr const char* kRoot = "Root";
inline constexpr const char* kLabos = "Labos";
inline constexpr const char* kGroupeDeRemedes = "Groupe de remedes";
inline constexpr const char* kRemedes = "Remedes";
inline constexpr const char* kGroupeDeSymptomes = "Groupe de symptomes";
inline constexpr const char* kSousGroupeDeSymptomes = "Sous-groupe de symptomes";
inline constexpr const char* kSymptomes = "Symptomes";
inline constexpr const char* kGroupeLocalisations = "GroupeLocalisations";
inline constexpr const char* kLocalisations = "Localisations";
inline constexpr const char* kLiensRemedeSymptome = "Liens Remede-Symptome";
inline constexpr const char* kLiensSympLoc = "Liens Symp-Loc";
inline constexpr const char* kLiensRemLoc = "Liens Rem-Loc";
inline constexpr const char* kPointsAcu = "PointsAcu";
inline constexpr const char* kPhotos = "PHOTOS";
inline constexpr const char* kProfilNutri = "ProfilNutri";
inline constexpr const char* kSysteme = "Systeme";
// Release database only.
inline constexpr const char* kTriageRem = "TriageRem";
inline constexpr const char* kTriageGrSymp = "TriageGrSymp";
inline constexpr const char* kRemedesSupprimer = "RemedesSupprimer";
}  // namespace tables

namespace fields {
// Root
inline constexpr const char* kIndexRoot = "IndexRoot";
inline constexpr const char* kNomRoot = "NomRoot";
inline constexpr const char* kType = "Type";
// Labos
inline constexpr const char* kNomLabo = "Nom Labo";
inline constexpr const char* kAdresseLabo = "Adresse Labo";
inline constexpr const char* kImageLabo = "ImageLabo";
// Groupe de remedes (also IndexRoot, IndexParent)
inline constexpr const char* kIndexGroupeRem = "Index GroupeRem";
inline constexpr const char* kNomGroupeRem = "Nom GroupeRem";
// Parent link of the three grouping tables, added by the schema upgrade.
inline constexpr const char* kIndexParent = "IndexParent";
// Remedes (also Index GroupeRem, Nom Labo)
inline constexpr const char* kIndexRemede = "Index Remede";
inline constexpr const char* kNomRemede = "Nom Remede";
inline constexpr const char* kNomRemedeFrancais = "Nom Remede francais";
inline constexpr const char* kDescription = "Description";
inline constexpr const char* kImageDuRemede = "Image du Remede";
// Groupe de symptomes (also IndexRoot), TriageGrSymp
inline constexpr const char* kIndexGroupeSymp = "Index GroupeSymp";
inline constexpr const char* kNomGroupeSymp = "Nom GroupeSymp";
// Sous-groupe de symptomes (also Index GroupeSymp, IndexParent)
inline constexpr const char* kIndexSousGroupeSymp = "Index SousGroupeSymp";
inline constexpr const char* kNomSousGroupeSymp = "Nom SousGroupeSymp";
// Symptomes (also Index SousGroupeSymp)
inline constexpr const char* kIndexSymptome = "Index Symptome";
inline constexpr const char* kNomSymptome = "Nom Symptome";
inline constexpr const char* kDetailSymptome = "DetailSymptome";
// GroupeLocalisations (also IndexRoot, IndexParent)
inline constexpr const char* kIndexGroupeLoc = "Index GroupeLoc";
inline constexpr const char* kNomGroupeLoc = "Nom GroupeLoc";
// Localisations (also Index GroupeLoc)
inline constexpr const char* kIndexLoc = "Index Loc";
inline constexpr const char* kNomLoc = "Nom Loc";
// The three link tables (their keys are Index Remede, Index Symptome, Index Loc)
inline constexpr const char* kCoef = "Coef";
// PointsAcu (also Index Remede)
inline constexpr const char* kIndexImageAcu = "IndexImageAcu";
inline constexpr const char* kAbcisse = "Abcisse";
inline constexpr const char* kOrdonnee = "Ordonnee";
inline constexpr const char* kRayon = "Rayon";
inline constexpr const char* kCouleur = "Couleur";
// PHOTOS
inline constexpr const char* kPictureIndex = "PictureIndex";
inline constexpr const char* kPictureName = "PictureName";
inline constexpr const char* kExtension = "Extension";
inline constexpr const char* kPicture = "Picture";
// ProfilNutri
inline constexpr const char* kIndex = "Index";
inline constexpr const char* kNomProfil = "NomProfil";
inline constexpr const char* kAgeMin100 = "AgeMin100";
inline constexpr const char* kAgeMax100 = "AgeMax100";
inline constexpr const char* kSexe = "Sexe";
inline constexpr const char* kDetail = "Detail";
inline constexpr const char* kCommentaire = "Commentaire";
// Systeme
inline constexpr const char* kLastRemede = "LastRemede";
inline constexpr const char* kLastUpdate = "LastUpdate";
}  // namespace fields

namespace indexes {
inline constexpr const char* kIndexGrIndexParent = "IndexGR_IndexParent";
inline constexpr const char* kIndexSgsIndexParent = "IndexSGS_IndexParent";
inline constexpr const char* kIndexGlIndexParent = "IndexGL_IndexParent";
inline constexpr const char* kIPictureIndex = "IPictureIndex";
}  // namespace indexes

}  // namespace kalimo
