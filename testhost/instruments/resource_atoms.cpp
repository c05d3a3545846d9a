// The global atom part of the resource watch: GlobalAddAtom references the
// watched modules took and did not delete. The table is the session's, shared
// by every process in it and small, so an atom lost per start adds up.
#include "resource_watch_parts.h"

namespace testhost {

namespace {

using namespace watch;

std::map<ATOM, SharedEntry>& atoms()
{
    static std::map<ATOM, SharedEntry>* m = new std::map<ATOM, SharedEntry>();
    return *m;
}

// An integer atom (below 0xC000) is no reference in the table.
ATOM note_add(ATOM atom, const char* name)
{
    if (atom >= 0xC000) take_reference(atoms(), atom, name);
    return atom;
}

ATOM WINAPI hook_GlobalAddAtomA(LPCSTR name)
{
    return note_add(GlobalAddAtomA(name), IS_INTRESOURCE(name) ? "" : name);
}

ATOM WINAPI hook_GlobalAddAtomW(LPCWSTR name)
{
    char narrow[256] = "";
    if (!IS_INTRESOURCE(name))
        WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr);
    return note_add(GlobalAddAtomW(name), narrow);
}

ATOM WINAPI hook_GlobalDeleteAtom(ATOM atom)
{
    ATOM r = GlobalDeleteAtom(atom);
    if (r == 0) give_back_reference(atoms(), atom);   // 0 is success
    return r;
}

const ImportReplacement ATOM_HOOKS[] = {
    {"kernel32.dll", "GlobalAddAtomA", (void*)hook_GlobalAddAtomA},
    {"kernel32.dll", "GlobalAddAtomW", (void*)hook_GlobalAddAtomW},
    {"kernel32.dll", "GlobalDeleteAtom", (void*)hook_GlobalDeleteAtom},
};

}  // namespace

Replacements watch::atom_replacements() { return replacements(ATOM_HOOKS); }

HeldReferences held_atoms() { return by_name(atoms()); }

}  // namespace testhost
