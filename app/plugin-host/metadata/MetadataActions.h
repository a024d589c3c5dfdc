#pragma once

namespace plugin_host {
// The actions "metadata", "appd-list" and "appd-scan". Each takes main's arguments whole (argv[1] is the
// action's name) once the program's entry has made the checks the entry owns; returns the
// process's exit status.
int runMetadataAction(int argc, char** argv);
int runAppdListAction(int argc, char** argv);
int runAppdScanAction(int argc, char** argv);
} // namespace plugin_host
