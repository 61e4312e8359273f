// What the systems' answers mean, judged the same way on every system so that the tests run everywhere.

#include "platform/files.h"

namespace quillon::platform {

bool lock_still_held(LockSighting const& held, LockSighting const& named)
{
    using Kind = LockSighting::Kind;
    // The held file without a name is removed, wherever the path leads now.
    if (held.kind == Kind::File && held.links == 0)
        return false;
    if (named.kind == Kind::Gone)
        return false;
    // Either look failed without saying what is there: the lock may well be in place, and a save would meet the
    // same trouble on its own.
    if (held.kind != Kind::File || named.kind != Kind::File)
        return true;
    return held.identity == named.identity;
}

} // namespace quillon::platform
