#pragma once
// The message a load of hand-written or damaged bytes fails with, for the archive tests.
#include "platform/Archive.h"

#include <QByteArray>

#include <exception>
#include <string>

// The message of the exception a load into a new T throws, or "" when it loads.
template <class T> std::string LoadError(const QByteArray& bytes) {
    try {
        T object;
        Archive ar(bytes, Archive::Mode::Load);
        object.Serialize(ar);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}
