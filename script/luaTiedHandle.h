#pragma once
// A part of another script value (a drawing object's contour, a span of a contour, a contour of a
// group) goes to the script as a tied handle: it keeps its owner's value alive, as luabind's
// dependency policy did, and checks the part before every use.  A part with a lifetime watch (a
// contour) lives until it ends, wherever it moved; any other part (a span) lives while its
// owner's value still reaches the owner (luaLentHandle.h) and the owner still holds the part.
// A handle whose part ended fails each use with kLentObjectEndedText instead of reaching freed
// memory.
#include "script/luaLentHandle.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <typeinfo>

// What a check keeps between calls of one handle: where the part stood in its owner's list and
// the list's stamp then (0: nothing kept yet).
struct luaTieMemo {
    uint64_t stamp = 0;
    alignas(std::max_align_t) unsigned char place[16];

    template <class P> void Keep(uint64_t listStamp, P position) {
        static_assert(sizeof(P) <= sizeof(place) && std::is_trivially_copyable_v<P>);
        stamp = listStamp;
        new (place) P(position);
    }
    // Only after Keep with the same P.
    template <class P> const P& Kept() const { return *std::launder(reinterpret_cast<const P*>(place)); }
};
// Whether `part` (of dynamic type `type`) still belongs to `owner`.  Never reads `part` before it
// is found in `owner`.
using luaTieCheck = bool (*)(const void* owner, const void* part, const std::type_info& type,
                             luaTieMemo& memo);

// A result that is part of the value the method was called on (stack index 1), as class `Owner`;
// nil for null.  `check`, for parts without a lifetime watch, tells whether the owner still holds
// the part.
template <class T> struct luaTied {
    T* part = nullptr;
    luaTieCheck check = nullptr;
    luabind::detail::class_id ownerId = 0;
    bool keepsOwner = true;
};
template <class Owner, class T> luaTied<T> luaTie(T* part, luaTieCheck check = nullptr) {
    return {part, check, luabind::detail::registered_class<Owner>::id};
}
// A walk's step to a part with a lifetime watch: the watch alone fails the handle once the part
// ended, so the handle need not keep the owner alive (and a walk makes no dependency per step).
template <class Owner, class T> luaTied<T> luaTieWatched(T* part) {
    static_assert(
        requires(const T& watched) { watched.LifetimeWatch(); }, "only parts with a watch");
    return {part, nullptr, luabind::detail::registered_class<Owner>::id, false};
}

namespace luaTiedDetail {
struct Part {
    void* object = nullptr; // as the static class
    luabind::detail::class_id staticId = 0;
    luabind::detail::class_id dynamicId = 0;
    void* mostDerived = nullptr;
    const std::type_info* type = nullptr;
    utLifetimeWatch* watch = nullptr; // null: checked against the owner
};
// Pushes the tied handle of `part`, owned by the value at `ownerIndex` as class `ownerId`; the
// handle keeps that value alive unless `keepsOwner` is false (only for parts with a watch).
void PushTied(lua_State* L, const Part& part, int ownerIndex, luabind::detail::class_id ownerId,
              luaTieCheck check, bool keepsOwner);
} // namespace luaTiedDetail

template <class T> void luaPushTied(lua_State* L, const luaTied<T>& tied, int ownerIndex) {
    static_assert(std::is_polymorphic_v<T>, "the dynamic class comes from the part");
    if (!tied.part) {
        lua_pushnil(L);
        return;
    }
    const std::pair<luabind::detail::class_id, void*> dynamic =
        luabind::detail::get_dynamic_class(L, tied.part);
    luaTiedDetail::Part part{tied.part, luabind::detail::registered_class<T>::id, dynamic.first,
                             dynamic.second, &typeid(*tied.part)};
    if constexpr (requires(const T& watched) { watched.LifetimeWatch(); })
        part.watch = &tied.part->LifetimeWatch();
    luaTiedDetail::PushTied(L, part, ownerIndex, tied.ownerId, tied.check, tied.keepsOwner);
}

namespace luabind {
template <class T> struct default_converter<luaTied<T>> {
    typedef boost::mpl::false_ is_native;
    int consumed_args() const { return 1; }
    void apply(lua_State* L, const luaTied<T>& tied) { luaPushTied(L, tied, 1); }
};
template <class T> struct default_converter<const luaTied<T>&> : default_converter<luaTied<T>> {};
} // namespace luabind
