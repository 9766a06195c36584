#include "playback/band_style.h"

#include <array>

#include "platform/catalogue.h"

namespace kov::playback {
namespace {

using D = Degree;
using namespace kit;

// A hit on every step ticks from `from` to the end of `bars` bars, the
// velocities taking turns.
template <size_t N>
constexpr std::array<DrumHit, N> everyStep(uint8_t key, int step, std::array<uint8_t, 4> velocity) {
  std::array<DrumHit, N> out{};
  for (size_t i = 0; i < N; ++i) {
    out[i] = {static_cast<uint8_t>(static_cast<int>(i) * step), key, velocity[i % 4]};
  }
  return out;
}

template <size_t A, size_t B>
constexpr std::array<DrumHit, A + B> join(const std::array<DrumHit, A>& a,
                                          const std::array<DrumHit, B>& b) {
  std::array<DrumHit, A + B> out{};
  for (size_t i = 0; i < A; ++i) out[i] = a[i];
  for (size_t i = 0; i < B; ++i) out[A + i] = b[i];
  return out;
}

// Swing: quarter notes walked by the player; ride with its skip beat and the
// hi-hat foot on 2 and 4; the bass drum only feathered.
constexpr std::array<BassStep, 4> kWalkBeats = {{
    {0, D::kBass, 12, 100},
    {12, D::kBass, 12, 88},
    {24, D::kBass, 12, 96},
    {36, D::kBass, 12, 88},
}};
constexpr std::array<DrumHit, 10> kSwingGroove = {{
    {0, kRide, 80},
    {0, kKick, 30},
    {12, kRide, 96},
    {12, kPedalHat, 72},
    {18, kRide, 64},
    {24, kRide, 82},
    {24, kKick, 26},
    {36, kRide, 96},
    {36, kPedalHat, 72},
    {42, kRide, 64},
}};
constexpr std::array<DrumHit, 4> kSwingExtras = {{
    {30, kSnare, 44},
    {42, kSnare, 50},
    {18, kSnare, 38},
    {42, kKick, 54},
}};
constexpr std::array<DrumHit, 8> kSwingFill = {{
    {24, kRide, 70},
    {24, kSnare, 72},
    {28, kSnare, 48},
    {32, kSnare, 64},
    {36, kLowTom, 82},
    {36, kPedalHat, 60},
    {40, kLowTom, 70},
    {44, kLowFloorTom, 92},
}};

// Bossa nova: root and fifth in two with the dotted rhythm; cross-stick clave
// over two bars, eighths on the hi-hat, the bass drum with the bass.
constexpr std::array<BassStep, 4> kBossaBass = {{
    {0, D::kBass, 18, 100},
    {18, D::kFifth, 6, 80},
    {24, D::kFifth, 18, 96},
    {42, D::kBass, 6, 80},
}};
constexpr auto kBossaGroove = join(
    join(everyStep<16>(kClosedHat, 6, {56, 38, 48, 38}), std::array<DrumHit, 8>{{{0, kKick, 70},
                                                                                 {18, kKick, 46},
                                                                                 {24, kKick, 70},
                                                                                 {42, kKick, 46},
                                                                                 {48, kKick, 70},
                                                                                 {66, kKick, 46},
                                                                                 {72, kKick, 70},
                                                                                 {90, kKick, 46}}}),
    std::array<DrumHit, 5>{{{0, kSideStick, 84},
                            {18, kSideStick, 78},
                            {36, kSideStick, 80},
                            {60, kSideStick, 82},
                            {78, kSideStick, 78}}});
constexpr std::array<DrumHit, 4> kBossaFill = {{
    {36, kHighTom, 60},
    {39, kHighTom, 50},
    {42, kLowTom, 66},
    {45, kLowFloorTom, 72},
}};

// Rock: eighths on the bass note, up the octave and down to the fifth at the
// end of the bar; bass drum on 1 and 3, the snare's backbeat on 2 and 4.
constexpr std::array<BassStep, 8> kRockBass = {{
    {0, D::kBass, 5, 106},
    {6, D::kBass, 5, 86},
    {12, D::kBass, 5, 96},
    {18, D::kBass, 5, 86},
    {24, D::kBass, 5, 100},
    {30, D::kBass, 5, 86},
    {36, D::kOctave, 5, 96},
    {42, D::kFifth, 5, 86},
}};
constexpr auto kRockGroove = join(everyStep<8>(kClosedHat, 6, {88, 64, 80, 64}),
                                  std::array<DrumHit, 5>{{{0, kKick, 110},
                                                          {12, kSnare, 110},
                                                          {24, kKick, 104},
                                                          {30, kKick, 80},
                                                          {36, kSnare, 110}}});
constexpr std::array<DrumHit, 3> kRockExtras = {{
    {18, kKick, 72},
    {42, kKick, 76},
    {42, kOpenHat, 70},
}};
constexpr std::array<DrumHit, 8> kRockFill = {{
    {24, kSnare, 92},
    {27, kSnare, 70},
    {30, kSnare, 90},
    {33, kSnare, 74},
    {36, kSnare, 110},
    {39, kHighMidTom, 92},
    {42, kLowTom, 100},
    {45, kLowFloorTom, 106},
}};

// Eight beat (pop): the bass note in quarters and eighths, the fifth and the
// octave at the end; a groove of two bars.
constexpr std::array<BassStep, 6> kEightBass = {{
    {0, D::kBass, 10, 100},
    {12, D::kBass, 5, 80},
    {18, D::kBass, 5, 86},
    {24, D::kBass, 10, 96},
    {36, D::kFifth, 5, 86},
    {42, D::kOctave, 5, 80},
}};
constexpr auto kEightGroove = join(everyStep<16>(kClosedHat, 6, {82, 60, 76, 60}),
                                   std::array<DrumHit, 9>{{{0, kKick, 106},
                                                           {12, kSnare, 102},
                                                           {24, kKick, 100},
                                                           {36, kSnare, 102},
                                                           {48, kKick, 106},
                                                           {60, kSnare, 102},
                                                           {66, kKick, 76},
                                                           {72, kKick, 100},
                                                           {84, kSnare, 102}}});
constexpr std::array<DrumHit, 2> kEightExtras = {{
    {30, kKick, 70},
    {42, kOpenHat, 62},
}};
constexpr std::array<DrumHit, 5> kEightFill = {{
    {36, kSnare, 96},
    {39, kSnare, 70},
    {42, kLowTom, 90},
    {45, kLowFloorTom, 96},
    {45, kKick, 80},
}};

// Sixteen beat: syncopated sixteenths in the bass, sixteenths on the hi-hat
// with ghost notes on the snare.
constexpr std::array<BassStep, 7> kSixteenBass = {{
    {0, D::kBass, 5, 102},
    {9, D::kBass, 3, 80},
    {18, D::kBass, 4, 86},
    {24, D::kBass, 5, 96},
    {33, D::kOctave, 3, 80},
    {36, D::kFifth, 3, 86},
    {42, D::kBass, 3, 80},
}};
constexpr auto kSixteenGroove = join(everyStep<16>(kClosedHat, 3, {80, 44, 60, 44}),
                                     std::array<DrumHit, 8>{{{0, kKick, 106},
                                                             {9, kKick, 76},
                                                             {12, kSnare, 106},
                                                             {21, kSnare, 28},
                                                             {24, kKick, 100},
                                                             {30, kKick, 72},
                                                             {36, kSnare, 106},
                                                             {45, kSnare, 30}}});
constexpr std::array<DrumHit, 2> kSixteenExtras = {{
    {33, kKick, 70},
    {27, kSnare, 26},
}};
constexpr std::array<DrumHit, 4> kSixteenFill = {{
    {36, kSnare, 100},
    {39, kHighTom, 80},
    {42, kLowMidTom, 86},
    {45, kLowFloorTom, 96},
}};

// Ballad: root and fifth in two; brushes, played as a shaker on the eighths,
// a soft snare on 2 and 4 and a soft bass drum.
constexpr std::array<BassStep, 2> kTwoBass = {{
    {0, D::kBass, 22, 96},
    {24, D::kFifth, 22, 86},
}};
constexpr auto kBalladGroove = join(
    everyStep<8>(kMaracas, 6, {46, 30, 40, 30}),
    std::array<DrumHit, 4>{{{0, kKick, 50}, {12, kSnare, 46}, {24, kKick, 40}, {36, kSnare, 52}}});
constexpr std::array<DrumHit, 2> kBalladExtras = {{
    {42, kSnare, 30},
    {18, kKick, 34},
}};
constexpr std::array<DrumHit, 4> kBalladFill = {{
    {36, kSnare, 56},
    {39, kSnare, 40},
    {42, kSnare, 50},
    {45, kLowTom, 56},
}};

// Waltz: the bass note on one, the fifth a bar later; in three beats of 16
// ticks, the ride on every beat, the hi-hat foot and a soft snare on 2 and 3.
constexpr std::array<BassStep, 2> kWaltzBass = {{
    {0, D::kBass, 30, 100},
    {48, D::kFifth, 30, 90},
}};
constexpr std::array<DrumHit, 8> kWaltzGroove = {{
    {0, kRide, 80},
    {0, kKick, 70},
    {16, kRide, 70},
    {16, kPedalHat, 56},
    {16, kSnare, 34},
    {32, kRide, 70},
    {32, kPedalHat, 56},
    {32, kSnare, 34},
}};
constexpr std::array<DrumHit, 2> kWaltzExtras = {{
    {40, kRide, 56},
    {24, kSnare, 36},
}};
constexpr std::array<DrumHit, 4> kWaltzFill = {{
    {32, kSnare, 70},
    {36, kSnare, 50},
    {40, kLowTom, 70},
    {44, kLowFloorTom, 80},
}};

// Shuffle: the boogie figure of root, fifth and sixth in swung eighths, the
// swung hi-hat with the backbeat.
constexpr std::array<BassStep, 8> kShuffleBass = {{
    {0, D::kBass, 12, 100},
    {6, D::kBass, 6, 76},
    {12, D::kFifthUp, 12, 96},
    {18, D::kFifthUp, 6, 76},
    {24, D::kSixth, 12, 96},
    {30, D::kSixth, 6, 76},
    {36, D::kFifthUp, 12, 96},
    {42, D::kFifthUp, 6, 76},
}};
constexpr auto kShuffleGroove =
    join(everyStep<8>(kClosedHat, 6, {82, 56, 76, 56}),
         std::array<DrumHit, 4>{
             {{0, kKick, 100}, {12, kSnare, 104}, {24, kKick, 96}, {36, kSnare, 104}}});
constexpr std::array<DrumHit, 2> kShuffleExtras = {{
    {42, kKick, 70},
    {18, kSnare, 30},
}};
constexpr std::array<DrumHit, 3> kShuffleFill = {{
    {36, kSnare, 96},
    {40, kSnare, 76},
    {44, kSnare, 92},
}};

// Slow rock in 12/8: triplet eighths on the hi-hat, pick-up triplets in the
// bass and the bass drum.
constexpr std::array<BassStep, 5> kSlowRockBass = {{
    {0, D::kBass, 12, 100},
    {20, D::kFifth, 4, 72},
    {24, D::kBass, 12, 96},
    {36, D::kFifth, 8, 86},
    {44, D::kOctave, 4, 72},
}};
constexpr auto kSlowRockGroove = join(
    everyStep<12>(kClosedHat, 4, {72, 46, 46, 72}),
    std::array<DrumHit, 5>{
        {{0, kKick, 100}, {12, kSnare, 100}, {20, kKick, 70}, {24, kKick, 96}, {36, kSnare, 100}}});
constexpr std::array<DrumHit, 2> kSlowRockExtras = {{
    {44, kKick, 64},
    {32, kSnare, 30},
}};
constexpr std::array<DrumHit, 3> kSlowRockFill = {{
    {36, kSnare, 96},
    {40, kHighTom, 80},
    {44, kLowFloorTom, 90},
}};

// Six-eight: two dotted quarters of three eighths of 8 ticks.
constexpr auto kSixEightGroove =
    join(everyStep<6>(kClosedHat, 8, {72, 46, 50, 60}),
         std::array<DrumHit, 3>{{{0, kKick, 96}, {24, kSnare, 94}, {40, kKick, 60}}});
constexpr std::array<DrumHit, 2> kSixEightExtras = {{
    {16, kKick, 56},
    {32, kSnare, 30},
}};
constexpr std::array<DrumHit, 4> kSixEightFill = {{
    {32, kSnare, 80},
    {36, kSnare, 60},
    {40, kHighTom, 80},
    {44, kLowFloorTom, 90},
}};

// Samba: the bass note on one and the fifth on the strong second beat with
// sixteenth pick-ups, the surdo's pulse in the bass drum, a shaker in
// sixteenths and a tamborim figure of two bars on the cross-stick.
constexpr std::array<BassStep, 8> kSambaBass = {{
    {0, D::kBass, 8, 94},
    {9, D::kFifth, 3, 70},
    {12, D::kFifth, 8, 100},
    {21, D::kBass, 3, 70},
    {24, D::kBass, 8, 94},
    {33, D::kFifth, 3, 70},
    {36, D::kFifth, 8, 100},
    {45, D::kBass, 3, 70},
}};
constexpr auto kSambaGroove = join(
    join(everyStep<16>(kMaracas, 3, {36, 30, 30, 62}), std::array<DrumHit, 8>{{{0, kKick, 60},
                                                                               {9, kKick, 48},
                                                                               {12, kKick, 100},
                                                                               {21, kKick, 48},
                                                                               {24, kKick, 60},
                                                                               {33, kKick, 48},
                                                                               {36, kKick, 100},
                                                                               {45, kKick, 48}}}),
    std::array<DrumHit, 9>{{{0, kSideStick, 70},
                            {9, kSideStick, 66},
                            {18, kSideStick, 70},
                            {30, kSideStick, 66},
                            {39, kSideStick, 70},
                            {54, kSideStick, 66},
                            {66, kSideStick, 70},
                            {75, kSideStick, 66},
                            {84, kSideStick, 70}}});
constexpr std::array<DrumHit, 1> kSambaExtras = {{
    {30, kOpenHat, 40},
}};
constexpr std::array<DrumHit, 4> kSambaFill = {{
    {36, kSnare, 90},
    {39, kSnare, 70},
    {42, kHighTom, 86},
    {45, kLowTom, 96},
}};

// Reggae: the one-drop, bass drum and rim together on three and nothing on
// one; the hi-hat on the off-beats.
constexpr std::array<BassStep, 4> kReggaeBass = {{
    {0, D::kBass, 16, 100},
    {18, D::kFifth, 4, 80},
    {24, D::kOctave, 8, 86},
    {36, D::kBass, 10, 90},
}};
constexpr auto kReggaeGroove =
    join(everyStep<8>(kClosedHat, 6, {40, 72, 40, 72}),
         std::array<DrumHit, 2>{{{24, kKick, 110}, {24, kSideStick, 96}}});
constexpr std::array<DrumHit, 2> kReggaeExtras = {{
    {12, kSideStick, 56},
    {42, kOpenHat, 60},
}};
constexpr std::array<DrumHit, 4> kReggaeFill = {{
    {36, kSnare, 86},
    {39, kSnare, 60},
    {42, kHighTom, 80},
    {45, kLowTom, 90},
}};

constexpr std::array<BandStyle, 12> kStyles = {{
    {"swing", KOV_TR_NOOP("BandStyle", "4ビート"), bass::kAcoustic, true, true, 1, kWalkBeats, 1,
     kSwingGroove, kSwingExtras, 24, kSwingFill},
    {"bossa",
     KOV_TR_NOOP("BandStyle", "ボサノバ"),
     bass::kAcoustic,
     false,
     false,
     1,
     kBossaBass,
     2,
     kBossaGroove,
     {},
     36,
     kBossaFill},
    {"rock", KOV_TR_NOOP("BandStyle", "ロック"), bass::kPick, false, false, 1, kRockBass, 1,
     kRockGroove, kRockExtras, 24, kRockFill},
    {"8beat", KOV_TR_NOOP("BandStyle", "8ビート"), bass::kFinger, false, false, 1, kEightBass, 2,
     kEightGroove, kEightExtras, 36, kEightFill},
    {"16beat", KOV_TR_NOOP("BandStyle", "16ビート"), bass::kFinger, false, false, 1, kSixteenBass,
     1, kSixteenGroove, kSixteenExtras, 36, kSixteenFill},
    {"ballad", KOV_TR_NOOP("BandStyle", "バラード"), bass::kAcoustic, false, false, 1, kTwoBass, 1,
     kBalladGroove, kBalladExtras, 36, kBalladFill},
    {"waltz", KOV_TR_NOOP("BandStyle", "ワルツ"), bass::kAcoustic, false, false, 2, kWaltzBass, 1,
     kWaltzGroove, kWaltzExtras, 32, kWaltzFill},
    {"shuffle", KOV_TR_NOOP("BandStyle", "シャッフル"), bass::kFinger, false, true, 1, kShuffleBass,
     1, kShuffleGroove, kShuffleExtras, 36, kShuffleFill},
    {"slowrock", KOV_TR_NOOP("BandStyle", "スローロック"), bass::kFinger, false, false, 1,
     kSlowRockBass, 1, kSlowRockGroove, kSlowRockExtras, 36, kSlowRockFill},
    {"sixeight", KOV_TR_NOOP("BandStyle", "6/8"), bass::kAcoustic, false, false, 1, kTwoBass, 1,
     kSixEightGroove, kSixEightExtras, 32, kSixEightFill},
    {"samba", KOV_TR_NOOP("BandStyle", "サンバ"), bass::kFinger, false, false, 1, kSambaBass, 2,
     kSambaGroove, kSambaExtras, 36, kSambaFill},
    {"reggae", KOV_TR_NOOP("BandStyle", "レゲエ"), bass::kFinger, false, false, 1, kReggaeBass, 1,
     kReggaeGroove, kReggaeExtras, 36, kReggaeFill},
}};

// The style of each factory pattern, slot 0 (no backing) first.
constexpr std::array<std::string_view, 18> kFactoryStyles = {
    "",                              // no backing
    "ballad",                        // whole notes
    "ballad",                        // half notes
    "8beat",                         // quarter notes
    "8beat",    "16beat", "reggae",  // off-beat chords
    "rock",     "ballad", "shuffle", "slowrock", "swing", "waltz",
    "sixeight", "bossa",  "samba",   "reggae",   "8beat",  // anticipated eighths
};

}  // namespace

std::span<const BandStyle> bandStyles() {
  return kStyles;
}

const BandStyle* bandStyleNamed(std::string_view name) {
  for (const BandStyle& style : kStyles) {
    if (style.name == name) return &style;
  }
  return nullptr;
}

const BandStyle* bandStyleForPattern(int slot, int count) {
  if (slot >= 0 && slot < static_cast<int>(kFactoryStyles.size())) {
    return bandStyleNamed(kFactoryStyles[static_cast<size_t>(slot)]);
  }
  switch (count) {
    case 3:
      return bandStyleNamed("waltz");
    case 6:
      return bandStyleNamed("sixeight");
    case 12:
      return bandStyleNamed("shuffle");
    default:
      return bandStyleNamed("8beat");
  }
}

}  // namespace kov::playback
