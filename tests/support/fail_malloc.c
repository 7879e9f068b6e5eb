/* Loaded with LD_PRELOAD into a program of this build: the Nth call that allocates memory
 * (malloc, calloc, realloc, aligned_alloc, posix_memalign; operator new comes through malloc)
 * fails as it would with no memory left, and every later one succeeds.
 *   QUORLITH_FAIL_ALLOCATION  N, counted from 1; unset or 0: none fails
 *   QUORLITH_FAIL_REPORT      a file that gets "failed" when the Nth call came, "passed" when
 *                             the process ended without reaching it
 * The C library's own entry points do the work, so no allocation is made here. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static unsigned long failing_call;
static unsigned long calls;
static int failed;

__attribute__((constructor)) static void arm(void) {
  const char* text = getenv("QUORLITH_FAIL_ALLOCATION");
  failing_call = text == NULL ? 0 : strtoul(text, NULL, 10);
}

__attribute__((destructor)) static void report(void) {
  const char* name = getenv("QUORLITH_FAIL_REPORT");
  if (name == NULL) {
    return;
  }
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const char* word = failed ? "failed" : "passed";
    ssize_t ignored = write(fd, word, strlen(word));
    (void)ignored;
    close(fd);
  }
}

/* True for the call that is to fail. */
static int fails_now(void) {
  if (failing_call == 0 || failed) {
    return 0;
  }
  if (++calls == failing_call) {
    failed = 1;
    errno = ENOMEM;
    return 1;
  }
  return 0;
}

void* malloc(size_t size) {
  return fails_now() ? NULL : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  return fails_now() ? NULL : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  return fails_now() ? NULL : __libc_realloc(block, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  return fails_now() ? NULL : __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
  if (fails_now()) {
    return ENOMEM;
  }
  void* made = __libc_memalign(alignment, size);
  if (made == NULL) {
    return ENOMEM;
  }
  *block = made;
  return 0;
}
