/*
 * Looks keys up in hostKeyTable, by value or by name, and decides from the entry found whether a
 * press counts.
 */
#include "interactive/host_keys.h"

namespace threebody {

const HostKeyEntry* hostKeyEntry(HostKey key) {
    for (const HostKeyEntry& e : hostKeyTable) {
        if (e.key == key)
            return &e;
    }
    return nullptr;
}

HostKey hostKeyNamed(std::string_view name) {
    for (const HostKeyEntry& e : hostKeyTable) {
        if (e.name == name)
            return e.key;
    }
    return HostKey::none;
}

// A key without an entry never acts.
bool hostKeyActs(HostKey key, bool repeat) {
    const HostKeyEntry* e = hostKeyEntry(key);
    return e != nullptr && (!repeat || e->repeats);
}

}  // namespace threebody
