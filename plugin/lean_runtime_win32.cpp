// Linked into Plugin.TBP only (plugin/CMakeLists.txt), with no header: nothing calls these by
// name; they take the place of the runtime's own definitions at link time.
//
// The statically linked C++ runtime's throwing paths, replaced: the plug-in is built without C++
// exceptions, and nothing of the runtime may throw one into it (a throw would link libgcc's
// unwinder, which registers the library's frames at every load and leaves a semaphore behind).
//
// - operator new raises kOutOfMemoryCode when the heap has no memory; the entry point's guard
//   catches it and a macro call ends with "Unexpected failure in the plug-in".
// - The library's own checks (a string past max_size, a position past the end) cannot fire for
//   the plug-in's texts; should one ever do, it ends the call as a failed allocation does.
// - The runtime's default terminate handler prints the demangled type of the active exception
//   with printf, which links the demangler and printf; there is never an exception, so terminate
//   means a broken invariant and ends the process at once.
#include <bits/functexcept.h>
#include <windows.h>

#include <cstdlib>
#include <new>

#include "common/structured_exception.hpp"

namespace {

[[noreturn]] void RaiseOutOfMemory() {
  // Non-continuable: the system does not let it return here.
  for (;;) RaiseException(tbp::kOutOfMemoryCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

void* Allocate(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) RaiseOutOfMemory();
  return memory;
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}

namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::abort();
}
}  // namespace __gnu_cxx

namespace std {
// The runtime defines these throwers together: the plug-in supplies the whole set it uses.
void __throw_bad_alloc() {
  RaiseOutOfMemory();
}
void __throw_bad_array_new_length() {
  RaiseOutOfMemory();
}
void __throw_length_error(const char*) {
  RaiseOutOfMemory();
}
void __throw_logic_error(const char*) {
  RaiseOutOfMemory();
}
void __throw_out_of_range(const char*) {
  RaiseOutOfMemory();
}
void __throw_out_of_range_fmt(const char*, ...) {
  RaiseOutOfMemory();
}
void __throw_invalid_argument(const char*) {
  RaiseOutOfMemory();
}
void __throw_bad_function_call() {
  RaiseOutOfMemory();
}
}  // namespace std
