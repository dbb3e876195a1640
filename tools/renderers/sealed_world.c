// Loaded into the Typst helper (LD_PRELOAD) so that the compiler's world
// offers a block no date and no network, whatever the block asks: the
// compiler is a prebuilt add-on whose world reads the system clock and
// downloads packages, and no option of its own turns either off.
//
// The wall clock reads a time in the year 20000, which no Typst date can
// hold, so `datetime.today()` gets the compiler's own "unable to get the
// current date"; Node's timers run on the monotonic clock and are left
// alone. Names aren't looked up and internet sockets don't connect, so a
// package import fails inside the compiler without a byte sent.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <netdb.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>

// 18,030 years of 365.2425 days.
static time_t const FAR_OFF = (time_t)18030 * 31556952;

static int is_wall(clockid_t id)
{
    return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE || id == CLOCK_TAI;
}

int clock_gettime(clockid_t id, struct timespec* now)
{
    static int (*real)(clockid_t, struct timespec*);
    if (!real)
        real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
    int const result = real(id, now);
    if (result == 0 && is_wall(id))
        now->tv_sec += FAR_OFF;
    return result;
}

int gettimeofday(struct timeval* restrict now, void* restrict zone)
{
    static int (*real)(struct timeval*, void*);
    if (!real)
        real = (int (*)(struct timeval*, void*))dlsym(RTLD_NEXT, "gettimeofday");
    int const result = real(now, zone);
    if (result == 0)
        now->tv_sec += FAR_OFF;
    return result;
}

time_t time(time_t* out)
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return (time_t)-1;
    if (out)
        *out = now.tv_sec;
    return now.tv_sec;
}

int getaddrinfo(char const* restrict node, char const* restrict service, struct addrinfo const* restrict hints,
    struct addrinfo** restrict found)
{
    (void)node;
    (void)service;
    (void)hints;
    if (found)
        *found = NULL;
    return EAI_FAIL;
}

int connect(int socket, struct sockaddr const* address, socklen_t length)
{
    static int (*real)(int, struct sockaddr const*, socklen_t);
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6)) {
        errno = ENETUNREACH;
        return -1;
    }
    if (!real)
        real = (int (*)(int, struct sockaddr const*, socklen_t))dlsym(RTLD_NEXT, "connect");
    return real(socket, address, length);
}
