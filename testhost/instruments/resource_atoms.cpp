// The global atom part of the resource watch: GlobalAddAtom references the
// watched modules took and did not delete. The table is the session's, shared
// by every process in it and small, so an atom lost per start adds up.
#include "resource_watch_parts.h"

namespace testhost {

namespace {

using namespace watch;

struct HeldAtom {
    std::string name;
    int references;
};

std::map<ATOM, HeldAtom>& atoms()
{
    static std::map<ATOM, HeldAtom>* m = new std::map<ATOM, HeldAtom>();
    return *m;
}

// An integer atom (below 0xC000) is no reference in the table.
ATOM note_add(ATOM atom, const std::string& name)
{
    if (atom < 0xC000) return atom;
    HeldAtom& h = atoms()[atom];
    if (h.name.empty()) h.name = name;
    ++h.references;
    return atom;
}

ATOM WINAPI hook_GlobalAddAtomA(LPCSTR name)
{
    ATOM atom = GlobalAddAtomA(name);
    return note_add(atom, IS_INTRESOURCE(name) ? std::string() : std::string(name));
}

ATOM WINAPI hook_GlobalAddAtomW(LPCWSTR name)
{
    ATOM atom = GlobalAddAtomW(name);
    char narrow[256] = "";
    if (!IS_INTRESOURCE(name))
        WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr);
    return note_add(atom, narrow);
}

ATOM WINAPI hook_GlobalDeleteAtom(ATOM atom)
{
    ATOM r = GlobalDeleteAtom(atom);
    auto it = atoms().find(atom);
    if (r == 0 && it != atoms().end()) {   // 0 is success
        if (--it->second.references == 0) atoms().erase(it);
    }
    return r;
}

const ImportReplacement ATOM_HOOKS[] = {
    {"kernel32.dll", "GlobalAddAtomA", (void*)hook_GlobalAddAtomA},
    {"kernel32.dll", "GlobalAddAtomW", (void*)hook_GlobalAddAtomW},
    {"kernel32.dll", "GlobalDeleteAtom", (void*)hook_GlobalDeleteAtom},
};

}  // namespace

Replacements watch::atom_replacements() { return replacements(ATOM_HOOKS); }

std::map<std::string, int> held_atoms()
{
    std::map<std::string, int> out;
    for (const auto& a : atoms()) out[a.second.name] += a.second.references;
    return out;
}

}  // namespace testhost
