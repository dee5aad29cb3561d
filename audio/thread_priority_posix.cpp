#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "audio/thread_priority.h"

namespace kel {

void raiseThreadPriority() {
    // Real-time round-robin first: allowed up to RLIMIT_RTPRIO, or freely with
    // the capability to change priorities.
    rlimit limit{};
    int wanted = sched_get_priority_max(SCHED_RR);
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0 &&
        static_cast<rlim_t>(wanted) > limit.rlim_cur)
        wanted = static_cast<int>(limit.rlim_cur);
    sched_param param{};
    param.sched_priority = wanted;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return;

    // Otherwise the lowest nice value RLIMIT_NICE allows (20 - limit), for
    // this thread only; an unprivileged process usually keeps its own.
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return;
    const long floor = limit.rlim_cur == RLIM_INFINITY ? -20 : 20 - static_cast<long>(limit.rlim_cur);
    const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (floor < current)
        setpriority(PRIO_PROCESS, static_cast<id_t>(thread), static_cast<int>(floor < -20 ? -20 : floor));
}

}  // namespace kel
