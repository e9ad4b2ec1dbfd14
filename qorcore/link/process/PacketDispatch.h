#pragma once
// Hands a received object to the one handler its class calls for. A socket lists its rows in a table; they are
// tried in order and the first whose class the object is a kind of wins, so a derived class reaches its own
// handler only when it is listed before its base.
#include "platform/CObject.h"

#include <span>
#include <type_traits>

template <class Owner>
class PacketDispatch
{
public:
    using Handler = void (*)(Owner&, CObject&);
    struct Row
    {
        const CRuntimeClass* cls;
        Handler handler;
    };

    // Calls the member handler with the object as its class T, or with nothing when the handler takes nothing (the
    // class alone is the message).
    template <class T, auto Member>
    static void Call(Owner& owner, CObject& object)
    {
        if constexpr (std::is_invocable_v<decltype(Member), Owner&, T&>)
            (owner.*Member)(static_cast<T&>(object));
        else
            (owner.*Member)();
    }

    // The handler of the first row that takes the object; null when none does.
    static Handler Find(std::span<const Row> rows, const CObject& object)
    {
        for (const Row& row : rows)
            if (object.IsKindOf(row.cls))
                return row.handler;
        return nullptr;
    }

    // Hands the object to its handler; false when no row takes it.
    static bool Dispatch(std::span<const Row> rows, Owner& owner, CObject& object)
    {
        const Handler handler = Find(rows, object);
        if (!handler)
            return false;
        handler(owner, object);
        return true;
    }
};

// A row of a PacketDispatch<Owner> table: objects of class T, and of classes derived from it, go to Owner::Member.
#define PACKET_ROW(Owner, T, Member)                                                                                   \
    PacketDispatch<Owner>::Row                                                                                         \
    {                                                                                                                  \
        RUNTIME_CLASS(T), &PacketDispatch<Owner>::Call<T, &Owner::Member>                                              \
    }
