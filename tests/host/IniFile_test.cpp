/*
 * Writes profile files into a temporary folder and looks values up in them with ReadIniValue. One
 * table covers parsing, quoting, truncation and the decoding of each value; separate tests build
 * UTF-16 files byte by byte. The cache tests compare IniFileReadCount before and after lookups,
 * because the counter keeps running across tests. A missing file, section or key and an empty
 * value all give the same empty string, so the expected results cannot tell them apart.
 */
#include "host/IniFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "TempDir.h"
#include "host/Utf8.h"
#include "host/Windows1252.h"

namespace kalimo {
namespace {

using testing::TempDir;
using testing::WriteTextFile;

// `content` is a std::string so that a row can hold NUL bytes; `what` only labels the row in a
// failure message.
struct IniCase {
  const char* what;
  std::string content;
  std::string section;
  std::string key;
  std::string expected;
};

// These two must stay above kIniCases: objects in one source file are initialised in order, and
// the table copies both strings.
const std::string kA300(300, 'a');
const std::string kA254(254, 'a');

// Repeats whole pieces, so a multi-byte character stays intact: 254 times "é" is 254 characters
// but 508 bytes.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Two spellings matter when adding rows. A literal is split after an escape such as \xE9 when a
// hex digit follows, since the escape would otherwise swallow the "e" of "es". A text with a NUL
// needs its length given: "[Files]\nX=/a\0b\n" is 8 + 2 + 5 = 15 bytes, and without the 15 the
// string would end at "/a".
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
    // Each value is decoded alone: a Windows-1252 comment leaves UTF-8 paths whole.
    {"UTF-8 value beside a Windows-1252 comment",
     "; fichier modifi\xE9\n[Files]\nKalimo Directory=/srv/Données\n", "Files",
     "Kalimo Directory", "/srv/Données"},
    {"Windows-1252 value beside a UTF-8 one",
     "[Files]\nA=/srv/Données\nB=/srv/Donn\xE9" "es\n", "Files", "B", "/srv/Données"},
    {"Windows-1252 key beside UTF-8 values", "[Files]\nR\xE9pertoire=/r\nX=/é\n", "Files",
     "répertoire", "/r"},
};

// Every row rewrites the same path, so the test also needs each lookup to see the new content and
// not what was read for the row before.
TEST(ReadIniValueTest, GivesTheProfileReadersResults) {
  TempDir dir;
  for (const IniCase& c : kIniCases) {
    const std::string path = dir.File("Kalimo.ini");
    WriteTextFile(path, c.content);
    EXPECT_EQ(ReadIniValue(path, c.section, c.key), c.expected) << c.what;
  }
}

// `utf8` as Notepad's "Unicode" (little-endian) or "Unicode big endian"
// saves it, with or without the byte order mark.
std::string Utf16(const std::string& utf8, bool little_endian, bool mark) {
  // The mark goes in as an ordinary code unit, so the byte split below gives FF FE for
  // little-endian and FE FF for big-endian.
  std::u16string units = mark ? u"\uFEFF" : u"";
  for (std::size_t at = 0; at < utf8.size();) {
    // value() insists on a decoded sequence, so `utf8` must be well-formed.
    const Utf8Sequence sequence = DecodeUtf8(utf8, at).value();
    const char32_t c = sequence.code;
    at += sequence.length;
    if (c >= 0x10000) {
      // Characters above U+FFFF become a surrogate pair. For 🌿, U+1F33F, the remainder is 0xF33F:
      // its upper bits 0x3C give D83C and its lower ten bits 0x33F give DF3F.
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  std::string bytes;
  for (char16_t unit : units) {
    // Splitting each unit by shifts makes the result independent of the byte order of the machine
    // running the test.
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  }
  return bytes;
}

TEST(ReadIniValueTest, ReadsUtf16FilesInEitherByteOrderWithOrWithoutTheMark) {
  TempDir dir;
  const std::string path = dir.File("Kalimo.ini");
  const std::string text =
      "; Réglages 🌿\r\n[Files]\r\nKalimo Directory=/srv/Données ü 🌿\r\nDataBase=\"/k.mdb\"\r\n";
  for (const bool little_endian : {true, false}) {
    for (const bool mark : {true, false}) {
      WriteTextFile(path, Utf16(text, little_endian, mark));
      const std::string what = std::string(little_endian ? "LE" : "BE") + (mark ? " with" : " without");
      EXPECT_EQ(ReadIniValue(path, "files", "kalimo directory"), "/srv/Données ü 🌿") << what;
      EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "/k.mdb") << what;
    }
  }
  // Notepad's bytes themselves, little-endian with the mark: "[F]\r\nX=é".
  WriteTextFile(path, std::string("\xFF\xFE[\0F\0]\0\r\0\n\0X\0=\0\xE9\0", 18));
  // The 18 bytes are the two of the mark plus eight units of two bytes; the length is spelled out
  // because every other byte is NUL.
  EXPECT_EQ(ReadIniValue(path, "F", "X"), "é");
  // A value of 300 characters cuts to 254 there too.
  WriteTextFile(path, Utf16("[Files]\nX=" + Repeat("é", 300), true, true));
  EXPECT_EQ(ReadIniValue(path, "Files", "X"), Repeat("é", 254));
}

TEST(ReadIniValueTest, MissingFileGivesEmptyText) {
  TempDir dir;
  EXPECT_EQ(ReadIniValue(dir.File("absent.ini"), "Files", "DataBase"), "");
  // A folder given as the path also reads as empty text, without an error.
  EXPECT_EQ(ReadIniValue(dir.path().string(), "Files", "DataBase"), "");
}

TEST(ReadIniValueTest, DoubledSeparatorReadsAsOne) {
  TempDir dir;
  WriteTextFile(dir.path() / "Kalimoware" / "Kalimo.ini", "[Files]\nDataBase=/d\n");
  // FindIniFile builds paths with such a doubled slash, so its results must be readable as they
  // are.
  EXPECT_EQ(ReadIniValue(dir.File("Kalimoware") + "//Kalimo.ini", "Files", "DataBase"), "/d");
}

// Lengths are given for the texts holding a NUL, because a plain literal would already stop at the
// first one and leave CutAtNul nothing to cut.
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
  // Uses the file clock, since last_write_time takes its time points. The age of an hour keeps the
  // read count below independent of how the cache treats a file written moments ago.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(path, old);
}

TEST(IniFileCache, AnUnchangedFileIsReadOnceForAllItsLookups) {
  TempDir dir;
  const std::string path = dir.File("Kalimo.ini");
  WriteTextFile(path, "[Files]\nDataBase=/a.mdb\nKalimo Directory=/k\n");
  Settle(path);
  // Earlier tests have already raised the counter, so only the difference from here on means
  // something.
  const std::size_t before = IniFileReadCount();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "/a.mdb");
    EXPECT_EQ(ReadIniValue(path, "Files", "Kalimo Directory"), "/k");
  }
  // Ten lookups of two different keys cost one read: what is kept serves the whole file, not a
  // single key.
  EXPECT_EQ(IniFileReadCount() - before, 1u);

  // Any change is seen at the next lookup.
  WriteTextFile(path, "[Files]\nDataBase=/b.mdb\n");
  // The file is not settled again from here on, so these lookups check that a very recent write is
  // noticed.
  EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "/b.mdb");
  WriteTextFile(path, "[Files]\nDataBase=/c.mdb\n");  // same size, within the same second
  EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "/c.mdb");
  std::filesystem::remove(path);
  // Content kept from the last read must not outlive the file.
  EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "");
}

TEST(IniFileCache, AFileLargerThanAnyProfileFileIsNeverRead) {
  TempDir dir;
  const std::string path = dir.File("Kalimo.ini");
  WriteTextFile(path, "[Files]\nDataBase=/a.mdb\n");
  EXPECT_FALSE(IsOversizedIniFile(path));
  // resize_file pads with NUL bytes. They come after the line end of the value, so "/a.mdb" still
  // reads whole, and a file of exactly kMaxIniFileSize bytes is still accepted.
  std::filesystem::resize_file(path, kMaxIniFileSize);
  EXPECT_FALSE(IsOversizedIniFile(path));
  EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "/a.mdb");
  std::filesystem::resize_file(path, kMaxIniFileSize + 1);
  EXPECT_TRUE(IsOversizedIniFile(path));
  const std::size_t before = IniFileReadCount();
  EXPECT_EQ(ReadIniValue(path, "Files", "DataBase"), "");
  // The unchanged count shows that the empty result comes from the size check and not from a read
  // that found nothing.
  EXPECT_EQ(IniFileReadCount(), before);
  EXPECT_EQ(OversizedIniFileText(path), "Le fichier de configuration " + path +
                                            " est trop volumineux (plus de 4 Mo) pour être un "
                                            "fichier de configuration : il n'est pas lu.");
  // A file that does not exist is not reported as oversized, so this check cannot stand in for an
  // existence check.
  EXPECT_FALSE(IsOversizedIniFile(dir.File("absent.ini")));
}

}  // namespace
}  // namespace kalimo
