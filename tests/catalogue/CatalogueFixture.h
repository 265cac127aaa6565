// The small catalogue tables of the engine's tests.
#pragma once

#include <string>

#include "TableDump.h"
#include "TempDir.h"
#include "catalogue/Database.h"
#include "catalogue/Engine.h"

namespace kalimo::testing {

// Laboratories, remedies and a link table with a unique pair, declared as the
// catalogue declares them.
inline void CreateCatalogueTables(Database& db) {
  db.Execute(
      "CREATE TABLE Labos ([Nom Labo] VARCHAR(50) COLLATE NOCASE NOT NULL "
      "CONSTRAINT [Nom Labo_zl] CHECK ([Nom Labo] <> ''), [Adresse Labo] TEXT COLLATE NOCASE, "
      "ImageLabo BLOB, CONSTRAINT PrimaryKey PRIMARY KEY ([Nom Labo]))");
  db.Execute(
      "CREATE TABLE Remedes ([Index Remede] INTEGER NOT NULL, [Index GroupeRem] SMALLINT, "
      "[Nom Remede] VARCHAR(10) COLLATE NOCASE, [Nom Labo] VARCHAR(50) COLLATE NOCASE "
      "REFERENCES Labos ([Nom Labo]), CONSTRAINT Cle PRIMARY KEY ([Index Remede]))");
  db.Execute(
      "CREATE TABLE [Liens Remede-Symptome] ([Index Remede] INTEGER, [Index Symptome] INTEGER, "
      "Coef SMALLINT CHECK (Coef BETWEEN 0 AND 9))");
  db.Execute("CREATE UNIQUE INDEX Paire ON [Liens Remede-Symptome] ([Index Remede], [Index Symptome])");
}

}  // namespace kalimo::testing
