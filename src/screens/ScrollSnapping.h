#pragma once
// The character carousel: one page per character, laid out by itself, pulled smoothly to a page
// after a swipe, a drag or an arrow press, keeping its screen's buttons and labels in step.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace upward {

class AudioManager;
class Button;
class GameManager;
class RectTransform;
class ScrollRect;
class UIManager;
class uiCharacterSelection;
struct PointerEventData;

class ScrollSnapping : public Component {
 public:
  static constexpr int START_PAGE = 0;
  static constexpr float DECELERATE_RATE = 10.0f;
  // Seconds. A swipe must be shorter than this and also longer than SWIPE_THRESHOLD_DISTANCE.
  static constexpr float SWIPE_THRESHOLD_TIME = 0.45f;
  static constexpr int SWIPE_THRESHOLD_DISTANCE = 10;

  GameManager* gameMaster = nullptr;
  UIManager* uiMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  uiCharacterSelection* theParent = nullptr;
  ScrollRect* scrollRect = nullptr;
  RectTransform* scrollRectInRect = nullptr;
  RectTransform* container = nullptr;
  int pageCount = 0;
  int currentPage = 0;
  bool isLerp = false;
  // Copied from pagePos by LerpToPage and read by Update only while isLerp is true.
  Vec2 lerpTo{};
  std::vector<Vec2> pagePos;
  std::vector<GameObject*> lockedCharacter;
  std::vector<GameObject*> unlockedCharacter;
  std::vector<GameObject*> selected;
  std::vector<Button*> playCharacter;
  // False from the start of a drag until its first drag event, which records timeStamp and
  // startPos.
  bool drag = false;
  float timeStamp = 0.0f;
  Vec2 startPos{};
  Color enableColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color disableColor{100.0f / 255.0f, 100.0f / 255.0f, 100.0f / 255.0f, 1.0f};
  int selectedCharacter = 0;

  // The managers, once, when the carousel is built.
  void Awake() override;
  void Start() override;
  void Update() override;

  void NextChoice();
  void PrevChoice();
  void SelectCharacter();
  void PurchaseCharacter();
  void ButtonEnabler(GameObject* prevButton, GameObject* nextButton);
  void CheckUnlockables(GameObject* confirmButton, GameObject* buyButton);
  void CheckSelected(GameObject* selectedText);
  void PlayButtonEnabler();
  void Declare();
  int GetCurrentPage() const { return currentPage; }
  int GetPageCount() const { return pageCount; }
  void GoToPlay();

  // The drag events of the scroll view.
  void OnBeginDrag(const PointerEventData& e);
  void OnDrag(const PointerEventData& e);
  void OnEndDrag(const PointerEventData& e);

 private:
  void SetPagePos();
  void SetPage(int aIndex);
  void LerpToPage(int aIndex);
  int GetNearestPage() const;
  void ShowUnlockedPictures(int fromPage);
  void RefreshParentButtons();
  bool started_ = false;
};

}  // namespace upward
