/* An APPD library for the tests, driven by text so that one module plays every case.
 *
 * appd_init reads the declarations from the file named by QUENDA_TEST_APPD_SCRIPT (none: it declares
 * nothing), one per line, arguments separated by single blanks:
 *   idset VENDOR NAME | pluginid SET FORMAT ID | default SET TYPE | type ID NAME EXTENSION parse|noparse |
 *   location PATH | link LOCATION TYPE | user LOCATION VALUE | locidset LOCATION SET
 * SET, TYPE and LOCATION of link/pluginid/... are creation indices. A file type's parse function reads
 * the preset file the same way and reports each line through the receiver table:
 *   error TEXT | bank | container | begin PATH LOADID | device NUMBER | tag TEXT | creator TEXT |
 *   description TEXT | idset SET
 * In a text, "%hh" is the byte hh (so "%20" is a blank and "%FF" no UTF-8), "~" the empty text and "!"
 * a null pointer. Plain C, no 64-bit assumptions: it builds for i386 as for x86-64. */
#include "app/plugin-host/appd/appd.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_OBJECTS 64
#define MAX_LINE 4096
#define MAX_WORDS 8

static appd_plugin_id_set* idSets[MAX_OBJECTS];
static appd_preset_file_type* fileTypes[MAX_OBJECTS];
static appd_preset_location* locations[MAX_OBJECTS];
static int idSetCount, fileTypeCount, locationCount;
static int initCount, nullHandleCount;

/* Splits the line in place and decodes each word; a word "!" becomes null. */
static int splitWords(char* line, char** words) {
    int count = 0;
    char* cursor = line;
    while (*cursor && count < MAX_WORDS) {
        char* start = cursor;
        char* write = cursor;
        while (*cursor && *cursor != ' ') {
            if (cursor[0] == '%' && cursor[1] && cursor[2]) {
                char hex[3] = {cursor[1], cursor[2], 0};
                *write++ = (char)strtol(hex, NULL, 16);
                cursor += 3;
            } else {
                *write++ = *cursor++;
            }
        }
        if (*cursor == ' ')
            ++cursor;
        *write = 0;
        if (strcmp(start, "!") == 0)
            words[count++] = NULL;
        else if (strcmp(start, "~") == 0)
            words[count++] = start + strlen(start); /* the empty text */
        else
            words[count++] = start;
    }
    return count;
}

static int indexOf(const char* word) {
    int value = word ? atoi(word) : 0;
    return value >= 0 && value < MAX_OBJECTS ? value : 0;
}

static int readLine(FILE* file, char* line) {
    size_t length;
    if (!fgets(line, MAX_LINE, file))
        return 0;
    length = strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        line[--length] = 0;
    return 1;
}

static void parsePresetFile(const char* path, const appd_preset_file_metadata_receiver* receiver, void* userData) {
    char line[MAX_LINE];
    char* words[MAX_WORDS];
    FILE* file = fopen(path, "r");
    (void)userData;
    if (!file) {
        receiver->report_error("cannot open the preset file");
        return;
    }
    while (readLine(file, line)) {
        int count = splitWords(line, words);
        const char* command;
        if (count == 0 || !words[0])
            continue;
        command = words[0];
        if (strcmp(command, "error") == 0 && count >= 2)
            receiver->report_error(words[1]);
        else if (strcmp(command, "bank") == 0)
            receiver->mark_as_bank();
        else if (strcmp(command, "container") == 0)
            receiver->mark_as_container();
        else if (strcmp(command, "begin") == 0 && count >= 3)
            receiver->begin_contained_preset(words[1], words[2]);
        else if (strcmp(command, "device") == 0 && count >= 2)
            receiver->set_device_type((intptr_t)strtoll(words[1], NULL, 0));
        else if (strcmp(command, "tag") == 0 && count >= 2)
            receiver->add_tag(words[1]);
        else if (strcmp(command, "creator") == 0 && count >= 2)
            receiver->add_creator(words[1]);
        else if (strcmp(command, "description") == 0 && count >= 2)
            receiver->set_description(words[1]);
        else if (strcmp(command, "idset") == 0 && count >= 2)
            receiver->set_plugin_id_set(idSets[indexOf(words[1])]);
    }
    fclose(file);
}

static void countNull(const void* handle) {
    if (!handle)
        ++nullHandleCount;
}

static void declare(const appd_host* host, char** words, int count) {
    const char* command = words[0];
    if (strcmp(command, "idset") == 0 && count >= 3) {
        appd_plugin_id_set* set = host->create_plugin_id_set(words[1], words[2]);
        countNull(set);
        if (idSetCount < MAX_OBJECTS)
            idSets[idSetCount++] = set;
    } else if (strcmp(command, "pluginid") == 0 && count >= 4) {
        host->add_plugin_id(idSets[indexOf(words[1])], (int32_t)atoi(words[2]), words[3]);
    } else if (strcmp(command, "default") == 0 && count >= 3) {
        host->set_default_device_type(idSets[indexOf(words[1])], (int32_t)atoi(words[2]));
    } else if (strcmp(command, "type") == 0 && count >= 5) {
        int withParse = words[4] && strcmp(words[4], "parse") == 0;
        appd_preset_file_type* type =
            host->create_preset_file_type(words[1], words[2], words[3], withParse ? parsePresetFile : NULL, NULL);
        countNull(type);
        if (fileTypeCount < MAX_OBJECTS)
            fileTypes[fileTypeCount++] = type;
    } else if (strcmp(command, "location") == 0 && count >= 2) {
        appd_preset_location* location = host->create_preset_location(words[1]);
        countNull(location);
        if (locationCount < MAX_OBJECTS)
            locations[locationCount++] = location;
    } else if (strcmp(command, "link") == 0 && count >= 3) {
        host->add_file_type_to_preset_location(locations[indexOf(words[1])], fileTypes[indexOf(words[2])]);
    } else if (strcmp(command, "user") == 0 && count >= 3) {
        host->set_preset_location_user_flag(locations[indexOf(words[1])], (int32_t)strtol(words[2], NULL, 0));
    } else if (strcmp(command, "locidset") == 0 && count >= 3) {
        host->set_preset_location_plugin_id_set(locations[indexOf(words[1])], idSets[indexOf(words[2])]);
    }
}

int32_t appd_init(const appd_host* host, int32_t version) {
    char line[MAX_LINE];
    char* words[MAX_WORDS];
    const char* script = getenv("QUENDA_TEST_APPD_SCRIPT");
    FILE* file;
    (void)version;
    ++initCount;
    idSetCount = fileTypeCount = locationCount = 0;
    nullHandleCount = 0;
    memset(idSets, 0, sizeof idSets);
    memset(fileTypes, 0, sizeof fileTypes);
    memset(locations, 0, sizeof locations);
    if (!script || !*script)
        return 0;
    file = fopen(script, "r");
    if (!file)
        return 1;
    while (readLine(file, line)) {
        int count = splitWords(line, words);
        if (count > 0 && words[0])
            declare(host, words, count);
    }
    fclose(file);
    return 0;
}

/* For the tests: how often appd_init ran in this process, and how many handles the last one got back
 * as null. */
int32_t quenda_test_appd_init_count(void) {
    return initCount;
}

int32_t quenda_test_appd_null_handle_count(void) {
    return nullHandleCount;
}
