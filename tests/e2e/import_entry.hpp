// A module's import address table entry for one function, replaced for as long as the object
// lives: a test sees (or stands in for) the system calls a module makes, where the module itself
// offers no seam.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace tbp::e2e {

// The entry of `module`'s import table through which it calls `function` of `dll` (by name,
// case-insensitively); null when the module does not import it by name.
inline void** ImportEntry(HMODULE module, const char* dll, const char* function) {
  auto* const base = reinterpret_cast<BYTE*>(module);
  const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
        base + (entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

// Points one import entry at a replacement; the original goes back when the object goes.
class ReplacedImport {
 public:
  ReplacedImport(HMODULE module, const char* dll, const char* function, void* replacement)
      : slot_(ImportEntry(module, dll, function)) {
    if (slot_ == nullptr) throw std::runtime_error(std::string("no import of ") + function);
    original_ = *slot_;
    Set(replacement);
  }
  ~ReplacedImport() { Set(original_); }
  ReplacedImport(const ReplacedImport&) = delete;
  ReplacedImport& operator=(const ReplacedImport&) = delete;

  // The function the entry named before.
  void* original() const { return original_; }

 private:
  void Set(void* function) {
    DWORD was = 0;
    VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &was);
    *slot_ = function;
    VirtualProtect(slot_, sizeof *slot_, was, &was);
  }

  void** slot_;
  void* original_ = nullptr;
};

}  // namespace tbp::e2e
