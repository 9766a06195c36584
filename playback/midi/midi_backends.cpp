#include "playback/midi/midi_backends.h"

#include <array>
#include <cstdlib>
#include <string>

#include "platform/catalogue.h"
#if KOV_WITH_ALSA_SEQ
#include "playback/midi/alsa_seq_port.h"
#endif
#include "playback/midi/null_port.h"
#include "playback/midi/synth_port.h"

namespace kov::midi {
namespace {

template <typename Port>
OpenResult wrap(std::unique_ptr<Port> port, OpenError error) {
  OpenResult result;
  result.port = std::move(port);
  result.error = std::move(error);
  return result;
}

OpenResult noArgument(std::string_view id, std::string_view argument) {
  return wrap<MidiOutPort>(
      nullptr,
      {kUnknownBackend, "the MIDI output \"" + std::string(id) + "\" takes no argument: \"" +
                            std::string(id) + ":" + std::string(argument) + "\""});
}

OpenResult openSynth(std::string_view argument) {
  if (!argument.empty()) return noArgument("synth", argument);
  OpenError error;
  const SynthOptions options = synthOptionsFromEnvironment(error);
  if (error.code != kMidiOpenOk) return wrap<MidiOutPort>(nullptr, std::move(error));
  auto port = SynthPort::open(options, error);
  return wrap(std::move(port), std::move(error));
}

#if KOV_WITH_ALSA_SEQ
OpenResult openAlsa(std::string_view argument) {
  OpenError error;
  auto port = AlsaSeqPort::open(argument, error);
  return wrap(std::move(port), std::move(error));
}
#else
constexpr OpenResult (*openAlsa)(std::string_view) = nullptr;
#endif

OpenResult openNull(std::string_view argument) {
  if (!argument.empty()) return noArgument("null", argument);
  return wrap<MidiOutPort>(std::make_unique<NullPort>(), {});
}

constexpr std::array<MidiBackend, 3> kBackends = {{
    {"synth",
     KOV_TR_NOOP("MidiOut",
                 "内蔵の FluidSynth シンセサイザー(KOV_SOUNDFONT、KOV_AUDIO_DRIVER、"
                 "KOV_AUDIO_DEVICE、KOV_AUDIO_PERIOD)"),
     openSynth},
    {"alsa", KOV_TR_NOOP("MidiOut", "ALSA シーケンサーのポート \"KOV\"(alsa:CLIENT:PORT でつなぐ)"),
     openAlsa},
    {"null", KOV_TR_NOOP("MidiOut", "音なし"), openNull},
}};

}  // namespace

std::span<const MidiBackend> midiBackends() {
  return kBackends;
}

OpenResult openMidiOutPort(std::string_view choice) {
  return openMidiOutPortAmong(kBackends, choice);
}

OpenResult openMidiOutPortAmong(std::span<const MidiBackend> backends, std::string_view choice) {
  if (choice.empty()) choice = backends.front().id;
  const size_t colon = choice.find(':');
  const std::string_view id = choice.substr(0, colon);
  const std::string_view argument =
      colon == std::string_view::npos ? std::string_view{} : choice.substr(colon + 1);
  const MidiBackend* leftOut = nullptr;
  for (const MidiBackend& backend : backends) {
    if (backend.id != id) continue;
    if (backend.factory != nullptr) return backend.factory(argument);
    leftOut = &backend;
  }
  std::string detail =
      leftOut != nullptr
          ? platform::fillIn(
                platform::translate("MidiOut",
                                    "MIDI出力 \"%1\"(%2)はこのビルドにありません。"
                                    "このビルドにあるもの:"),
                {choice, platform::translate("MidiOut", std::string(leftOut->name).c_str())})
          : platform::fillIn(platform::translate(
                                 "MidiOut", "MIDI出力 \"%1\" はありません。このビルドにあるもの:"),
                             {choice});
  for (const MidiBackend& backend : backends) {
    if (backend.factory == nullptr) continue;
    detail += "\n  " + std::string(backend.id) + "  " +
              platform::translate("MidiOut", std::string(backend.name).c_str());
  }
  return wrap<MidiOutPort>(nullptr, {kUnknownBackend, detail});
}

OpenResult openMidiOutPortFromEnvironment() {
  const char* env = std::getenv("KOV_MIDI_OUT");
  return openMidiOutPort(env ? std::string_view(env) : std::string_view{});
}

}  // namespace kov::midi
