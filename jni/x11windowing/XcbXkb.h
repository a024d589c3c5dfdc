// xcb's XKB header names a struct member "explicit", a C++ keyword: it is included through here.
#pragma once

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
