// Font files and in-memory fonts loaded with FreeType and made into cairo font faces. One FreeType
// library for the process (made by init, never released). Each face owns its FT_Face and, for fonts
// from memory, a copy of the font bytes; both are released when cairo releases the font face (so Java's
// array may be collected at once). FreeType faces are not thread-safe: loading happens on any thread,
// one load at a time.
#pragma once

#include <cairo-ft.h>

#include <cstddef>
#include <string>

namespace quenda_jni::freetype {

// False when FreeType cannot be initialised.
bool initFreeType();
// A cairo font face for face 0 of the file, null when FreeType cannot read it.
cairo_font_face_t* loadFontFaceWithPath(std::string const& path);
// The same from font bytes (copied), null when they are no font.
cairo_font_face_t* loadFontFaceWithData(unsigned char const* bytes, size_t length);

} // namespace quenda_jni::freetype
