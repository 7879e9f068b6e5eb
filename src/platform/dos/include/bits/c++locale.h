// The DOS build has no locales: the one type the C++ library's headers name.
#pragma once
namespace std {
typedef int* __c_locale;
}
