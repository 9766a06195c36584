#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>

namespace kov::midi {

// Fills `ev` with the sequencer event that sends the short message `word`
// from `sourcePort` straight to the port's subscribers, unqueued. Returns
// false, leaving nothing to send, for a message the port does not pass on
// (anything but Note On, Note Off and Program Change).
bool buildSeqEvent(uint32_t word, int sourcePort, snd_seq_event_t& ev);

}  // namespace kov::midi
