// The host thread's floating-point state through the real Plugin.TBP: the macros that compute
// with floating point neither trap under an unusual state nor change it, and answer as they do
// under the default state.
#include <gtest/gtest.h>

#include "e2e.hpp"
#include "tests/common/host_float_state.hpp"

using namespace tbp::e2e;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;
using tbp::testing::FloatState;
using tbp::testing::HostFloatState;
using tbp::testing::ObservedFloatState;
using tbp::testing::ObserveFloatState;

namespace {

constexpr std::uint16_t kReservedControlBit = 0x0040;

const FloatState kHostStates[] = {
    {0x1300, 0x00, 0x1900},  // every x87 exception unmasked; SSE invalid, zero, overflow unmasked
    {0x1332, 0x32, 0x1900},  // denormal, underflow and inexact masked, and raised
    {0x027F, 0x00, 0x1900},  // the Windows default x87 word
    {0x027F, 0x3F, 0x193F},  // the same with every flag raised on both units
    {0x1300, 0x00, 0x0000},  // nothing masked on either unit
};

struct Macro {
  const char* name;
  std::vector<std::string> params;
};

const Macro kMacros[] = {
    {"DISKSPACE", {"C"}},
    {"DISKSPACE", {"C", "true"}},
    {"CPU_FQ", {}},
};

bool IsFloatException(DWORD code) {
  switch (code) {
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case 0xC00002B4:  // STATUS_FLOAT_MULTIPLE_FAULTS (SSE)
    case 0xC00002B5:  // STATUS_FLOAT_MULTIPLE_TRAPS (SSE)
      return true;
    default:
      return false;
  }
}

// While it exists, a floating-point trap on this thread is recorded instead of ending the
// process: the handler masks every exception in the trapping context and lets it go on, so the
// test reports the trap and the other cases still run.
class FloatTrapRecorder {
 public:
  FloatTrapRecorder() : handler_(AddVectoredExceptionHandler(1, &OnException)) { active_ = this; }
  ~FloatTrapRecorder() {
    active_ = nullptr;
    RemoveVectoredExceptionHandler(handler_);
  }
  FloatTrapRecorder(const FloatTrapRecorder&) = delete;
  FloatTrapRecorder& operator=(const FloatTrapRecorder&) = delete;

  DWORD firstCode() const { return firstCode_; }

 private:
  static constexpr int kMaxTraps = 100;  // a handler whose change does not hold gives up

  static LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
    FloatTrapRecorder* recorder = active_;
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (recorder == nullptr || !IsFloatException(code) || ++recorder->traps_ > kMaxTraps) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    if (recorder->firstCode_ == 0) recorder->firstCode_ = code;
    CONTEXT* context = info->ContextRecord;
#if defined(__x86_64__)
    context->FltSave.ControlWord |= 0x3F;
    context->FltSave.StatusWord &= ~0xFF;
    context->FltSave.MxCsr = (context->FltSave.MxCsr | 0x1F80) & ~0x3Fu;
    context->MxCsr = context->FltSave.MxCsr;
#else
    context->FloatSave.ControlWord |= 0x3F;
    context->FloatSave.StatusWord &= ~0xFFu;
    if (context->ContextFlags & CONTEXT_EXTENDED_REGISTERS) {
      // MXCSR in the FXSAVE image.
      auto* mxcsr = reinterpret_cast<DWORD*>(context->ExtendedRegisters + 24);
      *mxcsr = (*mxcsr | 0x1F80) & ~0x3Fu;
    }
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
  }

  static inline FloatTrapRecorder* active_ = nullptr;
  PVOID handler_;
  DWORD firstCode_ = 0;
  int traps_ = 0;
};

struct CallUnderState {
  TMacroOutcome outcome;
  DWORD floatTrap = 0;  // the first floating-point exception code, 0 for none
  ObservedFloatState before, after;
};

CallUnderState RunUnder(PluginLibrary& plugin, const FloatState& state, const Macro& macro) {
  CallUnderState call;
  std::vector<std::string> params = macro.params;
  const FloatTrapRecorder recorder;
  {
    const HostFloatState host(state);
    call.before = ObserveFloatState();
    call.outcome = plugin.Exec(macro.name, std::move(params));
    call.after = ObserveFloatState();
  }
  call.floatTrap = recorder.firstCode();
  return call;
}

std::string RunUnderDefault(PluginLibrary& plugin, const Macro& macro) {
  const TMacroOutcome outcome = plugin.Exec(macro.name, macro.params);
  EXPECT_TRUE(outcome.completed);
  return outcome.text;
}

// The clock is measured afresh by each call and moves with the load: it is judged by its form
// (its arithmetic has unit tests on fixed counts). Every other answer must be the default
// state's.
bool IsClock(const Macro& macro) {
  return std::string_view(macro.name) == "CPU_FQ";
}

void ExpectNoTrapAndStateKept(const CallUnderState& call, const FloatState& state) {
  EXPECT_EQ(call.floatTrap, 0u) << std::hex << "floating-point exception 0x" << call.floatTrap
                                << " inside the call";
  EXPECT_TRUE(call.outcome.completed);
  // Bit 6 of the control word is reserved: processors read it back as 1, emulators as it was
  // stored. The plug-in must keep whatever it reads.
  EXPECT_EQ(call.before.x87Control & ~kReservedControlBit, state.x87Control & ~kReservedControlBit);
  EXPECT_EQ(call.before.x87Status & 0xFF, state.x87Flags);
  EXPECT_EQ(call.before.mxcsr, state.mxcsr);
  EXPECT_EQ(call.after.x87Control, call.before.x87Control);
  EXPECT_EQ(call.after.x87Status & 0xFF, call.before.x87Status & 0xFF);
  EXPECT_EQ(call.after.mxcsr, call.before.mxcsr);
}

}  // namespace

TEST(FpuState, MacrosNeitherTrapNorChangeTheCallersState) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  for (const FloatState& state : kHostStates) {
    for (const Macro& macro : kMacros) {
      SCOPED_TRACE(::testing::Message() << macro.name << " with " << macro.params.size()
                                        << " parameters under " << state);
      if (IsClock(macro)) {
        const CallUnderState call = RunUnder(plugin, state, macro);
        ExpectNoTrapAndStateKept(call, state);
        EXPECT_TRUE(IsPlausibleClock(call.outcome.text)) << call.outcome.text;
        continue;
      }
      // Free space moves while other programs write: an answer counts when the default state
      // gave the same one just before and just after it.
      bool steady = false;
      for (int attempt = 0; attempt < 10 && !steady; ++attempt) {
        const std::string expected = RunUnderDefault(plugin, macro);
        const CallUnderState call = RunUnder(plugin, state, macro);
        const std::string expectedAfter = RunUnderDefault(plugin, macro);
        ExpectNoTrapAndStateKept(call, state);
        if (expectedAfter != expected) continue;
        steady = true;
        EXPECT_EQ(call.outcome.text, expected);
      }
      EXPECT_TRUE(steady) << "the answer under the default state never held still";
    }
  }
  plugin.Finalize();
}
