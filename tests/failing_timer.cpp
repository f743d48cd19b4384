// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the program under test: no timer can be armed, as where a container's
// limits or an old kernel refuse the program its timers.
#include <cerrno>
#include <ctime>

extern "C" int timer_settime(timer_t, int, const struct itimerspec *, struct itimerspec *)
{
    errno = EINVAL;
    return -1;
}
