#include "playback/midi/pulse_output.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kov::midi {

struct PulseOutput::Connection {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  Render render;
  int chunkFrames = 0;
  int realtimePriority = 0;
  bool priorityAsked = false;
  std::vector<float> left, right, interleaved;

  ~Connection() {
    if (loop) {
      pa_threaded_mainloop_lock(loop);
      if (stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
      }
      if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
      }
      pa_threaded_mainloop_unlock(loop);
      // Stopped without the lock: no callback runs after this.
      pa_threaded_mainloop_stop(loop);
      pa_threaded_mainloop_free(loop);
    }
  }

  static void signal(pa_context*, void* data) {
    pa_threaded_mainloop_signal(static_cast<Connection*>(data)->loop, 0);
  }
  static void signalStream(pa_stream*, void* data) {
    pa_threaded_mainloop_signal(static_cast<Connection*>(data)->loop, 0);
  }

  // The server has room for `bytes`: rendered in chunks of a quarter period
  // at most, each written as soon as it is made.
  static void write(pa_stream* stream, size_t bytes, void* data) {
    auto* self = static_cast<Connection*>(data);
    if (!self->priorityAsked) {
      self->priorityAsked = true;
      if (self->realtimePriority > 0) {
        sched_param param{};
        param.sched_priority = self->realtimePriority;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
      }
    }
    constexpr size_t kFrameBytes = 2 * sizeof(float);
    size_t frames = bytes / kFrameBytes;
    while (frames > 0) {
      const int n = static_cast<int>(std::min(frames, static_cast<size_t>(self->chunkFrames)));
      std::fill_n(self->left.begin(), n, 0.0f);
      std::fill_n(self->right.begin(), n, 0.0f);
      self->render(n, self->left.data(), self->right.data());
      for (int i = 0; i < n; ++i) {
        self->interleaved[2 * static_cast<size_t>(i)] = self->left[static_cast<size_t>(i)];
        self->interleaved[2 * static_cast<size_t>(i) + 1] = self->right[static_cast<size_t>(i)];
      }
      if (pa_stream_write(stream, self->interleaved.data(), static_cast<size_t>(n) * kFrameBytes,
                          nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return;
      frames -= static_cast<size_t>(n);
    }
  }
};

PulseOutput::PulseOutput(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}
PulseOutput::~PulseOutput() = default;

std::unique_ptr<PulseOutput> PulseOutput::open(const std::string& device, double sampleRate,
                                               int periodFrames, int realtimePriority,
                                               Render render, std::string& reason) {
  auto c = std::make_unique<Connection>();
  c->render = std::move(render);
  c->realtimePriority = realtimePriority;
  c->chunkFrames = std::max(periodFrames / 4, 16);
  c->left.resize(static_cast<size_t>(c->chunkFrames));
  c->right.resize(static_cast<size_t>(c->chunkFrames));
  c->interleaved.resize(2 * static_cast<size_t>(c->chunkFrames));

  c->loop = pa_threaded_mainloop_new();
  if (!c->loop) {
    reason = "no PulseAudio main loop";
    return nullptr;
  }
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "KOV");
  pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
  c->context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(c->loop), "KOV", props);
  if (!c->context) {
    pa_proplist_free(props);
    reason = "no PulseAudio context";
    return nullptr;
  }
  pa_context_set_state_callback(c->context, &Connection::signal, c.get());

  pa_threaded_mainloop_lock(c->loop);
  const auto fail = [&](const char* what) {
    reason = std::string(what) + ": " + pa_strerror(pa_context_errno(c->context));
    pa_threaded_mainloop_unlock(c->loop);
    pa_proplist_free(props);
    return nullptr;
  };
  // No server started on our behalf: without one the next driver is tried.
  if (pa_context_connect(c->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(c->loop) < 0)
    return fail("no PulseAudio server");
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(c->context);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return fail("no PulseAudio server");
    pa_threaded_mainloop_wait(c->loop);
  }

  const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(sampleRate), 2};
  c->stream = pa_stream_new_with_proplist(c->context, "KOV", &format, nullptr, props);
  if (!c->stream) return fail("no PulseAudio stream");
  pa_stream_set_state_callback(c->stream, &Connection::signalStream, c.get());
  pa_stream_set_write_callback(c->stream, &Connection::write, c.get());
  // One period from a struck note to the loudspeaker, refilled a quarter
  // at a time.
  const uint32_t frameBytes = 2 * sizeof(float);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(periodFrames) * frameBytes;
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(c->chunkFrames) * frameBytes;
  attr.fragsize = static_cast<uint32_t>(-1);
  if (pa_stream_connect_playback(c->stream, device.empty() ? nullptr : device.c_str(), &attr,
                                 PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
    return fail("the PulseAudio stream did not connect");
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(c->stream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return fail("the PulseAudio stream did not connect");
    pa_threaded_mainloop_wait(c->loop);
  }
  pa_threaded_mainloop_unlock(c->loop);
  pa_proplist_free(props);
  return std::unique_ptr<PulseOutput>(new PulseOutput(std::move(c)));
}

}  // namespace kov::midi
