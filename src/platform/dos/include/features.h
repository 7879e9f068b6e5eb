// The DOS build's stand-in for the C library's feature header, which the C++ library's
// configuration asks for its version test.
#pragma once
#define __GLIBC_PREREQ(major, minor) 0
