/*
 * Keeps the name-to-class table that registrars fill and lookups read, and answers ancestry
 * questions along the `base` links.
 */
#include "platform/SerialObject.h"

#include <string>
#include <unordered_map>

namespace {
std::unordered_map<std::string, const SerialClass*>& Registry() {
    // Built on first use, since registrars in other source files may run before this file's
    // statics exist.
    static std::unordered_map<std::string, const SerialClass*> registry;
    return registry;
}
} // namespace

const SerialClass SerialObject::classInfo{"CObject", 0xFFFF, nullptr, nullptr};

void SerialObject::Serialize(Archive&) {}

bool SerialClass::IsDerivedFrom(const SerialClass* other) const {
    // A class counts as derived from itself.
    for (const SerialClass* c = this; c; c = c->base)
        if (c == other)
            return true;
    return false;
}

const SerialClass* SerialClass::Find(std::string_view name) {
    auto it = Registry().find(std::string(name));
    return it == Registry().end() ? nullptr : it->second;
}

void SerialClass::Register(const SerialClass* cls) {
    Registry()[cls->name] = cls;
}
