// The window's model: its members, the load steps, the start-up checks on
// activation and the update run behind the two buttons. Drawing belongs to
// the front-end (app/fltk, app/console); everything the person sees of the
// logic goes through the Ui seam.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/Env.h"
#include "host/ToolSettings.h"

namespace kalimo {

class Ui;

// The full path of Kalimo.ini, set by the start-up checks, read by both stages.
extern std::string IniFilePath;

// How the tool ended; the console maps it to its exit status.
enum class Outcome {
  kWaiting,     // checks passed, no button pressed yet
  kCompleted,   // "Installation terminée"
  kFailed,      // a failure or refusal was shown
  kCancelled,   // BoutonAnnuler
};

struct MainFormOptions {
  std::string tool_directory;             // holds KalimoUD.mdb and the settings
  ToolSettings settings;
  std::optional<std::string> ini_override;  // --ini FILE instead of the search
  const Env* env = &Env::Default();
};

class MainForm {
 public:
  static constexpr const char* kCaption = "Mise à jour des données de KALIMOWARE";
  static constexpr std::array<const char*, 3> kTitleLines = {
      "KALIMOWARE : mise  à  jour  des  données  N° 34",
      "Labos (Aubrac, Velmont, Sorinel, ...)",
      "+ Carte des émotions"};
  // The two instruction lines, with the blanks that indent them.
  static constexpr std::array<const char*, 2> kInstructionLines = {
      "               Veillez à ce que Kalimoware soit fermé avant de lancer la mise à jour",
      "                                      L'installation peut durer quelques minutes"};
  static constexpr const char* kBoutonOKText = "Cliquez ici pour démarrer";
  static constexpr const char* kBoutonAnnulerText = "Annuler";

  MainForm(Ui& ui, MainFormOptions options);

  // The load steps that are not drawing.
  void Load();
  // The start-up checks; on failure the window is unloaded.
  void Activate();
  // The update run. A click while a run is under way is set aside.
  void BoutonOK_Click();
  void BoutonAnnuler_Click();

  Outcome outcome() const { return outcome_; }
  bool RunUnderWay() const { return running_; }

  std::int16_t IntVersion = 0;
  std::int16_t IntTwipsPerPixelX = 0;
  std::int16_t IntTwipsPerPixelY = 0;
  std::string HostDirectory;

 private:
  Ui& ui_;
  MainFormOptions options_;
  Outcome outcome_ = Outcome::kWaiting;
  bool running_ = false;
};

}  // namespace kalimo
