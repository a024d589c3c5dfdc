/* The preset-metadata (APPD) interface between a plug-in maker's library and the host: the library
 * exports appd_init, which the host calls once with its host function table; through it the library
 * declares plug-in id sets, preset file types and preset locations. A file type's parse function later
 * reads one preset file and reports what it finds through the receiver table.
 *
 * Plain C, the same on i386 and x86-64: handles are opaque pointers to host objects, numbers are 32-bit
 * except the device type of set_device_type, which travels in a pointer-sized slot (only its low 32 bits
 * count). Texts are NUL-terminated UTF-8; a null text counts as the empty one. The table layouts (order
 * and argument kinds of the entries) are the interface: never reorder them. */
#ifndef QUENDA_APPD_H
#define QUENDA_APPD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define APPD_VERSION 1

/* Device types. */
#define APPD_DEVICE_TYPE_INSTRUMENT 0
#define APPD_DEVICE_TYPE_AUDIO_EFFECT 1
#define APPD_DEVICE_TYPE_NOTE_EFFECT 2
#define APPD_DEVICE_TYPE_NOTE_DETECTOR 3

/* Plug-in formats of add_plugin_id. */
#define APPD_PLUGIN_FORMAT_VST2 0
#define APPD_PLUGIN_FORMAT_VST3 1
#define APPD_PLUGIN_FORMAT_AU 2
#define APPD_PLUGIN_FORMAT_RTAS 3

typedef struct appd_plugin_id_set appd_plugin_id_set;
typedef struct appd_preset_file_type appd_preset_file_type;
typedef struct appd_preset_location appd_preset_location;
typedef struct appd_preset_file_metadata_receiver appd_preset_file_metadata_receiver;

/* Reads one preset file (path in UTF-8) and reports its metadata through the receiver; user_data is
 * the pointer given when the file type was created. */
typedef void (*appd_parse_preset_file_metadata)(const char* path, const appd_preset_file_metadata_receiver* receiver,
                                                void* user_data);

/* What the library calls while appd_init runs. A rejected call (an empty or duplicate name, a text that
 * is not UTF-8) makes every later call of the same appd_init do nothing and fails the load once
 * appd_init returns; the create functions then return null. */
typedef struct appd_host {
    /* 0 */ appd_plugin_id_set* (*create_plugin_id_set)(const char* plugin_vendor, const char* plugin_name);
    /* 1 */ void (*add_plugin_id)(appd_plugin_id_set* id_set, int32_t plugin_format, const char* id);
    /* 2 */ void (*set_default_device_type)(appd_plugin_id_set* id_set, int32_t device_type);
    /* 3 */ appd_preset_file_type* (*create_preset_file_type)(const char* id, const char* name, const char* extension,
                                                              appd_parse_preset_file_metadata parse, void* user_data);
    /* 4 */ appd_preset_location* (*create_preset_location)(const char* location);
    /* 5 */ void (*add_file_type_to_preset_location)(appd_preset_location* location, appd_preset_file_type* file_type);
    /* 6 */ void (*set_preset_location_user_flag)(appd_preset_location* location, int32_t is_user_location);
    /* 7 */ void (*set_preset_location_plugin_id_set)(appd_preset_location* location, appd_plugin_id_set* id_set);
} appd_host;

/* What a parse function calls while it runs; each entry reports to the parse in progress. */
struct appd_preset_file_metadata_receiver {
    /* 0 */ void (*report_error)(const char* error_message);
    /* 1 */ void (*mark_as_bank)(void);
    /* 2 */ void (*mark_as_container)(void);
    /* 3 */ void (*begin_contained_preset)(const char* path, const char* preset_load_id);
    /* 4 */ void (*set_device_type)(intptr_t device_type);
    /* 5 */ void (*add_tag)(const char* tag);
    /* 6 */ void (*add_creator)(const char* creator);
    /* 7 */ void (*set_description)(const char* description);
    /* 8 */ void (*set_plugin_id_set)(appd_plugin_id_set* id_set);
};

/* The entry point a library exports; called with the host table and APPD_VERSION. Its result is not
 * used. */
typedef int32_t (*appd_init_function)(const appd_host* host, int32_t version);

#define APPD_INIT_SYMBOL "appd_init"

#ifdef __cplusplus
}
#endif

#endif
