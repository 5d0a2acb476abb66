#pragma once
// Real write failures for tests of the savers: a folder refused to an ordinary user, and a file
// size limit that makes the system refuse a write part-way ("File too large"), as a full disk
// would, on a regular file in the test's own folder.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace utWriteFailures {

// Runs `body` with the effective user of nobody when the tests run as root (who may write into
// any folder), so that a folder without write permission refuses the file as it would a user.
template <class Body> void AsOrdinaryUser(Body&& body) {
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    body();
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
}

// Runs `body` with writes past `limitBytes` of any file refused with EFBIG (the signal the
// system would send instead is ignored meanwhile).
template <class Body> void WithFileSizeLimit(rlim_t limitBytes, Body&& body) {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = limitBytes;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    body();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

} // namespace utWriteFailures
