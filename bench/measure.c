/* SPDX-License-Identifier: GPL-3.0-or-later
 * Runs one command and prints what it cost: wall-clock time, user and system CPU time (its
 * threads and children included), all in microseconds, its peak memory in KiB, and its exit
 * status.
 *   measure [-d] [-o FILE] COMMAND [ARGS...]
 *   -d        write the dirty pages and drop the page cache, dentries and inodes first (root)
 *   -o FILE   the command's standard output goes to FILE (made anew), else to /dev/null
 * Its standard error goes to /dev/null. Timing starts after the cache is dropped, just before
 * the command is started, and ends when it has exited.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long micros(struct timeval t) { return t.tv_sec * 1000000LL + t.tv_usec; }

int main(int argc, char **argv)
{
    int drop = 0, i = 1;
    const char *output = "/dev/null";
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (!strcmp(argv[i], "-d"))
            drop = 1;
        else if (!strcmp(argv[i], "-o") && i + 1 < argc)
            output = argv[++i];
        else
            break;
    }
    if (i >= argc) {
        fprintf(stderr, "usage: measure [-d] [-o FILE] COMMAND [ARGS...]\n");
        return 64;
    }
    if (drop) {
        sync();
        int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
        if (fd < 0 || write(fd, "3", 1) != 1) {
            perror("/proc/sys/vm/drop_caches");
            return 1;
        }
        close(fd);
    }
    int out = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        perror(output);
        return 1;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(null, 2);
        execvp(argv[i], argv + i);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (child < 0 || wait4(child, &status, 0, &usage) < 0) {
        perror("measure");
        return 1;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    long long wall = (end.tv_sec - start.tv_sec) * 1000000LL + (end.tv_nsec - start.tv_nsec) / 1000;
    printf("%lld %lld %lld %ld %d\n", wall, micros(usage.ru_utime), micros(usage.ru_stime),
           usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
