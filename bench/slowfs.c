/* SPDX-License-Identifier: GPL-3.0-or-later
 * A read-only FUSE file system that shows a folder as it is and answers every request only after
 * a fixed delay, as a file server far away would: the benchmark's high-latency mount.
 *   slowfs SOURCE MOUNTPOINT DELAY_US [FUSE OPTIONS...]
 * SIGUSR1 writes the number of requests of each kind served since the last one to standard
 * error, on one line, and starts counting again.
 * Requests are served by many threads at once (max_threads), so that a client with several
 * requests in flight waits the delay once for all of them, as it would over a network. Folders
 * are read in pieces, each piece a request of its own, and no entry carries its attributes
 * (no readdirplus), so every folder costs a lookup, an open, its reads and a release.
 */
#define FUSE_USE_VERSION 314
#define _GNU_SOURCE
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static int source_fd = -1;
static struct timespec delay;

enum kind { GETATTR, READLINK, OPENDIR, READDIR, RELEASEDIR, OPEN, READ, RELEASE, STATFS, KINDS };
static const char *const kind_names[KINDS] = {"getattr", "readlink", "opendir", "readdir",
                                              "releasedir", "open", "read", "release", "statfs"};
static atomic_ulong counts[KINDS];

static size_t put(char *at, const char *text)
{
    size_t n = strlen(text);
    memcpy(at, text, n);
    return n;
}

/* Only calls that a signal handler may make: no stdio. */
static void write_counts(int sig)
{
    (void)sig;
    char line[512];
    size_t n = put(line, "requests:");
    unsigned long total = 0;
    for (int k = 0; k < KINDS; k++) {
        unsigned long count = atomic_exchange(&counts[k], 0);
        total += count;
        char digits[24];
        int d = sizeof digits;
        digits[--d] = 0;
        do digits[--d] = (char)('0' + count % 10); while ((count /= 10) > 0);
        n += put(line + n, " ");
        n += put(line + n, kind_names[k]);
        n += put(line + n, " ");
        n += put(line + n, digits + d);
        if (k == KINDS - 1) {
            d = sizeof digits - 1;
            do digits[--d] = (char)('0' + total % 10); while ((total /= 10) > 0);
            n += put(line + n, " total ");
            n += put(line + n, digits + d);
        }
    }
    line[n++] = '\n';
    ssize_t ignored = write(2, line, n);
    (void)ignored;
}

static void wait_delay(enum kind kind)
{
    atomic_fetch_add(&counts[kind], 1);
    struct timespec left = delay;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

/* Paths from FUSE begin with a slash; inside the source they are relative to its folder. */
static const char *relative(const char *path)
{
    return path[1] ? path + 1 : ".";
}

static void *slow_init(struct fuse_conn_info *conn, struct fuse_config *cfg)
{
    conn->want &= ~FUSE_CAP_READDIRPLUS;
    cfg->use_ino = 1;
    cfg->readdir_ino = 1;
    cfg->entry_timeout = 1.0;
    cfg->attr_timeout = 1.0;
    cfg->negative_timeout = 0;
    return NULL;
}

static int slow_getattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)fi;
    wait_delay(GETATTR);
    return fstatat(source_fd, relative(path), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int slow_readlink(const char *path, char *buf, size_t size)
{
    wait_delay(READLINK);
    ssize_t n = readlinkat(source_fd, relative(path), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = 0;
    return 0;
}

static int slow_opendir(const char *path, struct fuse_file_info *fi)
{
    wait_delay(OPENDIR);
    int fd = openat(source_fd, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR *dir = fdopendir(fd);
    if (!dir) {
        int error = errno;
        close(fd);
        return -error;
    }
    fi->fh = (uint64_t)(uintptr_t)dir;
    return 0;
}

static int slow_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    (void)path, (void)flags;
    wait_delay(READDIR);
    DIR *dir = (DIR *)(uintptr_t)fi->fh;
    /* Each entry's offset is where the next one starts, so a later request goes on from it. */
    if (telldir(dir) != offset)
        seekdir(dir, offset);
    for (;;) {
        errno = 0;
        struct dirent *entry = readdir(dir);
        if (!entry)
            return errno ? -errno : 0;
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = entry->d_ino;
        st.st_mode = (mode_t)(DTTOIF(entry->d_type));
        off_t next = telldir(dir);
        if (fill(buf, entry->d_name, &st, next, 0))
            return 0; /* the piece is full: the next request starts again at this entry */
    }
}

static int slow_releasedir(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    wait_delay(RELEASEDIR);
    closedir((DIR *)(uintptr_t)fi->fh);
    return 0;
}

static int slow_open(const char *path, struct fuse_file_info *fi)
{
    wait_delay(OPEN);
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    int fd = openat(source_fd, relative(path), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int slow_read(const char *path, char *buf, size_t size, off_t offset, struct fuse_file_info *fi)
{
    (void)path;
    wait_delay(READ);
    ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int slow_release(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    wait_delay(RELEASE);
    close((int)fi->fh);
    return 0;
}

static int slow_statfs(const char *path, struct statvfs *st)
{
    (void)path;
    wait_delay(STATFS);
    return fstatvfs(source_fd, st) == 0 ? 0 : -errno;
}

static const struct fuse_operations operations = {
    .init = slow_init,
    .getattr = slow_getattr,
    .readlink = slow_readlink,
    .opendir = slow_opendir,
    .readdir = slow_readdir,
    .releasedir = slow_releasedir,
    .open = slow_open,
    .read = slow_read,
    .release = slow_release,
    .statfs = slow_statfs,
};

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: slowfs SOURCE MOUNTPOINT DELAY_US [FUSE OPTIONS...]\n");
        return 64;
    }
    source_fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source_fd < 0) {
        perror(argv[1]);
        return 1;
    }
    signal(SIGUSR1, write_counts);
    long us = strtol(argv[3], NULL, 10);
    delay.tv_sec = us / 1000000;
    delay.tv_nsec = us % 1000000 * 1000;
    /* FUSE sees: slowfs MOUNTPOINT [OPTIONS...] */
    char **args = calloc((size_t)argc, sizeof *args);
    int n = 0;
    args[n++] = argv[0];
    args[n++] = argv[2];
    for (int i = 4; i < argc; i++)
        args[n++] = argv[i];
    return fuse_main(n, args, &operations, NULL);
}
