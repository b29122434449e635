// The control-surface page table: an XML resource of the module that a host
// reads to lay the 53 parameter controls out on a surface, one per page.
// US-ASCII, CR LF line ends, tab indentation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace flm {

constexpr char kPageTableResourceType[] = "DXMLPAGETABLE";
constexpr char kPageTableResourceName[] = "IDR_DXMLPAGETABLE";
constexpr std::int32_t kPageTableResourceLanguage = 1033;

// The resource's bytes (kPageTableSize of them; a NUL follows, not counted).
extern const char kPageTableText[];
extern const std::size_t kPageTableSize;

}  // namespace flm
