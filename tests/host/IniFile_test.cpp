#include "host/IniFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "TempDir.h"

namespace kalimo {
namespace {

using testing::TempDir;
using testing::WriteTextFile;

struct IniCase {
  const char* what;
  std::string content;
  std::string section;
  std::string key;
  std::string expected;
};

const std::string kA300(300, 'a');
const std::string kA254(254, 'a');

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

const IniCase kIniCases[] = {
    {"plain", "[Files]\nKalimo Directory=/opt/kalimo\n", "Files", "Kalimo Directory",
     "/opt/kalimo"},
    {"section and key ignore case", "[FILES]\nkalimo DIRECTORY=/k\n", "Files", "Kalimo Directory",
     "/k"},
    {"accented names ignore case", "[Réglages]\nÉté=1\n", "RÉGLAGES", "été", "1"},
    {"blanks around names and value", "  [ Files ]  \n  DataBase   =   /d/k.mdb   \n", "Files",
     "DataBase", "/d/k.mdb"},
    {"tabs around names and value", "[Files]\n\tDataBase\t=\t/d\t\n", "Files", "DataBase", "/d"},
    {"blanks inside the value kept", "[Files]\nDataBase=/mes données/k.mdb\n", "Files", "DataBase",
     "/mes données/k.mdb"},
    {"double quotes removed, blanks kept", "[Files]\nDataBase=\"  /d  \"\n", "Files", "DataBase",
     "  /d  "},
    {"single quotes removed", "[Files]\nDataBase='/d'\n", "Files", "DataBase", "/d"},
    {"only one pair of quotes removed", "[Files]\nDataBase=\"\"/d\"\"\n", "Files", "DataBase",
     "\"/d\""},
    {"mismatched quotes kept", "[Files]\nDataBase=\"/d'\n", "Files", "DataBase", "\"/d'"},
    {"a lone quote kept", "[Files]\nDataBase=\"\n", "Files", "DataBase", "\""},
    {"quotes inside kept", "[Files]\nDataBase=a \"b\" c\n", "Files", "DataBase", "a \"b\" c"},
    {"comment lines skipped", "[Files]\n;DataBase=/wrong\n  ; DataBase=/wrong\nDataBase=/right\n",
     "Files", "DataBase", "/right"},
    {"semicolon inside a value kept", "[Files]\nDataBase=/a;b\n", "Files", "DataBase", "/a;b"},
    {"equals sign inside a value kept", "[Files]\nDataBase=a=b\n", "Files", "DataBase", "a=b"},
    {"first of duplicate keys wins", "[Files]\nDataBase=/first\ndatabase=/second\n", "Files",
     "DataBase", "/first"},
    {"only the first of duplicate sections", "[Files]\nA=1\n[Other]\nB=3\n[files]\nB=2\n", "Files",
     "B", ""},
    {"key of another section", "[Other]\nDataBase=/d\n[Files]\nX=1\n", "Files", "DataBase", ""},
    {"key before any section", "DataBase=/d\n[Files]\n", "Files", "DataBase", ""},
    {"missing section", "[Other]\nDataBase=/d\n", "Files", "DataBase", ""},
    {"missing key", "[Files]\nOther=/d\n", "Files", "DataBase", ""},
    {"empty value", "[Files]\nDataBase=\n", "Files", "DataBase", ""},
    {"empty file", "", "Files", "DataBase", ""},
    {"CRLF lines", "[Files]\r\nDataBase=/d\r\nX=1\r\n", "Files", "DataBase", "/d"},
    {"no line end at the end", "[Files]\nDataBase=/d", "Files", "DataBase", "/d"},
    {"Windows-1252 accents",
     "[Files]\nKalimo Directory=/Donn\xE9"
     "es/\xC0 jour\n",
     "Files", "Kalimo Directory", "/Données/À jour"},
    {"Windows-1252 upper half", "[Files]\nX=\x80 \x9C\x8A\xFF\n", "Files", "X", "€ œŠÿ"},
    {"Windows-1252 section name", "[R\xE9glages]\nX=1\n", "réglages", "x", "1"},
    {"UTF-8 file stays as it is", "[Files]\nX=/Données/€\n", "Files", "X", "/Données/€"},
    {"UTF-8 byte-order mark skipped", "\xEF\xBB\xBF[Files]\nX=/d\n", "Files", "X", "/d"},
    {"value cut to 254 characters", "[Files]\nX=" + kA300 + "\n", "Files", "X", kA254},
    {"value of 254 characters whole", "[Files]\nX=" + kA254 + "\n", "Files", "X", kA254},
    {"cut counts characters, not bytes", "[Files]\nX=" + Repeat("\xE9", 300) + "\n", "Files", "X",
     Repeat("é", 254)},
    {"cut after the quotes are removed", "[Files]\nX=\"" + kA254 + "\"\n", "Files", "X", kA254},
    {"value cut at a NUL", std::string("[Files]\nX=/a\0b\n", 15), "Files", "X", "/a"},
};

TEST(ReadIniValueTest, GivesTheProfileReadersResults) {
  TempDir dir;
  for (const IniCase& c : kIniCases) {
    const std::string path = dir.File("Kalimo.ini");
    WriteTextFile(path, c.content);
    EXPECT_EQ(ReadIniValue(path, c.section, c.key), c.expected) << c.what;
  }
}

TEST(ReadIniValueTest, MissingFileGivesEmptyText) {
  TempDir dir;
  EXPECT_EQ(ReadIniValue(dir.File("absent.ini"), "Files", "DataBase"), "");
  EXPECT_EQ(ReadIniValue(dir.path().string(), "Files", "DataBase"), "");
}

TEST(ReadIniValueTest, DoubledSeparatorReadsAsOne) {
  TempDir dir;
  WriteTextFile(dir.path() / "Kalimoware" / "Kalimo.ini", "[Files]\nDataBase=/d\n");
  EXPECT_EQ(ReadIniValue(dir.File("Kalimoware") + "//Kalimo.ini", "Files", "DataBase"), "/d");
}

TEST(CutAtNulTest, KeepsWhatComesBeforeTheFirstNul) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"abc", "abc"},
      {std::string("\0abc", 4), ""},
      {std::string("ab\0cd\0", 6), "ab"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CutAtNul(c.text), c.expected) << c.text;
}

// A file left alone for a while, as a real profile file is.
void Settle(const std::string& path) {
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(path, old);
}

TEST(IniFileCache, AnUnchangedFileIsReadOnceForAllItsLookups) {
  TempDir dir;
  const std::string path = dir.File("Kalimo.ini");
  WriteTextFile(path, "[Files]\nDataBase=/a.mdb\nKalimo Directory=/k\n");
  Settle(path);
  const std::size_t before = IniFileReadCount();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "/a.mdb");
    EXPECT_EQ(ReadIniValue(path, "Files", "Kalimo Directory"), "/k");
  }
  EXPECT_EQ(IniFileReadCount() - before, 1u);

  // Any change is seen at the next lookup.
  WriteTextFile(path, "[Files]\nDataBase=/b.mdb\n");
  EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "/b.mdb");
  WriteTextFile(path, "[Files]\nDataBase=/c.mdb\n");  // same size, within the same second
  EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "/c.mdb");
  std::filesystem::remove(path);
  EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "");
}

TEST(IniFileCache, AFileLargerThanAnyProfileFileIsNeverRead) {
  TempDir dir;
  const std::string path = dir.File("Kalimo.ini");
  WriteTextFile(path, "[Files]\nDataBase=/a.mdb\n");
  EXPECT_FALSE(IsOversizedIniFile(path));
  std::filesystem::resize_file(path, kMaxIniFileSize);
  EXPECT_FALSE(IsOversizedIniFile(path));
  EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "/a.mdb");
  std::filesystem::resize_file(path, kMaxIniFileSize + 1);
  EXPECT_TRUE(IsOversizedIniFile(path));
  const std::size_t before = IniFileReadCount();
  EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "");
  EXPECT_EQ(IniFileReadCount(), before);
  EXPECT_EQ(OversizedIniFileText(path), "Le fichier de configuration " + path +
                                            " est trop volumineux (plus de 4 Mo) pour être un "
                                            "fichier de configuration : il n'est pas lu.");
  EXPECT_FALSE(IsOversizedIniFile(dir.File("absent.ini")));
}

}  // namespace
}  // namespace kalimo
