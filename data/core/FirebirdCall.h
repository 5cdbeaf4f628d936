#pragma once
// Calls into the Firebird client's OO API for everything that talks to it directly (the data layer, the
// backup through the services interface): a failed call becomes a DbError with the engine's text, its
// error codes and their arguments.
#include "data/core/Firebird.h"

#include <firebird/Interface.h>

#include <type_traits>
#include <utility>

namespace kel::fb
{

Firebird::IMaster* master();

// The error a status vector holds.
DbError errorOf(Firebird::IStatus* status);

// Runs `fn` with a throwing status wrapper and turns the client's exception into DbError.
template <typename F> auto call(F&& fn) -> decltype(fn(std::declval<Firebird::ThrowStatusWrapper&>()))
{
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    try {
        if constexpr (std::is_void_v<decltype(fn(status))>) {
            fn(status);
            status.dispose();
        } else {
            auto r = fn(status);
            status.dispose();
            return r;
        }
    } catch (const Firebird::FbException& e) {
        DbError error = errorOf(e.getStatus());
        status.dispose();
        throw error;
    }
}

} // namespace kel::fb
