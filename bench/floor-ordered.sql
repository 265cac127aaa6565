-- The plain-SQL floor of the whole data update, its second form: the statements
-- of floor.sql with each table read in the catalogue's key order, so that every
-- index of the catalogue is written in one sweep; the caller gives it a 64 MB
-- page cache. bench/compare.sh takes, run by run, the better of the two.
BEGIN;

-- Laboratories by name, roots when missing.
INSERT INTO main.Labos ("Nom Labo", "Adresse Labo", ImageLabo)
  SELECT "Nom Labo", "Adresse Labo", ImageLabo FROM r.Labos WHERE "Nom Labo" IS NOT NULL ORDER BY "Nom Labo"
  ON CONFLICT ("Nom Labo") DO UPDATE SET "Adresse Labo" = excluded."Adresse Labo",
    ImageLabo = excluded.ImageLabo;
INSERT OR IGNORE INTO main.Root (IndexRoot, NomRoot, Type)
  SELECT IndexRoot, NomRoot, Type FROM r.Root WHERE IndexRoot IS NOT NULL ORDER BY IndexRoot;

-- Remedies and their groups.
INSERT INTO main."Groupe de remedes" ("Index GroupeRem", "Nom GroupeRem", IndexRoot, IndexParent)
  SELECT "Index GroupeRem", "Nom GroupeRem", IndexRoot, IndexParent FROM r."Groupe de remedes"
  WHERE "Index GroupeRem" IN (SELECT "Index GroupeRem" FROM r.Remedes WHERE "Index Remede" <> 0)
  ORDER BY "Index GroupeRem"
  ON CONFLICT ("Index GroupeRem") DO UPDATE SET "Nom GroupeRem" = excluded."Nom GroupeRem",
    IndexParent = excluded.IndexParent;
INSERT INTO main.Remedes ("Index Remede", "Index GroupeRem", "Nom Remede", "Nom Remede francais",
    Description, "Image du Remede", "Nom Labo")
  SELECT "Index Remede", "Index GroupeRem", "Nom Remede", "Nom Remede francais", Description,
    "Image du Remede", "Nom Labo" FROM r.Remedes WHERE "Index Remede" <> 0 ORDER BY "Index Remede"
  ON CONFLICT ("Index Remede") DO UPDATE SET "Index GroupeRem" = excluded."Index GroupeRem",
    "Nom Remede" = excluded."Nom Remede", "Nom Remede francais" = excluded."Nom Remede francais",
    Description = excluded.Description, "Image du Remede" = excluded."Image du Remede",
    "Nom Labo" = excluded."Nom Labo";

-- Symptoms and the levels above them.
INSERT OR IGNORE INTO main."Groupe de symptomes" ("Index GroupeSymp", "Nom GroupeSymp", IndexRoot)
  SELECT "Index GroupeSymp", "Nom GroupeSymp", IndexRoot FROM r."Groupe de symptomes"
  WHERE "Index GroupeSymp" IN (SELECT "Index GroupeSymp" FROM r."Sous-groupe de symptomes"
    WHERE "Index SousGroupeSymp" IN (SELECT "Index SousGroupeSymp" FROM r.Symptomes))
  ORDER BY "Index GroupeSymp";
INSERT OR IGNORE INTO main."Sous-groupe de symptomes"
    ("Index SousGroupeSymp", "Index GroupeSymp", "Nom SousGroupeSymp", IndexParent)
  SELECT "Index SousGroupeSymp", "Index GroupeSymp", "Nom SousGroupeSymp", IndexParent
  FROM r."Sous-groupe de symptomes"
  WHERE "Index SousGroupeSymp" IN (SELECT "Index SousGroupeSymp" FROM r.Symptomes)
  ORDER BY "Index SousGroupeSymp";
INSERT INTO main.Symptomes ("Index Symptome", "Nom Symptome", "Index SousGroupeSymp", DetailSymptome)
  SELECT "Index Symptome", "Nom Symptome", "Index SousGroupeSymp", DetailSymptome FROM r.Symptomes
  WHERE "Index Symptome" <> 0 ORDER BY "Index Symptome"
  ON CONFLICT ("Index Symptome") DO UPDATE SET "Nom Symptome" = excluded."Nom Symptome",
    "Index SousGroupeSymp" = excluded."Index SousGroupeSymp", DetailSymptome = excluded.DetailSymptome;
INSERT OR IGNORE INTO main."Liens Remede-Symptome" ("Index Remede", "Index Symptome", Coef)
  SELECT "Index Remede", "Index Symptome", Coef FROM r."Liens Remede-Symptome"
  WHERE "Index Remede" <> 0 AND "Index Symptome" <> 0 ORDER BY "Index Remede", "Index Symptome";

-- Terrains, their groups and their links.
INSERT OR IGNORE INTO main.GroupeLocalisations ("Index GroupeLoc", "Nom GroupeLoc", IndexRoot, IndexParent)
  SELECT "Index GroupeLoc", "Nom GroupeLoc", IndexRoot, IndexParent FROM r.GroupeLocalisations
  WHERE "Index GroupeLoc" IN (SELECT "Index GroupeLoc" FROM r.Localisations)
  ORDER BY "Index GroupeLoc";
INSERT INTO main.Localisations ("Index Loc", "Index GroupeLoc", "Nom Loc")
  SELECT "Index Loc", "Index GroupeLoc", "Nom Loc" FROM r.Localisations WHERE "Index Loc" <> 0 ORDER BY "Index Loc"
  ON CONFLICT ("Index Loc") DO UPDATE SET "Index GroupeLoc" = excluded."Index GroupeLoc",
    "Nom Loc" = excluded."Nom Loc";
INSERT OR IGNORE INTO main."Liens Symp-Loc" ("Index Loc", "Index Symptome", Coef)
  SELECT "Index Loc", "Index Symptome", Coef FROM r."Liens Symp-Loc"
  WHERE "Index Loc" <> 0 AND "Index Symptome" <> 0 ORDER BY "Index Loc", "Index Symptome";
INSERT OR IGNORE INTO main."Liens Rem-Loc" ("Index Loc", "Index Remede", Coef)
  SELECT "Index Loc", "Index Remede", Coef FROM r."Liens Rem-Loc"
  WHERE "Index Loc" <> 0 AND "Index Remede" <> 0 ORDER BY "Index Loc", "Index Remede";

-- Acupuncture points and pictures (the table of pictures is made when missing).
INSERT INTO main.PointsAcu ("Index Remede", IndexImageAcu, Abcisse, Ordonnee, Rayon, Couleur)
  SELECT "Index Remede", IndexImageAcu, Abcisse, Ordonnee, Rayon, Couleur FROM r.PointsAcu WHERE true
  ORDER BY "Index Remede", IndexImageAcu
  ON CONFLICT ("Index Remede", IndexImageAcu) DO UPDATE SET Abcisse = excluded.Abcisse,
    Ordonnee = excluded.Ordonnee, Rayon = excluded.Rayon, Couleur = excluded.Couleur;
CREATE TABLE IF NOT EXISTS main.PHOTOS (PictureIndex INT NOT NULL,
  PictureName VARCHAR(50) COLLATE NOCASE, Extension VARCHAR(8) COLLATE NOCASE, Picture BLOB,
  CONSTRAINT IPictureIndex PRIMARY KEY (PictureIndex));
INSERT INTO main.PHOTOS (PictureIndex, PictureName, Extension, Picture)
  SELECT PictureIndex, PictureName, Extension, Picture FROM r.PHOTOS WHERE true ORDER BY PictureIndex
  ON CONFLICT (PictureIndex) DO UPDATE SET PictureName = excluded.PictureName,
    Extension = excluded.Extension, Picture = excluded.Picture;

-- Re-filing and the refreshed names of the symptom levels.
UPDATE main.Remedes SET "Index GroupeRem" = t."Index GroupeRem"
  FROM r.TriageRem AS t WHERE Remedes."Index Remede" = t."Index Remede";
UPDATE main."Groupe de symptomes" SET IndexRoot = t.IndexRoot, "Nom GroupeSymp" = t."Nom GroupeSymp"
  FROM r.TriageGrSymp AS t WHERE "Groupe de symptomes"."Index GroupeSymp" = t."Index GroupeSymp";
UPDATE main."Groupe de symptomes" SET "Nom GroupeSymp" = g."Nom GroupeSymp"
  FROM r."Groupe de symptomes" AS g WHERE "Groupe de symptomes"."Index GroupeSymp" = g."Index GroupeSymp";
UPDATE main."Sous-groupe de symptomes" SET "Nom SousGroupeSymp" = s."Nom SousGroupeSymp",
    "Index GroupeSymp" = s."Index GroupeSymp"
  FROM r."Sous-groupe de symptomes" AS s
  WHERE "Sous-groupe de symptomes"."Index SousGroupeSymp" = s."Index SousGroupeSymp";
UPDATE main.Symptomes SET "Nom Symptome" = s."Nom Symptome",
    "Index SousGroupeSymp" = s."Index SousGroupeSymp", DetailSymptome = s.DetailSymptome
  FROM r.Symptomes AS s WHERE Symptomes."Index Symptome" = s."Index Symptome";
UPDATE main.Systeme SET LastRemede = (SELECT LastRemede FROM r.Systeme);

-- Nutrition profiles (the catalogue's table has no key: update, then add the missing).
UPDATE main.ProfilNutri SET NomProfil = p.NomProfil, AgeMin100 = p.AgeMin100,
    AgeMax100 = p.AgeMax100, Sexe = coalesce(p.Sexe, ProfilNutri.Sexe), Detail = p.Detail,
    Commentaire = p.Commentaire
  FROM r.ProfilNutri AS p WHERE ProfilNutri."Index" = p."Index";
INSERT INTO main.ProfilNutri ("Index", NomProfil, AgeMin100, AgeMax100, Sexe, Detail, Commentaire)
  SELECT "Index", NomProfil, AgeMin100, AgeMax100, Sexe, Detail, Commentaire FROM r.ProfilNutri AS p
  WHERE NOT EXISTS (SELECT 1 FROM main.ProfilNutri AS c WHERE c."Index" = p."Index") ORDER BY "Index";

-- Withdrawn remedies.
DELETE FROM main.Remedes WHERE "Index Remede" IN (SELECT "Index Remede" FROM r.RemedesSupprimer);

COMMIT;
