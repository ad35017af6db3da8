// Keeps the statically linked C++ runtime small in the DLL (about 140 KB less).
//
// - The runtime's default terminate handler prints the active exception's demangled type with
//   printf, which links the whole demangler and printf. No exception ever leaves an entry point,
//   so terminate means a broken invariant: the plug-in ends the process at once instead.
// - The library's own checks (a string past max_size, a position past the end) throw
//   std::logic_error, whose texts drag in a second, copy-on-write std::string. They cannot
//   fire for the plug-in's texts; should one ever do, it ends the macro call as a failed
//   allocation does ("Unexpected failure in the plug-in").
#include <bits/functexcept.h>

#include <cstdlib>
#include <exception>
#include <new>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::abort();
}
}  // namespace __gnu_cxx

namespace std {
// The runtime defines these throwers together: the plug-in supplies the whole set it uses.
void __throw_bad_alloc() {
  throw std::bad_alloc();
}
void __throw_bad_array_new_length() {
  throw std::bad_array_new_length();
}
void __throw_length_error(const char*) {
  throw std::bad_alloc();
}
void __throw_logic_error(const char*) {
  throw std::bad_alloc();
}
void __throw_out_of_range(const char*) {
  throw std::bad_alloc();
}
void __throw_out_of_range_fmt(const char*, ...) {
  throw std::bad_alloc();
}
void __throw_invalid_argument(const char*) {
  throw std::bad_alloc();
}
}  // namespace std
