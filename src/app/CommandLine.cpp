/*
 * Reads the program's arguments into a CommandLine and writes the help, version and usage error
 * texts. The kOptions table drives it: ParseCommandLine derives getopt_long's two option lists
 * from the rows, finds the row of each key returned and calls its apply function on the result.
 * Rules that involve several options are checked after the loop, so the order of the options does
 * not matter to them. The first fault throws CommandLineError and no partial result comes out.
 * getopt_long keeps its state in globals such as optind and optarg, so two parses must not run at
 * the same time.
 */
#include "app/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "app/MainForm.h"
#include "app/ProgramFiles.h"

namespace kalimo {
namespace {

// The key is what getopt_long returns for the option, and both the search for a row and the check
// for repeats rely on it, so it must be unique in the table. An option without a letter takes the
// next free number from kLongOnly.
struct OptionRow {
  const char* long_name;
  // The short letter, or a value above any character for a long option only.
  int key;
  // The value's name in the help, or nullptr for an option without one.
  const char* value_name;
  // The value may be left out (then only --opt=value gives one).
  bool value_optional;
  const char* help;
  // The value is null for an option that takes none and for an optional value left out, so a row
  // with an optional value must test it.
  void (*apply)(CommandLine& line, const char* value);
};

constexpr int kLongOnly = 256;

// A copy's number in the list: 1 to 999.
std::size_t CopyNumber(const char* text) {
  const std::string digits(text);
  // The order of the tests matters: std::stoul runs last, on one to three digits, so it can
  // neither throw nor overflow. The digit test also turns away "-1" and "+1", which std::stoul
  // would accept. "007" is read as 7, and "000" is refused.
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(digits) == 0) {
    throw CommandLineError("l'option --restore attend le numéro d'une copie (1, 2, ...) : " + digits);
  }
  return std::stoul(digits);
}

// Adding an option is adding a row: getopt_long's table, the short options
// and the help all come from here.
const std::array kOptions = {
    OptionRow{"console", 'c', nullptr, false, "le terminal au lieu de la fenêtre",
              [](CommandLine& l, const char*) { l.console = true; }},
    OptionRow{"yes", 'y', nullptr, false,
              "démarrer la mise à jour sans poser la question (implique --console)",
              [](CommandLine& l, const char*) { l.yes = l.console = true; }},
    OptionRow{"ini", 'i', "FICHIER", false, "lire FICHIER au lieu de chercher Kalimo.ini",
              [](CommandLine& l, const char* v) { l.ini_file = v; }},
    OptionRow{"release", kLongOnly + 0, "FICHIER", false,
              "lire les nouvelles données dans FICHIER au lieu de KalimoUD.mdb",
              [](CommandLine& l, const char* v) { l.release_file = v; }},
    OptionRow{"report", kLongOnly + 1, "FICHIER", false, "écrire le compte rendu de la mise à jour (JSON)",
              [](CommandLine& l, const char* v) { l.report_file = v; }},
    OptionRow{"dry-run", kLongOnly + 2, nullptr, false,
              "essai sur une copie du catalogue, qui reste intact (terminal)",
              [](CommandLine& l, const char*) { l.dry_run = l.console = true; }},
    OptionRow{"restore", kLongOnly + 3, "N", true,
              "remettre en place une copie du catalogue : celle d'avant la mise à jour, ou la "
              "N-ième de la liste (terminal)",
              [](CommandLine& l, const char* v) {
                l.restore = l.console = true;
                // With --restore alone restore_copy stays empty, which tells it from a numbered
                // choice; --restore=2 stores 2, still counted from 1.
                if (v != nullptr) l.restore_copy = CopyNumber(v);
              }},
    OptionRow{"window", kLongOnly + 4, nullptr, false,
              "avec --dry-run, --restore ou --history : leur petite fenêtre au lieu du terminal",
              [](CommandLine& l, const char*) { l.window = true; }},
    OptionRow{"history", kLongOnly + 5, nullptr, false,
              "lister les comptes rendus gardés des dernières opérations et quitter",
              [](CommandLine& l, const char*) { l.history = true; }},
    OptionRow{"help", 'h', nullptr, false, "afficher cette aide et quitter",
              [](CommandLine& l, const char*) { l.help = true; }},
    OptionRow{"version", 'V', nullptr, false, "afficher la version et quitter",
              [](CommandLine& l, const char*) { l.version = true; }},
};

const OptionRow* RowOfKey(int key) {
  auto row = std::ranges::find(kOptions, key, &OptionRow::key);
  return row == kOptions.end() ? nullptr : &*row;
}

std::string Named(const OptionRow& row) { return std::string("--") + row.long_name; }

// '+': stop at the first word that is not an option; ':': report a missing
// value apart from an unknown option.
std::string ShortOptions() {
  // With the present rows the result is "+:cyi:hV".
  std::string letters = "+:";
  for (const OptionRow& row : kOptions) {
    if (row.key >= kLongOnly) continue;
    letters += static_cast<char>(row.key);
    // One colon means a required value. The row with an optional value has no letter, so the
    // double colon for that case is not needed.
    if (row.value_name) letters += ':';
  }
  return letters;
}

std::vector<option> LongOptions() {
  std::vector<option> table;
  for (const OptionRow& row : kOptions) {
    const int argument =
        row.value_name ? (row.value_optional ? optional_argument : required_argument) : no_argument;
    // The null flag pointer makes getopt_long return the row's key instead of storing it in a
    // variable.
    table.push_back({row.long_name, argument, nullptr, row.key});
  }
  // getopt_long is given no length and stops at this row of zeros.
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

// The word getopt_long stopped on, without its "=value".
std::string OffendingWord(std::span<char*> argv) {
  // optind has already moved past the word at fault, hence the 1 taken off. For "--foo=3" the
  // result is "--foo".
  std::string word = argv[static_cast<std::size_t>(optind - 1)];
  return word.substr(0, word.find('='));
}

[[noreturn]] void Refuse(const std::string& text) { throw CommandLineError(text); }

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"kalimo-update"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, so nothing may be added to `words` from here
  // on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  const std::string short_options = ShortOptions();
  const std::vector<option> long_options = LongOptions();
  CommandLine line;
  std::vector<int> seen;
  // The messages are ours, in French; 0 also restarts the parser's scan.
  opterr = 0;
  optind = 0;
  for (;;) {
    const int key = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(),
                                nullptr);
    if (key == -1) break;
    // A missing value is reported for a known option only, so optopt has a row here.
    if (key == ':') Refuse("l'option " + Named(*RowOfKey(optopt)) + " attend une valeur");
    // Three faults share '?'. An unknown or ambiguous long option leaves optopt at 0, an unknown
    // letter leaves a character without a row, and a long option given a value it does not take,
    // as in --yes=1, leaves its own key. Refuse does not return, so the row is not null at the
    // last call.
    if (key == '?') {
      const OptionRow* row = RowOfKey(optopt);
      if (optopt == 0) Refuse("option inconnue : " + OffendingWord(argv));
      if (row == nullptr) Refuse(std::string("option inconnue : -") + static_cast<char>(optopt));
      Refuse("l'option " + Named(*row) + " ne prend pas de valeur");
    }
    const OptionRow& row = *RowOfKey(key);
    // Both spellings give the same key, so "-c --console" is a repeat, whereas "-y -c" is not,
    // although each sets console.
    if (std::ranges::find(seen, key) != seen.end()) Refuse("option donnée deux fois : " + Named(row));
    seen.push_back(key);
    // optarg is null when --restore has no value, which is allowed; an empty one, as in "--ini=",
    // is refused.
    if (row.value_name && optarg != nullptr && *optarg == '\0') Refuse("l'option " + Named(row) + " attend une valeur");
    row.apply(line, optarg);
  }
  if (optind < argc) Refuse(std::string("argument inattendu : ") + argv[static_cast<std::size_t>(optind)]);
  if (line.window) {
    if (!line.dry_run && !line.restore && !line.history) {
      Refuse("l'option --window va avec --dry-run, --restore ou --history");
    }
    // The keys seen are searched, not line.console, because --dry-run and --restore set that flag
    // themselves. Only a -c or -y really given conflicts with --window.
    for (const int terminal : {int{'c'}, int{'y'}}) {
      if (std::ranges::find(seen, terminal) != seen.end()) {
        Refuse("l'option --window ne va pas avec " + Named(*RowOfKey(terminal)));
      }
    }
    // Takes back the console flag that --dry-run or --restore has set.
    line.console = false;
  }
  return line;
}

std::string UsageText() {
  std::string text =
      "Utilisation : kalimo-update [OPTION]...\n"
      "Met à jour le catalogue de KalimoWare avec les données N° " +
      std::to_string(kReleaseNumber) +
      ".\n"
      "Sans option : la fenêtre quand un écran est disponible, sinon le terminal.\n\n";
  for (const OptionRow& row : kOptions) {
    // The six spaces are as wide as "  -c, ", so the long names line up with or without a letter.
    std::string left = row.key < kLongOnly ? std::string("  -") + static_cast<char>(row.key) + ", "
                                           : std::string("      ");
    left += Named(row);
    if (row.value_name) {
      left += row.value_optional ? std::string("[=") + row.value_name + "]"
                                 : std::string("=") + row.value_name;
    }
    constexpr std::size_t kHelpColumn = 24;
    // Pads to column 24 but keeps at least one space: "  -h, --help" grows from 12 to 24
    // characters, and a left part of 30 would become 31.
    left.resize(std::max(left.size() + 1, kHelpColumn), ' ');
    text += left + row.help + "\n";
  }
  text += std::string("\nKalimoUD.mdb est cherché à côté du programme, puis dans ") +
          kSharedReleaseDirectory +
          "/.\n"
          "Kalimo.ini est cherché dans $XDG_CONFIG_HOME/Kalimoware/, le premier dossier de\n"
          "$XDG_CONFIG_DIRS suivi de Kalimoware/, puis /etc/.\n"
          "Les réglages (mot de passe, titre) : kalimo-update.ini à côté du programme, sinon\n" +
          kSharedSettingsFile +
          ".\n\n"
          "État de sortie : 0 installation terminée, 1 échec ou refus, 2 erreur d'utilisation,\n"
          "3 mise à jour annulée, 4 terminée sans son compte rendu (--report), 5 terminée\n"
          "mais une partie de la sortie standard perdue (tube fermé, disque plein).\n"
          "Voir aussi : man kalimo-update\n";
  return text;
}

std::string VersionText() {
  return std::string("kalimo-update ") + KALIMO_VERSION + "\nDonnées N° " +
         std::to_string(kReleaseNumber) + "\n";
}

std::string UsageErrorText(const CommandLineError& error) {
  return std::string("kalimo-update : ") + error.what() +
         "\nPour en savoir plus : kalimo-update --help\n";
}

}  // namespace kalimo
