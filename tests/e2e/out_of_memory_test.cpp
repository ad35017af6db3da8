// An allocation the plug-in cannot make ends the macro call with the documented error, both
// providers released: never a crash, never the process ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "e2e.hpp"

using namespace tbp::e2e;
using tbp::host::HostProvider;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;

namespace {

// Reserves every free range of the 32-bit address space of at least `smallest` bytes, so that
// no allocation of that size can be made, until Release. Reserving takes no memory.
class AddressSpaceHold {
 public:
  explicit AddressSpaceHold(std::size_t smallest) {
    for (std::size_t size = std::size_t{1} << 30; size >= smallest; size /= 2) {
      while (void* range = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
        ranges_.push_back(range);
      }
    }
  }
  ~AddressSpaceHold() { Release(); }
  AddressSpaceHold(const AddressSpaceHold&) = delete;
  AddressSpaceHold& operator=(const AddressSpaceHold&) = delete;

  void Release() {
    for (void* range : ranges_) VirtualFree(range, 0, MEM_RELEASE);
    ranges_.clear();
  }

 private:
  std::vector<void*> ranges_;
};

// A parameter provider whose text is 64 MB long, by its size query; it copies nothing.
struct LongTextProvider : HostProvider {
  std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t) override {
    ++getTextCalls;
    return buffer == nullptr && index == 0 ? 64 * 1024 * 1024 : 0;
  }
};

}  // namespace

TEST(OutOfMemory, FailedAllocationEndsTheCallWithTheUnexpectedFailure) {
#if defined(__x86_64__)
  // Wine keeps a protection byte for every page reserved: holding the 128 TB of a 64-bit
  // address space would take the machine's memory. Both builds share the code under test.
  GTEST_SKIP() << "the address space cannot be exhausted in a 64-bit process";
#endif
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  // A first call makes what the plug-in makes once per thread.
  ASSERT_TRUE(plugin.Exec("LYRIC", {"1"}).completed);
  HostProvider result;
  LongTextProvider params;
  TMacroOutcome outcome;
  {
    // No free range of 16 MB or more is left for the 64 MB parameter buffer.
    AddressSpaceHold hold(std::size_t{16} << 20);
    outcome = plugin.ExecWith("LYRIC", 5, &result, &params);
  }
  ASSERT_TRUE(outcome.error) << "the call " << (outcome.completed ? "completed" : "raised");
  EXPECT_EQ(*outcome.error, "Unexpected failure in the plug-in");
  EXPECT_FALSE(outcome.raised);
  EXPECT_EQ(result.setTextCalls, 0);
  EXPECT_EQ(result.references, 0);
  EXPECT_EQ(params.references, 0);
  // The plug-in goes on as before.
  const TMacroOutcome after = plugin.Exec("LYRIC", {"1"});
  EXPECT_TRUE(after.completed);
  EXPECT_EQ(after.resultReferences + after.paramReferences, 0);
  plugin.Finalize();
}
