// Files per second when reading the title of every file of a tagged MP3 corpus: TID3v2, TagLib
// (when built with it), a floor of open + 20-byte read + close, and a floor that makes exactly
// the system calls TID3v2 makes for each file. Prints the system calls per title first and the
// ratios at the end. Run it with --benchmark_enable_random_interleaving=true (scripts/bench.sh
// does) so that the repetitions of the figures alternate.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.hpp"
#include "id3/id3v2.hpp"

#ifdef TBP_HAVE_TAGLIB
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#endif

namespace {

struct CorpusFile {
  std::string path;
  std::string title;
};

std::vector<CorpusFile> LoadCorpus() {
  const std::filesystem::path folder = ID3_BENCH_CORPUS;
  const std::filesystem::path titles = folder / "titles.tsv";
  if (!std::filesystem::exists(titles)) {
    std::printf("Writing the corpus into %s ...\n", folder.c_str());
    std::fflush(stdout);
    const std::string command = "/usr/bin/python3 '" TBP_SOURCE_DIR
                                "/scripts/make_bench_corpus.py' '" +
                                folder.string() + "' 2000";
    if (std::system(command.c_str()) != 0) return {};
  }
  std::vector<CorpusFile> files;
  std::ifstream in(titles);
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    files.push_back({(folder / line.substr(0, tab)).string(), line.substr(tab + 1)});
  }
  return files;
}

const std::vector<CorpusFile>& Corpus() {
  static const std::vector<CorpusFile> files = LoadCorpus();
  return files;
}

std::string OurTitle(const std::string& path, const tbp::FileOpener& open = {}) {
  tbp::TID3v2 tag;
  static_cast<void>(tag.ReadTag(path, open));  // a file that cannot be read has no title
  return std::move(tag.Title);
}

// What the reader asks of the platform's files. A platform file makes one system call to open,
// one per read, one for its size when first asked, and one to close.
struct FileCalls {
  std::size_t files = 0;
  std::size_t reads = 0;
  std::size_t sizes = 0;
};

// One call the reader made of a file between opening and closing it: a read, or the size query
// (length 0).
struct FileCall {
  std::uint64_t offset = 0;
  std::size_t length = 0;
};

// The calls the reader made of each corpus file, in corpus order.
std::vector<std::vector<FileCall>>& RecordedCalls() {
  static std::vector<std::vector<FileCall>> calls;
  return calls;
}

class CountedFile final : public tbp::IReadOnlyFile {
 public:
  CountedFile(std::unique_ptr<tbp::IReadOnlyFile> file, FileCalls& calls,
              std::vector<FileCall>& made)
      : file_(std::move(file)), calls_(calls), made_(made) {}

  std::uint64_t Size() override {
    if (!sizeAsked_) {
      ++calls_.sizes;
      made_.push_back({});
    }
    sizeAsked_ = true;
    return file_->Size();
  }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    ++calls_.reads;
    made_.push_back({offset, buffer.size()});
    return file_->ReadAt(offset, buffer);
  }

 private:
  std::unique_ptr<tbp::IReadOnlyFile> file_;
  FileCalls& calls_;
  std::vector<FileCall>& made_;
  bool sizeAsked_ = false;
};

// Reads every title once through counted files, and records each file's calls.
FileCalls CountFileCalls(const std::vector<CorpusFile>& files) {
  FileCalls calls;
  auto& recorded = RecordedCalls();
  recorded.assign(files.size(), {});
  for (std::size_t i = 0; i < files.size(); ++i) {
    const tbp::FileOpener open = [&](std::string_view name) -> std::unique_ptr<tbp::IReadOnlyFile> {
      auto file = std::make_unique<tbp::ReadOnlyFile>(name);
      if (!file->IsOpen()) return nullptr;
      ++calls.files;
      return std::make_unique<CountedFile>(std::move(file), calls, recorded[i]);
    };
    OurTitle(files[i].path, open);
  }
  return calls;
}

#ifdef TBP_HAVE_TAGLIB
std::string TagLibTitle(const std::string& path) {
  TagLib::MPEG::File file(path.c_str(), false);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
  return tag ? tag->title().to8Bit() : std::string();
}
#endif

// Runs `read` over the corpus, one file per iteration; read(path, index in the corpus).
template <typename Read>
void ReadTitles(benchmark::State& state, Read read) {
  const auto& files = Corpus();
  if (files.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(read(files[next].path, next));
    if (++next == files.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Floor_OpenRead20Close(benchmark::State& state) {
  ReadTitles(state, [](const std::string& path, std::size_t) {
    char buffer[20];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd >= 0 ? ::read(fd, buffer, sizeof buffer) : -1;
    if (fd >= 0) ::close(fd);
    return got;
  });
}

// The system calls the reader makes for each file, and nothing else: open, the same reads at the
// same offsets and lengths, the size query where it asks one, close.
void BM_Floor_SameCalls(benchmark::State& state) {
  static std::vector<std::uint8_t> buffer(tbp::WindowedFile::kWindowSize);
  ReadTitles(state, [](const std::string& path, std::size_t index) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ssize_t{-1};
    ssize_t got = 0;
    for (const FileCall& call : RecordedCalls()[index]) {
      if (call.length == 0) {
        got += ::lseek(fd, 0, SEEK_END);
      } else {
        got += ::pread(fd, buffer.data(), std::min(call.length, buffer.size()),
                       static_cast<off_t>(call.offset));
      }
    }
    ::close(fd);
    return got;
  });
}

void BM_TID3v2_Title(benchmark::State& state) {
  ReadTitles(state, [](const std::string& path, std::size_t) { return OurTitle(path); });
}

#ifdef TBP_HAVE_TAGLIB
void BM_TagLib_Title(benchmark::State& state) {
  ReadTitles(state, [](const std::string& path, std::size_t) { return TagLibTitle(path); });
}
#endif

constexpr int kRepetitions = 5;
#define TBP_TITLE_BENCHMARK(function) \
  TBP_RATIO_BENCHMARK(function, kRepetitions, benchmark::kMicrosecond)

TBP_TITLE_BENCHMARK(BM_Floor_OpenRead20Close);
TBP_TITLE_BENCHMARK(BM_Floor_SameCalls);
TBP_TITLE_BENCHMARK(BM_TID3v2_Title);
#ifdef TBP_HAVE_TAGLIB
TBP_TITLE_BENCHMARK(BM_TagLib_Title);
#endif

}  // namespace

int main(int argc, char** argv) {
  const auto& files = Corpus();
  if (files.empty()) {
    std::printf("id3_bench: no corpus (needs /usr/bin/python3 with mutagen)\n");
    return 1;
  }
  // Every reader must find the title the tagger wrote before any timing counts.
  std::size_t wrong = 0;
  for (const CorpusFile& file : files) {
    if (OurTitle(file.path) != file.title) ++wrong;
#ifdef TBP_HAVE_TAGLIB
    if (TagLibTitle(file.path) != file.title) ++wrong;
#endif
  }
  std::printf("%zu files, %zu wrong titles\n", files.size(), wrong);
  const FileCalls calls = CountFileCalls(files);
  const double perFile = 1.0 / static_cast<double>(calls.files);
  std::printf(
      "system calls per title: TID3v2 %.2f (open, %.2f reads, %.2f size queries, close), floor 3 "
      "(open, read, close)\n",
      2 + static_cast<double>(calls.reads + calls.sizes) * perFile,
      static_cast<double>(calls.reads) * perFile, static_cast<double>(calls.sizes) * perFile);
#ifndef TBP_HAVE_TAGLIB
  std::printf("TagLib not found: its benchmark is skipped\n");
#endif

  const tbp::bench::Figures figures = tbp::bench::RunBenchmarks(&argc, argv);
  const double ours = figures.PerSecond("BM_TID3v2_Title");
  const double floor = figures.PerSecond("BM_Floor_OpenRead20Close");
  const double sameCalls = figures.PerSecond("BM_Floor_SameCalls");
  const double taglib = figures.PerSecond("BM_TagLib_Title");
  std::printf("\nfiles/s: TID3v2 %.0f, floor %.0f, same calls %.0f", ours, floor, sameCalls);
  if (taglib > 0) std::printf(", TagLib %.0f", taglib);
  std::printf("\n");
  if (ours > 0 && floor > 0) {
    std::printf("floor / TID3v2 = %s\n", tbp::bench::Ratio(floor, ours).c_str());
  }
  if (ours > 0 && sameCalls > 0) {
    std::printf("same calls / TID3v2 = %s\n", tbp::bench::Ratio(sameCalls, ours).c_str());
  }
  // What the calls the reader must make cost by themselves, before any of its own work.
  if (sameCalls > 0 && floor > 0) {
    std::printf("floor / same calls = %s\n", tbp::bench::Ratio(floor, sameCalls).c_str());
  }
  if (ours > 0 && taglib > 0) {
    std::printf("TID3v2 / TagLib = %s\n", tbp::bench::Ratio(ours, taglib).c_str());
  }
  return wrong == 0 ? 0 : 1;
}
