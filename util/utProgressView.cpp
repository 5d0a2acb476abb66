/*
 * Keeps one view factory for the whole process in a function-local static, built on first use
 * whatever the order of static initialisation.
 */
#include "util/utProgressView.h"

namespace {
utProgressViewFactory& Factory() {
    static utProgressViewFactory factory;
    return factory;
}
} // namespace

utProgressViewFactory utSetProgressViewFactory(utProgressViewFactory factory) {
    utProgressViewFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

std::unique_ptr<utProgressView> utCreateProgressView(bool cancelButton) {
    // Tested first because calling an empty std::function throws.
    return Factory() ? Factory()(cancelButton) : nullptr;
}
