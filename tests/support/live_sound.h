#pragma once

// What the live-sound test and bench share: a private PulseAudio daemon with
// a null sink, a recorder of that sink's monitor, a port that stamps what it
// forwards to the real synthesizer, and the figures read from the recording.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "playback/midi/midi_out_port.h"

namespace kov::test {

using LiveClock = std::chrono::steady_clock;

inline double msBetween(LiveClock::time_point from, LiveClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A PulseAudio daemon of our own: a private runtime folder and home (so the
// user's daemon and cookie are never touched), only the native protocol on
// a socket in that folder and one null sink, whose monitor records what it
// plays. It runs as root too (CI does): the daemon only warns then.
class PulseDaemon {
 public:
  static constexpr const char* kSink = "kov_live";

  PulseDaemon() {
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    parec_ = QStandardPaths::findExecutable(QStringLiteral("parec"));
    pactl_ = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (pulseaudio.isEmpty() || parec_.isEmpty() || pactl_.isEmpty()) {
      failure_ =
          "pulseaudio, parec or pactl is not installed (apt-get install pulseaudio "
          "pulseaudio-utils)";
      return;
    }
    if (!dir_.isValid() || !QDir(dir_.path()).mkdir(QStringLiteral("run")) ||
        !QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
      failure_ = "no private runtime folder for the daemon";
      return;
    }
    daemon_.setProcessEnvironment(environment());
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    // It leaves by itself a few seconds after its last client, so that a
    // test killed half way leaves no daemon behind; the recorder stays
    // connected all through.
    daemon_.start(pulseaudio,
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=5"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--log-target=stderr"), QStringLiteral("--realtime=yes"),
                   QStringLiteral("--high-priority=yes"),
                   QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1")
                       .arg(socket()),
                   QStringLiteral("--load=module-null-sink sink_name=%1 rate=44100 channels=2")
                       .arg(QString::fromUtf8(kSink))});
    if (!daemon_.waitForStarted(5000)) {
      failure_ = "the PulseAudio daemon did not start";
      return;
    }
    // Ready once a client is answered.
    for (int i = 0; i < 100; ++i) {
      if (daemon_.state() != QProcess::Running) break;
      QProcess info;
      info.setProcessEnvironment(environment());
      info.start(pactl_, {QStringLiteral("-s"), server(), QStringLiteral("info")});
      if (info.waitForFinished(2000) && info.exitCode() == 0) return;
      QThread::msleep(50);
    }
    failure_ = "the PulseAudio daemon did not answer: " +
               QString::fromLocal8Bit(daemon_.readAll()).trimmed().toStdString();
    stop();
  }
  ~PulseDaemon() { stop(); }
  PulseDaemon(const PulseDaemon&) = delete;
  PulseDaemon& operator=(const PulseDaemon&) = delete;

  // Empty when the daemon runs; else why it does not.
  const std::string& failure() const { return failure_; }
  QString server() const { return QStringLiteral("unix:") + socket(); }
  const QString& parec() const { return parec_; }
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("PULSE_SERVER"), server());
    return env;
  }
  // Points this process's own clients (the synthesizer) at the daemon.
  void useForThisProcess() const {
    ::setenv("PULSE_SERVER", server().toLocal8Bit().constData(), 1);
  }

 private:
  QString runtime() const { return QDir(dir_.path()).filePath(QStringLiteral("run")); }
  QString socket() const { return QDir(runtime()).filePath(QStringLiteral("native")); }
  void stop() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) {
      daemon_.kill();
      daemon_.waitForFinished(1000);
    }
  }

  QTemporaryDir dir_;
  QProcess daemon_;
  QString parec_, pactl_;
  std::string failure_;
};

// Records the null sink's monitor as 44.1 kHz stereo floats through parec,
// read on a thread of its own so that a busy window never stalls the pipe
// (parec would then lose frames), noting when each piece arrived: a frame
// cannot arrive before it was played, which bounds the steady time of the
// first one.
class MonitorRecorder {
 public:
  static constexpr int kRate = 44100;

  explicit MonitorRecorder(const PulseDaemon& daemon) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string server = daemon.server().toStdString();
    const std::string source = std::string(PulseDaemon::kSink) + ".monitor";
    const std::string parec = daemon.parec().toStdString();
    const std::string rate = "--rate=" + std::to_string(kRate);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execl(parec.c_str(), parec.c_str(), "-s", server.c_str(), "-d", source.c_str(), "--raw",
              "--format=float32le", rate.c_str(), "--channels=2", "--latency-msec=10",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      return;
    }
    fd_ = fds[0];
    reader_ = std::thread([this] { read(); });
  }
  ~MonitorRecorder() { stop(); }
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  // True once the first frames came.
  bool started() {
    for (int i = 0; i < 500 && fd_ >= 0; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (first_) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // After stop(): interleaved left and right, full scale 1.
  const std::vector<float>& samples() const { return samples_; }
  size_t frames() const { return samples_.size() / 2; }
  // The steady time of the first frame as the pace of the arrivals tells it,
  // up to a constant: a null sink renders a little ahead of its clock.
  std::optional<LiveClock::time_point> firstFrameTime() const { return first_; }
  // When the piece holding `frame` reached the recorder.
  LiveClock::time_point arrivalOf(double frame) const {
    for (const Arrival& a : arrivals_) {
      if (static_cast<double>(a.framesSoFar) > frame) return a.at;
    }
    return arrivals_.empty() ? LiveClock::time_point{} : arrivals_.back().at;
  }
  // Frames a steady second as the recording came, for a long run: the sink's
  // clock may run a little off the steady one. Taken from the least delayed
  // arrivals near its start and near its end; kRate for a short recording.
  double measuredRate() const {
    const size_t n = arrivals_.size();
    const size_t tenth = n / 10;
    if (n < 10 * static_cast<size_t>(kSettlingPieces)) return kRate;
    const auto earliest = [&](size_t from, size_t to) {
      const Arrival* best = &arrivals_[from];
      const auto lead = [](const Arrival& a) {
        return std::chrono::duration<double>(a.at.time_since_epoch()).count() -
               static_cast<double>(a.framesSoFar) / kRate;
      };
      for (size_t i = from; i < to; ++i) {
        if (lead(arrivals_[i]) < lead(*best)) best = &arrivals_[i];
      }
      return *best;
    };
    const Arrival a = earliest(static_cast<size_t>(kSettlingPieces), tenth);
    const Arrival b = earliest(n - tenth, n);
    return static_cast<double>(b.framesSoFar - a.framesSoFar) /
           std::chrono::duration<double>(b.at - a.at).count();
  }
  // The frame played at steady time t (may lie outside the recording).
  double frameAt(LiveClock::time_point t) const {
    return std::chrono::duration<double>(t - *first_).count() * kRate;
  }

 private:
  void read() {
    std::vector<char> buffer(1 << 16);
    std::vector<char> pending;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n <= 0) return;
      const LiveClock::time_point now = LiveClock::now();
      pending.insert(pending.end(), buffer.begin(), buffer.begin() + n);
      const size_t whole = pending.size() / 8 * 8;
      std::lock_guard<std::mutex> lock(mutex_);
      const size_t before = samples_.size();
      samples_.resize(before + whole / 4);
      std::memcpy(samples_.data() + before, pending.data(), whole);
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(whole));
      const auto span = std::chrono::duration_cast<LiveClock::duration>(
          std::chrono::duration<double>(static_cast<double>(samples_.size() / 2) / kRate));
      const LiveClock::time_point bound = now - span;
      // The first pieces may hold frames the monitor had kept from before
      // the recording began; from then on frames come at the sink's pace.
      if (++pieces_ > kSettlingPieces && (!first_ || bound < *first_)) first_ = bound;
      arrivals_.push_back({samples_.size() / 2, now});
    }
  }

  static constexpr int kSettlingPieces = 20;
  struct Arrival {
    size_t framesSoFar;
    LiveClock::time_point at;
  };
  std::vector<Arrival> arrivals_;

  int pieces_ = 0;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<float> samples_;
  std::optional<LiveClock::time_point> first_;
};

// Forwards every message to the real port and notes when it went.
class StampingPort final : public midi::MidiOutPort {
 public:
  explicit StampingPort(midi::MidiOutPort* inner) : inner_(inner) {}
  void send(uint32_t word) override {
    sent.push_back({LiveClock::now(), word});
    if (inner_) inner_->send(word);
  }
  void sendDelayed(uint32_t word, uint32_t delayUs) override {
    sent.push_back({LiveClock::now(), word});
    if (inner_) inner_->sendDelayed(word, delayUs);
  }
  void detach() { inner_ = nullptr; }
  struct Sent {
    LiveClock::time_point at;
    uint32_t word;
  };
  std::vector<Sent> sent;

 private:
  midi::MidiOutPort* inner_;
};

// The loudest sample of both channels in frames [from, to).
inline float peakOf(const std::vector<float>& s, double from, double to) {
  const size_t frames = s.size() / 2;
  const auto a = static_cast<size_t>(std::clamp(from, 0.0, static_cast<double>(frames)));
  const auto b = static_cast<size_t>(std::clamp(to, 0.0, static_cast<double>(frames)));
  float m = 0;
  for (size_t i = 2 * a; i < 2 * b; ++i) m = std::max(m, std::abs(s[i]));
  return m;
}

// The first frame in [from, to) whose 1 ms around it is at least `rise`
// times as loud as the 10 ms before it and above `floor`: where a sound
// starts, also over the tail of the one before. -1 when there is none.
inline double onsetIn(const std::vector<float>& s, double from, double to, float floor,
                      float rise = 4) {
  const double ms = MonitorRecorder::kRate / 1000.0;
  for (double f = std::max(from, 10 * ms); f < to; f += 1) {
    const float now = peakOf(s, f, f + ms);
    if (now < floor) continue;
    if (now >= rise * peakOf(s, f - 10 * ms, f)) return f;
  }
  return -1;
}

// The longest run of frames in [from, to) in which both channels are exactly
// zero: what an output that ran dry plays.
inline size_t longestSilentRun(const std::vector<float>& s, double from, double to) {
  const size_t frames = s.size() / 2;
  const auto a = static_cast<size_t>(std::clamp(from, 0.0, static_cast<double>(frames)));
  const auto b = static_cast<size_t>(std::clamp(to, 0.0, static_cast<double>(frames)));
  size_t run = 0, longest = 0;
  for (size_t i = a; i < b; ++i) {
    run = (s[2 * i] == 0.0f && s[2 * i + 1] == 0.0f) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace kov::test
