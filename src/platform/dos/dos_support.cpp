// What the compiler and the C++ library's headers expect from a C library and a C++ runtime,
// for the DOS build, which has neither: the byte routines by their C names, the free store
// behind operator new and delete, and the few hooks of static objects and pure virtual calls.
// The library's own throw points are the run-time errors' (runtime/run_time_error.cpp).
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/dos/dos_bytes.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_heap.h"
#include "platform/dos/dos_layout.h"

// The names below are the ones the compiler's code, the C++ library's headers and the linker
// script (dos_exe.ld) use, so they keep their reserved spelling.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
namespace std {
[[noreturn]] void __throw_bad_alloc();
}

extern "C" {
extern unsigned char __bss_end[];

void* memcpy(void* to, const void* from, std::size_t size) {
  return quorlith::dos::copy_bytes(to, from, size);
}
void* memmove(void* to, const void* from, std::size_t size) {
  return quorlith::dos::move_bytes(to, from, size);
}
void* memset(void* to, int value, std::size_t size) {
  return quorlith::dos::fill_bytes(to, value, size);
}
int memcmp(const void* a, const void* b, std::size_t size) {
  return quorlith::dos::compare_bytes(a, b, size);
}
const void* memchr(const void* bytes, int value, std::size_t size) {
  return quorlith::dos::find_byte(bytes, value, size);
}
std::size_t strlen(const char* text) {
  return quorlith::dos::text_length(text);
}

// Static objects are never destroyed: the process ends with DOS's exit, which closes the
// handles.
int __cxa_atexit(void (*)(void*), void*, void*) {
  return 0;
}
void* __dso_handle = nullptr;
int errno = 0;

[[noreturn]] void abort() {
  quorlith::dos::end_process(1);
}
[[noreturn]] void __cxa_pure_virtual() {
  quorlith::dos::end_process(1);
}
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

namespace quorlith::dos {
namespace {

alignas(Heap) unsigned char heap_object[sizeof(Heap)];

}  // namespace

void start_heap() {
  const auto start = (reinterpret_cast<std::uintptr_t>(__bss_end) + 3) & ~std::uintptr_t{3};
  const std::uintptr_t end = STACK_TOP - STACK_SIZE;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the address is the end of the program's data.
  new (heap_object) Heap(reinterpret_cast<unsigned char*>(start), end - start);
}

Heap& heap() {
  return *reinterpret_cast<Heap*>(heap_object);
}

}  // namespace quorlith::dos

void* operator new(std::size_t size) {
  void* const block = quorlith::dos::heap().take(size);
  if (block == nullptr) {
    std::__throw_bad_alloc();
  }
  return block;
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void operator delete(void* block) noexcept {
  quorlith::dos::heap().give(block);
}

void operator delete(void* block, std::size_t) noexcept {
  quorlith::dos::heap().give(block);
}

void operator delete[](void* block) noexcept {
  quorlith::dos::heap().give(block);
}

void operator delete[](void* block, std::size_t) noexcept {
  quorlith::dos::heap().give(block);
}
