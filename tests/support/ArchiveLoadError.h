#pragma once
// The message a load of hand-written or damaged bytes fails with, for the archive tests.
#include "platform/Archive.h"

#include <QByteArray>

#include <exception>
#include <string>

// The message of the exception a load into `object` throws, or "" when it loads.
template <class T> std::string LoadErrorInto(T& object, const QByteArray& bytes) {
    try {
        Archive ar(bytes, Archive::Mode::Load);
        object.Serialize(ar);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The same for a new T.
template <class T> std::string LoadError(const QByteArray& bytes) {
    T object;
    return LoadErrorInto(object, bytes);
}
