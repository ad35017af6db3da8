// Finding the last entry of a long playlist file, as every macro call does for the current
// entry: the title scan and the file-name scan against a floor of open, read in 64 KB chunks,
// count line feeds with memchr, close, over the same file. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.hpp"
#include "winamp/playlist.hpp"

namespace {

// Times three walks over one generated playlist, each of which opens the file afresh and reads it
// through to its last entry. The expected title and path come from the same two functions that
// wrote the entries, so file and check cannot drift apart. The check in main runs first and
// thereby builds the shared fixture, which keeps the writing of the file out of the timed loops.
// The figures are then fetched by benchmark function name and divided by the floor.
constexpr int kEntries = 100000;

std::string EntryTitle(int i) {
  return "Artist " + std::to_string(i % 977) + " - Song number " + std::to_string(i) + ", part " +
         std::to_string(i % 3);
}

// Entry 100000 gives C:\Music\Artist 346\Album 21\100000 - Song number 100000.mp3, since 100000 %
// 977 is 346 and 100000 % 61 is 21.
std::string EntryPath(int i) {
  return "C:\\Music\\Artist " + std::to_string(i % 977) + "\\Album " + std::to_string(i % 61) +
         "\\" + std::to_string(i) + " - Song number " + std::to_string(i) + ".mp3";
}

// The playlist file, written once, removed at exit.
class PlaylistFixture {
 public:
  // The process id in the name keeps runs going on at the same time from sharing, or removing,
  // each other's file.
  PlaylistFixture()
      : path_(std::filesystem::temp_directory_path() /
              ("tbp-playlist-bench-" + std::to_string(::getpid()) + ".m3u")) {
    // The stream is local to the constructor, so it is flushed and closed before anyone can ask
    // for the path.
    std::ofstream out(path_, std::ios::binary);
    out << "#EXTM3U\r\n";
    for (int i = 1; i <= kEntries; ++i) {
      out << "#EXTINF:" << 120 + i % 300 << ',' << EntryTitle(i) << "\r\n"
          << EntryPath(i) << "\r\n";
    }
  }
  ~PlaylistFixture() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::string path() const { return path_.string(); }
  std::uintmax_t size() const { return std::filesystem::file_size(path_); }

 private:
  std::filesystem::path path_;
};

const PlaylistFixture& Fixture() {
  static const PlaylistFixture fixture;
  return fixture;
}

// The file through read(2), closed when the object goes.
class PosixSource final : public tbp::IPlaylistSource {
 public:
  // A failed open leaves fd_ at -1; the first Read then fails and returns nullopt.
  explicit PosixSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~PosixSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  PosixSource(const PosixSource&) = delete;
  PosixSource& operator=(const PosixSource&) = delete;
  // Gives 0 at the end of the file and nullopt on an error; a read interrupted by a signal is
  // retried, and a short read is passed on as it is.
  std::optional<std::size_t> Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return std::nullopt;
    }
  }

 private:
  int fd_;
};

std::string OurTitle() {
  PosixSource source(Fixture().path());
  return tbp::PlaylistTitle(source, kEntries);
}

std::string OurFileName() {
  PosixSource source(Fixture().path());
  // A missing name becomes an empty string, which never equals the expected path, so the check in
  // main fails.
  return tbp::PlaylistFileName(source, kEntries).value_or("");
}

std::size_t FloorLineCount() {
  const int fd = ::open(Fixture().path().c_str(), O_RDONLY | O_CLOEXEC);
  static char buffer[64 * 1024];
  std::size_t lines = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    const char* at = buffer;
    const char* const end = buffer + got;
    // Single bytes are counted, so a line split between two chunks needs no care; a feed in the
    // chunk's last byte leaves a zero length, for which memchr returns null.
    while (const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
      ++lines;
      at = static_cast<const char*>(feed) + 1;
    }
  }
  ::close(fd);
  return lines;
}

void BM_Floor_MemchrLineCount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FloorLineCount());
  // One iteration covers the whole file; its size is asked after the loop, outside the timing.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Fixture().size()));
}

void BM_PlaylistTitle_LastEntry(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OurTitle());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Fixture().size()));
}

void BM_PlaylistFileName_LastEntry(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OurFileName());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Fixture().size()));
}

TBP_RATIO_BENCHMARK(BM_Floor_MemchrLineCount, 7, benchmark::kMillisecond);
TBP_RATIO_BENCHMARK(BM_PlaylistTitle_LastEntry, 7, benchmark::kMillisecond);
TBP_RATIO_BENCHMARK(BM_PlaylistFileName_LastEntry, 7, benchmark::kMillisecond);

}  // namespace

// The floor must count 200001 feeds: the header line plus two lines for each of 100000 entries. A
// failed check does not stop the benchmarks, but it sets the exit status to 1.
int main(int argc, char** argv) {
  // The scans must find the right entry before any timing counts.
  const bool right = OurTitle() == EntryTitle(kEntries) && OurFileName() == EntryPath(kEntries) &&
                     FloorLineCount() == 2 * kEntries + 1;
  std::printf("%d entries, %ju bytes: %s\n", kEntries, Fixture().size(),
              right ? "entries found" : "WRONG ENTRY");

  const tbp::bench::Figures figures = tbp::bench::RunBenchmarks(&argc, argv);
  const double floor = figures.Seconds("BM_Floor_MemchrLineCount");
  const double title = figures.Seconds("BM_PlaylistTitle_LastEntry");
  const double file = figures.Seconds("BM_PlaylistFileName_LastEntry");
  // The floor's figure is 0 when the command line filtered it out, and then no ratio can be
  // formed.
  if (floor > 0) {
    std::printf("\ntitle / floor = %s, file name / floor = %s\n",
                tbp::bench::Ratio(title, floor).c_str(), tbp::bench::Ratio(file, floor).c_str());
  }
  return right ? 0 : 1;
}
