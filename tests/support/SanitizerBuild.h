// PELTO_ASAN is defined in a build under AddressSanitizer (gcc or clang), where a test runs several times slower and
// resident memory says nothing of what a program holds: such tests size their load or measurements by it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define PELTO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELTO_ASAN 1
#endif
#endif
