#pragma once
// The one table of preference-store keys the game uses; names are case-sensitive.
namespace upward::StoredKeys {

inline constexpr const char* COIN = "Coin";
inline constexpr const char* BEST_SCORE = "BestScore";
inline constexpr const char* STAGE = "Stage";
inline constexpr const char* CHARACTER_DEFAULT = "CharacterDefault";
inline constexpr const char* CHARACTER_UNLOCKED[5] = {nullptr, "c1", "c2", "c3", "c4"};
inline constexpr const char* MUTE = "Mute";
inline constexpr const char* SAVED_LANG = "SAVEDLANG";
inline constexpr const char* ALREADY_SAVED_LANG = "ALREADYSAVEDLANG";
inline constexpr const char* CP_VIDEO = "cpvideo";
// The settings panel's switches: 1 on (the default when absent), 0 off. "Mute" still silences
// music and effects together, whatever these say.
inline constexpr const char* MUSIC = "Music";
inline constexpr const char* SOUND_EFFECTS = "SoundEffects";
inline constexpr const char* VIBRATION = "Vibration";
// Advertising consent: absent, not asked yet; 0, non-personalised only; 1, personalised.
inline constexpr const char* ADS_CONSENT = "AdsConsent";

}  // namespace upward::StoredKeys
