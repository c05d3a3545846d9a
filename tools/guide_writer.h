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
// The body of the block NAME in text, or "" when it has none.
std::string generated_block(const std::string& text, const std::string& name);

// The guides: English (docs/guide.md) and Japanese (docs/guide.ja.md). Their
// tables hold the same rows; only the words around them differ.
enum class GuideLanguage { english, japanese };
// The language of a guide, by its file name: "*.ja.md" is Japanese.
GuideLanguage guide_language(const std::string& path);

// The guide's generated parts: a table of every plug-in (file, name in the
// host, version), and per plug-in its picture, sliders, buttons, checkboxes
// and the shortcut commands it registered, in markdown.
std::string guide_overview(const std::vector<Plugin*>& plugins, GuideLanguage language);
std::string guide_section(const Plugin* plugin, GuideLanguage language);

}  // namespace testhost
