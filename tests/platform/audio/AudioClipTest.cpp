// Loading clips by resource path: the file it names, and what damaged or absent files give.
#include <gtest/gtest.h>

#include "AudioFixture.h"

namespace upward::test {
namespace {

struct BadClip {
  // Becomes part of the generated test name, so it may hold only letters and digits and must be
  // unique.
  const char* name;
  const char* file;  // written under the data folder ("" for none)
  std::string content;
  const char* path;  // the resource path asked for
};

// The bool is passed to AudioWorld as its device setting, so each bad file is tried with and
// without one.
class BadClipTest : public ::testing::TestWithParam<std::tuple<BadClip, bool>> {};

// Failure has to be remembered as well: a second request for the same path gives null again but
// must not add a log line, or a sound asked for repeatedly would flood the log.
TEST_P(BadClipTest, GivesNoClipAndALogLine) {
  const auto& [bad, device] = GetParam();
  AudioWorld w(device);
  if (*bad.file != '\0') w.dir.Write(bad.file, bad.content);
  LogCapture log;
  EXPECT_EQ(w.audio->LoadClip(bad.path), nullptr);
  if (LOG_ENABLED) {
    EXPECT_TRUE(log.Has(bad.path)) << bad.name;
    // Asked again: still none, and not logged twice.
    const size_t lines = log.lines.size();
    EXPECT_EQ(w.audio->LoadClip(bad.path), nullptr);
    EXPECT_EQ(log.lines.size(), lines);
  }
}

// Keeps the header but cuts the samples short, so the sizes in the header promise more data than
// the file holds.
std::string Truncated() {
  std::string wav = SineWav(0.5);
  wav.resize(wav.size() / 2);
  return wav;
}

std::string ZeroChannels() {
  std::string wav = SineWav(0.5);
  // Byte 22 is the low byte of the channel count in a plain WAV header. The high byte is already 0
  // for mono, so the count becomes 0.
  wav[22] = 0;
  return wav;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadClipTest,
    ::testing::Combine(
        ::testing::Values(
            BadClip{"Missing", "", "", "Audio/SFX/none"},
            BadClip{"NotAudio", "Audio/SFX/text.wav", "hello, not a sound", "Audio/SFX/text"},
            BadClip{"Truncated", "Audio/SFX/cut.wav", Truncated(), "Audio/SFX/cut"},
            BadClip{"NoChannels", "Audio/SFX/zero.wav", ZeroChannels(), "Audio/SFX/zero"},
            BadClip{"EmptyData", "Audio/SFX/empty.wav", SineWav(0.0), "Audio/SFX/empty"},
            BadClip{"BadOgg", "Audio/SFX/junk.ogg", "OggS but nothing else", "Audio/SFX/junk"},
            BadClip{"LeavesTheFolder", "", "", "../Audio/SFX/beep"}),
        ::testing::Bool()),
    [](const auto& p) {
      return std::string(std::get<0>(p.param).name) +
             (std::get<1>(p.param) ? "Device" : "NoDevice");
    });

// The Ogg file is junk, so a clip can only come from the WAV. The tolerance is one sample because
// 0.75 * 22050 is not a whole number. Loading again must give the same clip object.
TEST(AudioClipTest, WavIsTriedBeforeOgg) {
  AudioWorld w(false);
  w.dir.Write("Audio/SFX/both.wav", SineWav(0.75));
  w.dir.Write("Audio/SFX/both.ogg", "not even ogg");
  const AudioClipPtr clip = w.audio->LoadClip("Audio/SFX/both");
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->length(), 0.75, 1.0 / 22050);
  EXPECT_EQ(w.audio->LoadClip("Audio/SFX/both"), clip);
}

TEST(AudioClipTest, ReadsTheFormatOfAWav) {
  std::string error;
  const auto f = ReadWavFormat(SineWav(2.0), &error);
  ASSERT_TRUE(f.has_value()) << error;
  EXPECT_EQ(f->frequency, 22050);
  EXPECT_EQ(f->channels, 1);
  EXPECT_EQ(f->frames, 44100);
}

TEST(AudioClipTest, ReadsTheLengthOfAnOggFromItsPages) {
  // An identification page and a last page, as an encoder writes them.
  auto page = [](std::uint64_t granule, const std::string& packet) {
    std::string p = "OggS";
    p += '\0';
    p += '\x02';
    // Ogg stores the granule position as eight bytes, lowest first.
    for (int i = 0; i < 8; ++i) p += static_cast<char>((granule >> (8 * i)) & 0xFF);
    p += std::string(12, '\0');  // serial, sequence, checksum
    p += '\x01';
    // A single size byte describes the packet, so this helper only suits packets shorter than 255
    // bytes.
    p += static_cast<char>(packet.size());
    return p + packet;
  };
  std::string id = "\x01vorbis";
  id += std::string(4, '\0');                // version
  id += '\x01';                              // channels
  // The length is given explicitly because the text contains zero bytes. Lowest byte first, 0xAC44
  // is 44100.
  id += std::string("\x44\xAC\x00\x00", 4);  // 44100 Hz
  id += std::string(16, '\0');
  // The last page's granule position is the total frame count: 88200 / 44100 = 2 s, found without
  // decoding any sound.
  const std::string file = page(0, id) + page(88200, "last");
  std::string error;
  const auto f = ReadOggFormat(file, &error);
  ASSERT_TRUE(f.has_value()) << error;
  EXPECT_EQ(f->frequency, 44100);
  EXPECT_EQ(f->frames, 88200);
  EXPECT_NEAR(f->length(), 2.0, 1e-9);
}

}  // namespace
}  // namespace upward::test
