#pragma once
// The language screen: one button per interface language; a choice stores it, reloads the text
// database and relabels every self-localising label.
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Task.h"

namespace upward {

class AudioManager;
class Button;
class Image;
class UIManager;

class UILanguageSelection : public Component {
 public:
  UIManager* uiMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  Ref<Button> exitButton;
  std::vector<Ref<Image>> languageMainImage;
  std::vector<Ref<Button>> languageButton;
  std::string selectedImg;
  std::string selectedImgClick;
  std::string deselectImg;
  std::string deselectImgClick;

  // The managers, once, when the screen is built.
  void Awake() override;
  void Start() override;
  void Update() override;

  void SetLanguage(int lang);
  void LanguageSelected(int lang);
  Task _LanguageSelected(int lang);
  void GoToMainMenu();
};

}  // namespace upward
