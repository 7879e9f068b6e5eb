// The C++ library's configuration as the DOS build needs it: its own, less what asks for a C
// library the build has none of (wide characters, the C99 library, threads, futexes).
#pragma once
#include_next <bits/c++config.h>
#undef _GLIBCXX_USE_WCHAR_T
#undef _GLIBCXX_HAVE_WCHAR_H
#undef _GLIBCXX_USE_C99_STDLIB
#undef _GLIBCXX_USE_C99_WCHAR
#undef _GLIBCXX_HAS_GTHREADS
#undef _GLIBCXX_HAVE_LINUX_FUTEX
