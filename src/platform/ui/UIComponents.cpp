/*
 * Ties the interface component types to string names, so that code holding a ComponentRegistry can
 * reach their members and functions by key. Each Register call opens a type, and the Field and
 * Operation calls chained to it add to that type. Fields are bound as pointers to members,
 * operations as member functions or, for Text, as a lambda. Nothing is kept here: the one function
 * writes into the registry it is given.
 */
#include "platform/ui/UIComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FirstFocus.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/WorldPin.h"

namespace upward {

void RegisterUIComponents(ComponentRegistry& registry) {
  registry.Register<Canvas>("Canvas")
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortingOrder", &Canvas::sortingOrder);

  // The key "wide" stands for the member hasWide; the other keys match their members. AdvanceFrame
  // tests fillScreen before fillScreenWidth, so with both set, in a frame with no zero scale,
  // fillScreen decides the rectangle.
  registry.Register<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("fillScreen", &RectTransform::fillScreen)
      .Field("fillScreenWidth", &RectTransform::fillScreenWidth)
      .Field("wide", &RectTransform::hasWide)
      .Field("wideAnchorMin", &RectTransform::wideAnchorMin)
      .Field("wideAnchorMax", &RectTransform::wideAnchorMax)
      .Field("widePivot", &RectTransform::widePivot)
      .Field("widePosition", &RectTransform::widePosition)
      .Field("wideSize", &RectTransform::wideSize)
      .Field("wideScale", &RectTransform::wideScale);

  registry.Register<RawImage>("RawImage");
  registry.Register<WorldPin>("WorldPin").Field("target", &WorldPin::target);
  registry.Register<Image>("Image")
      .Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("border", &Image::border)
      .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier)
      .Field("raycastTarget", &Image::raycastTarget)
      .Operation("SetSprite", &Image::SetSprite);

  // The key "text" binds text_ itself, while the operation goes through SetText. The lambda's
  // std::get throws if the argument holds anything but a string, so ArgKind::String and the type
  // read there have to change together.
  registry.Register<Text>("Text")
      .Field("text", &Text::text_)
      .Field("font", &Text::font)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("bold", &Text::bold)
      .Field("richText", &Text::richText)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("raycastTarget", &Text::raycastTarget)
      .Operation("SetText", ArgKind::String,
                 [](Text& t, const OperationArg& a) { t.SetText(std::get<std::string>(a)); });

  // The Click operation is the same function that UISystem calls for a pointer release or a
  // submit.
  registry.Register<Button>("Button")
      .Field("interactable", &Button::interactable)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("pressedSprite", &Button::pressedSprite)
      .Field("disabledSprite", &Button::disabledSprite)
      .Field("normalColor", &Button::normalColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Field("onClick", &Button::onClick)
      .Operation("SetInteractable", &Button::SetInteractable)
      .Operation("Click", &Button::Click);

  registry.Register<ScrollRect>("ScrollRect")
      .Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("movementType", &ScrollRect::movementType)
      .Field("elasticity", &ScrollRect::elasticity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate);

  registry.Register<RectMask2D>("RectMask2D");
  registry.Register<FirstFocus>("FirstFocus").Field("buttons", &FirstFocus::buttons);
}

}  // namespace upward
