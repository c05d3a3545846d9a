// The user guide's generated parts, written from the plug-ins' records.
#pragma once

#include "testhost.h"

#include <map>
#include <string>
#include <vector>

namespace testhost {

// Replaces the body of every block "<!-- generated: NAME -->" ...
// "<!-- end generated -->" whose NAME has an entry in bodies, and counts
// them in filled; other blocks and the text around them stay as they are.
std::string fill_generated_blocks(const std::string& text,
                                  const std::map<std::string, std::string>& bodies, int& filled);
// The names of bodies that have no block in text: a plug-in the guide does
// not describe yet.
std::vector<std::string> blocks_missing(const std::string& text,
                                        const std::map<std::string, std::string>& bodies);

// The guide's generated parts: a table of every plug-in (file, name in the
// host, version), and per plug-in its picture, sliders, buttons and the
// shortcut commands it registered, in markdown.
std::string guide_overview(const std::vector<Plugin*>& plugins);
std::string guide_section(const Plugin* plugin);

}  // namespace testhost
