/*
 * Opens FreeType faces from a path or from memory and wraps them as cairo font faces. Each cairo
 * face carries a LoadedFace as user data, and cairo calls releaseLoadedFace when the face is
 * finally destroyed. One library serves all faces, and libraryMutex guards opening and closing
 * them.
 */
#include "jni/freetypejni/FreeTypeFontSystem.h"

#include <cstring>
#include <mutex>

namespace quenda_jni::freetype {
namespace {

FT_Library library = nullptr;
std::mutex libraryMutex;
cairo_user_data_key_t const faceKey{};

// What a cairo font face keeps alive: the FreeType face and the bytes it reads from.
struct LoadedFace {
    FT_Face face = nullptr;
    unsigned char* bytes = nullptr;
};

void releaseLoadedFace(void* data) {
    auto* loaded = static_cast<LoadedFace*>(data);
    {
        std::lock_guard lock(libraryMutex);
        // The face goes before its bytes, since it may still read them. They are null for a face
        // loaded from a path.
        FT_Done_Face(loaded->face);
    }
    delete[] loaded->bytes;
    delete loaded;
}

cairo_font_face_t* toCairoFace(LoadedFace* loaded) {
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(loaded->face, 0);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(face, &faceKey, loaded, releaseLoadedFace) != CAIRO_STATUS_SUCCESS) {
        // The user data is not attached at this point, so destroying the cairo face does not free
        // `loaded`; that is done by hand.
        cairo_font_face_destroy(face);
        releaseLoadedFace(loaded);
        return nullptr;
    }
    return face;
}

} // namespace

bool initFreeType() {
    std::lock_guard lock(libraryMutex);
    return library || FT_Init_FreeType(&library) == 0;
}

cairo_font_face_t* loadFontFaceWithPath(std::string const& path) {
    auto* loaded = new LoadedFace;
    {
        std::lock_guard lock(libraryMutex);
        if (!library || FT_New_Face(library, path.c_str(), 0, &loaded->face) != 0) {
            delete loaded;
            return nullptr;
        }
    }
    // The lock must be free by now: on failure toCairoFace calls releaseLoadedFace, which takes
    // libraryMutex itself.
    return toCairoFace(loaded);
}

cairo_font_face_t* loadFontFaceWithData(unsigned char const* bytes, size_t length) {
    auto* loaded = new LoadedFace;
    // FreeType reads from this block for as long as the face lives, so the caller's bytes are
    // copied.
    loaded->bytes = new unsigned char[length > 0 ? length : 1];
    if (length > 0)
        std::memcpy(loaded->bytes, bytes, length);
    {
        std::lock_guard lock(libraryMutex);
        if (!library || FT_New_Memory_Face(library, loaded->bytes, FT_Long(length), 0, &loaded->face) != 0) {
            delete[] loaded->bytes;
            delete loaded;
            return nullptr;
        }
    }
    return toCairoFace(loaded);
}

} // namespace quenda_jni::freetype
