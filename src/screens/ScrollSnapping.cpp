/*
 * Lays the character pages out in a row and eases the scroll content towards one of them. Start
 * finds the parts, and SetPagePos records the page positions along with the picture, marker and
 * button lists, which share the page index. Arrows, drags and swipes then pick a target through
 * LerpToPage, which also refreshes the buttons, while Update does the moving. currentPage is the
 * page in view and selectedCharacter the chosen one; they differ while the player browses.
 */
#include "screens/ScrollSnapping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/GameStore.h"
#include "core/StoredKeys.h"
#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvent.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "screens/UIManager.h"
#include "screens/uiCharacterSelection.h"
#include "world/GameManager.h"
#include "world/SkinController.h"

namespace upward {

namespace {
Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
float SquaredDistance(Vec2 a, Vec2 b) {
  const Vec2 d = a - b;
  return d.x * d.x + d.y * d.y;
}
// Lets an absent button pass on as a null object, which the methods below skip.
GameObject* ObjectOf(Component* c) { return c ? &c->gameObject() : nullptr; }
}  // namespace

void ScrollSnapping::Awake() {
  gameMaster = GameManager::Instance();
  uiMaster = UIManager::Instance();
  audioMaster = AudioManager::Instance();
}

void ScrollSnapping::Start() {
  scrollRect = gameObject().GetComponent<ScrollRect>();
  scrollRectInRect = gameObject().GetComponent<RectTransform>();
  container = scrollRect ? scrollRect->content.Get() : nullptr;
  pageCount = container ? container->transform().childCount() : 0;
  GameObject* parent = gameObject().parentObject();
  theParent = parent ? parent->GetComponent<uiCharacterSelection>() : nullptr;
  if (scrollRect != nullptr) {
    scrollRect->AddBeginDragListener([this](const PointerEventData& e) { OnBeginDrag(e); });
    scrollRect->AddDragListener([this](const PointerEventData& e) { OnDrag(e); });
    scrollRect->AddEndDragListener([this](const PointerEventData& e) { OnEndDrag(e); });
  }
  isLerp = false;
  SetPagePos();
  started_ = true;
  // The character set has validated the stored choice; the carousel starts on the same one.
  const int stored = gameMaster != nullptr ? gameMaster->GetSkin() : 0;
  // SetPage jumps straight to the stored page. LerpToPage then has no distance left to cover and
  // serves to refresh the pictures and buttons.
  SetPage(stored);
  LerpToPage(stored);
  selectedCharacter = stored;
  for (GameObject* marker : selected)
    if (marker) marker->SetActive(false);
  if (selectedCharacter >= 0 && static_cast<size_t>(selectedCharacter) < selected.size() &&
      selected[static_cast<size_t>(selectedCharacter)])
    selected[static_cast<size_t>(selectedCharacter)]->SetActive(true);
  ShowUnlockedPictures(0);
}

void ScrollSnapping::SetPagePos() {
  if (container == nullptr || scrollRectInRect == nullptr) return;
  const float w = scrollRectInRect->size().x;
  // A page is one and a half viewports wide, which keeps its neighbours apart, and is rounded down
  // to a whole unit.
  const int p = static_cast<int>(std::floor(w * 1.5f));
  const int c = pageCount * p;
  const float h = container->size().y;
  container->SetSize({static_cast<float>(c), h});
  container->anchoredPosition = {static_cast<float>(c / 2), h * 0.5f};
  pagePos.clear();
  unlockedCharacter.clear();
  lockedCharacter.clear();
  selected.clear();
  playCharacter.clear();
  if (pageCount == 0) return;
  // Centres the row on the container's middle. With a viewport of 400 and three pages, p is 600
  // and c is 1800, so x runs -600, 0, 600.
  int x = p / 2 - c / 2;
  for (int i = 0; i < pageCount; ++i) {
    GameObject& page = container->transform().GetChild(i)->gameObject();
    // A missing child becomes null instead of being left out, so the lists stay aligned by page.
    auto child = [&page](int k) -> GameObject* {
      return k < page.transform().childCount() ? &page.transform().GetChild(k)->gameObject()
                                               : nullptr;
    };
    // The first page has one picture for both states, so its marker is child 1; the other pages
    // hold unlocked, locked and marker in that order.
    if (i == 0) {
      unlockedCharacter.push_back(child(0));
      lockedCharacter.push_back(child(0));
      selected.push_back(child(1));
    } else {
      unlockedCharacter.push_back(child(0));
      lockedCharacter.push_back(child(1));
      selected.push_back(child(2));
    }
    Button* button = page.GetComponent<Button>();
    playCharacter.push_back(button);
    // Each run adds another listener, so this layout has to run once per carousel, as Start does.
    if (button != nullptr) button->AddListener([this] { GoToPlay(); });
    if (RectTransform* rt = page.GetComponent<RectTransform>())
      rt->anchoredPosition = {static_cast<float>(x), 0.0f};
    // The container moves against the page: a page at x = 600 is centred when the container stands
    // at -600.
    pagePos.push_back({static_cast<float>(-x), 0.0f});
    x += p;
  }
}

void ScrollSnapping::SetPage(int aIndex) {
  if (pageCount == 0 || container == nullptr) return;
  aIndex = std::clamp(aIndex, 0, pageCount - 1);
  container->anchoredPosition = pagePos[static_cast<size_t>(aIndex)];
  currentPage = aIndex;
}

// Reveals unlocked pages and never locks one again.
void ScrollSnapping::ShowUnlockedPictures(int fromPage) {
  if (gameMaster == nullptr) return;
  for (int i = fromPage; i < pageCount; ++i) {
    if (!gameMaster->IsSkinUnlocked(i)) continue;
    // Hide first, then show: on page 0 both entries are the same object, and the reverse order
    // would leave its picture hidden.
    if (GameObject* locked = lockedCharacter[static_cast<size_t>(i)]) locked->SetActive(false);
    if (GameObject* unlocked = unlockedCharacter[static_cast<size_t>(i)]) unlocked->SetActive(true);
  }
}

// CheckUnlockables decides whether the buy button is shown; CheckSelected decides whether it can
// be pressed and what price it carries.
void ScrollSnapping::RefreshParentButtons() {
  uiCharacterSelection* screen = theParent;
  if (screen == nullptr) return;
  ButtonEnabler(ObjectOf(screen->GetPrevButton()), ObjectOf(screen->GetNextButton()));
  CheckUnlockables(ObjectOf(screen->GetConfirmButton()), ObjectOf(screen->GetBuyButton()));
  PlayButtonEnabler();
  CheckSelected(screen->GetSelectedText());
}

void ScrollSnapping::LerpToPage(int aIndex) {
  if (pageCount == 0) return;
  // Callers may ask for one page past either end. With five pages, next on page 4 asks for 5 and
  // stays on 4.
  aIndex = std::clamp(aIndex, 0, pageCount - 1);
  lerpTo = pagePos[static_cast<size_t>(aIndex)];
  currentPage = aIndex;
  isLerp = true;
  ShowUnlockedPictures(0);
  RefreshParentButtons();
}

void ScrollSnapping::Update() {
  if (!isLerp || container == nullptr) return;
  // The step is a share of the distance left: about a sixth at 60 frames a second. A frame of 0.2
  // seconds would give 2 and overshoot, hence the cap at 1.
  const float t = std::min(scene().time().deltaTime * DECELERATE_RATE, 1.0f);
  container->anchoredPosition = Lerp(container->anchoredPosition, lerpTo, t);
  // The distance is squared, so 0.3 means within about 0.55 units. Without this snap the easing
  // would creep on in ever smaller steps; clearing the velocity stops the scroll view's own motion
  // from carrying the content off the page.
  if (SquaredDistance(container->anchoredPosition, lerpTo) < 0.3f) {
    container->anchoredPosition = lerpTo;
    isLerp = false;
    if (scrollRect != nullptr) scrollRect->SetVelocity({0.0f, 0.0f});
  }
}

int ScrollSnapping::GetNearestPage() const {
  int best = currentPage;
  float bestDistance = std::numeric_limits<float>::max();
  if (container == nullptr) return best;
  for (int i = 0; i < pageCount; ++i) {
    const float d = SquaredDistance(container->anchoredPosition, pagePos[static_cast<size_t>(i)]);
    // The strict comparison gives a tie to the lower page.
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Stops the easing so that it does not pull against the finger, and makes the next drag event
// record a new start.
void ScrollSnapping::OnBeginDrag(const PointerEventData& /*e*/) {
  drag = false;
  isLerp = false;
}

void ScrollSnapping::OnDrag(const PointerEventData& /*e*/) {
  if (!drag) {
    drag = true;
    timeStamp = static_cast<float>(scene().time().realTime);
    startPos = container ? container->anchoredPosition : Vec2{};
  } else {
    // The target follows the nearest page during the drag, so a slow release settles there with no
    // further work in OnEndDrag.
    LerpToPage(GetNearestPage());
  }
}

void ScrollSnapping::OnEndDrag(const PointerEventData& /*e*/) {
  if (container == nullptr) return;
  const float d = startPos.x - container->anchoredPosition.x;
  const float elapsed = static_cast<float>(scene().time().realTime) - timeStamp;
  // Content dragged left means the next page: from x = 600 to 540, d is 60, and within 0.45
  // seconds that counts as a swipe. It steps from currentPage, which the drag may already have
  // moved.
  if (elapsed < SWIPE_THRESHOLD_TIME && std::fabs(d) > static_cast<float>(SWIPE_THRESHOLD_DISTANCE))
    LerpToPage(d > 0 ? currentPage + 1 : currentPage - 1);
}

void ScrollSnapping::NextChoice() { LerpToPage(currentPage + 1); }
void ScrollSnapping::PrevChoice() { LerpToPage(currentPage - 1); }

void ScrollSnapping::ButtonEnabler(GameObject* prevButton, GameObject* nextButton) {
  if (currentPage <= 0) {
    if (prevButton) prevButton->SetActive(false);
    if (nextButton) nextButton->SetActive(true);
    return;
  }
  if (prevButton) prevButton->SetActive(true);
  if (nextButton) nextButton->SetActive(currentPage < pageCount - 1);
}

// At most one of the two buttons shows. The chosen page shows neither, another unlocked page shows
// confirm, and a locked one shows buy.
void ScrollSnapping::CheckUnlockables(GameObject* confirmButton, GameObject* buyButton) {
  if (gameMaster == nullptr) return;
  const int chosen = gameMaster->GetSkin();
  const bool unlocked = gameMaster->IsSkinUnlocked(currentPage);
  const bool other = chosen != currentPage;
  if (confirmButton) confirmButton->SetActive(other && unlocked);
  if (buyButton) buyButton->SetActive(other && !unlocked);
}

void ScrollSnapping::PlayButtonEnabler() {
  for (Button* b : playCharacter)
    if (b) b->SetEnabled(false);
  if (currentPage < 0 || static_cast<size_t>(currentPage) >= selected.size()) return;
  GameObject* marker = selected[static_cast<size_t>(currentPage)];
  // activeSelf reads the marker's own flag, so the answer does not depend on the screen being
  // visible.
  if (marker != nullptr && marker->activeSelf())
    if (Button* b = playCharacter[static_cast<size_t>(currentPage)]) b->SetEnabled(true);
}

void ScrollSnapping::CheckSelected(GameObject* selectedText) {
  if (selectedText) selectedText->SetActive(currentPage == selectedCharacter);
  uiCharacterSelection* screen = uiMaster ? uiMaster->GetUICharacterSelection() : theParent;
  if (screen == nullptr) screen = theParent;
  GameManager* gm = gameMaster;
  SkinController* skins = gm ? gm->GetSkinSystem() : nullptr;
  if (screen == nullptr || gm == nullptr || skins == nullptr) return;
  Button* buy = screen->GetBuyButton();
  Image* buyImage = buy ? buy->gameObject().GetComponent<Image>() : nullptr;
  Text* price = screen->GetLabelPrice();
  if (skins->IsSkinUnlocked(currentPage)) {
    if (buyImage) buyImage->SetColor(enableColor);
    if (price) price->color = enableColor;
    return;
  }
  const int cost = skins->GetPrice(currentPage);
  // Coins equal to the price are enough: 100 coins buy a character that costs 100.
  if (gm->GetCoin() < cost) {
    if (buyImage) buyImage->SetColor(disableColor);
    if (buy) buy->SetEnabled(false);
  } else {
    if (buy) buy->SetEnabled(true);
    if (buyImage) buyImage->SetColor(enableColor);
  }
  if (price) {
    price->color = enableColor;
    price->SetText(std::to_string(cost));
  }
}

void ScrollSnapping::SelectCharacter() {
  // Clearing all markers first leaves at most one active. PlayButtonEnabler reads the markers, so
  // it has to come after this update.
  for (GameObject* marker : selected)
    if (marker) marker->SetActive(false);
  if (currentPage >= 0 && static_cast<size_t>(currentPage) < selected.size() &&
      selected[static_cast<size_t>(currentPage)])
    selected[static_cast<size_t>(currentPage)]->SetActive(true);
  StoreSetInt(*this, StoredKeys::CHARACTER_DEFAULT, currentPage);
  selectedCharacter = currentPage;
  PlayButtonEnabler();
  if (theParent) CheckSelected(theParent->GetSelectedText());
}

// Swaps the pictures alone and touches neither the coins nor the stored unlock. The locked picture
// goes first for the same reason as in ShowUnlockedPictures.
void ScrollSnapping::PurchaseCharacter() {
  if (currentPage < 0 || static_cast<size_t>(currentPage) >= lockedCharacter.size()) return;
  if (GameObject* locked = lockedCharacter[static_cast<size_t>(currentPage)])
    locked->SetActive(false);
  if (GameObject* unlocked = unlockedCharacter[static_cast<size_t>(currentPage)])
    unlocked->SetActive(true);
}

void ScrollSnapping::Declare() { ShowUnlockedPictures(1); }

void ScrollSnapping::GoToPlay() {
  if (audioMaster != nullptr) {
    audioMaster->PlaySFX(AudioManager::PLAY_BUTTON);
    if (audioMaster->audioSourceBGM) audioMaster->audioSourceBGM->Stop();
    // Tracks are offset by one from the skins, so skin 2 plays track 3.
    audioMaster->PlayBGM((gameMaster != nullptr ? gameMaster->GetSkin() : 0) + 1);
  }
  if (uiMaster != nullptr)
    uiMaster->ChangeUIState(UIManager::CHARACTER_SELECTION_SCREEN, UIManager::INGAME_SCREEN);
  // The move from the selection screen has no fade, so NewRunBehindFade does not run and the game
  // is reset here.
  if (gameMaster != nullptr) gameMaster->ResetGame();
}

}  // namespace upward
