// The DOS build has one thread: the names the C++ library's headers use, with no threads.
#pragma once
typedef int __gthread_mutex_t;
typedef int __gthread_recursive_mutex_t;
static inline int __gthread_active_p() {
  return 0;
}
