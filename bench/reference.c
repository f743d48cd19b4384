/* SPDX-License-Identifier: GPL-3.0-or-later
 * The yardstick for the engine: a plain C program that writes the same bytes as a full-path
 * listing (one folder, or the tree in post order, last subfolder first) for ASCII names, as the
 * benchmark's folders have. Natural order, capitalisation, CR LF. Not a product: no links, no
 * patterns, no other encodings. Each level of a walk keeps only its two name lists and its open
 * folder on the stack (the buffers are shared), so a chain thousands of folders deep is walked.
 *   reference folder DIR OUT | reference tree DIR OUT
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

struct dirent64_head {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[];
};

static int out_fd;
static char out_buf[1 << 16];
static size_t out_len;

static void emit(const char *text, size_t n)
{
    if (out_len + n > sizeof out_buf) {
        if (write(out_fd, out_buf, out_len) != (ssize_t)out_len)
            exit(1);
        out_len = 0;
        if (n > sizeof out_buf) {
            if (write(out_fd, text, n) != (ssize_t)n)
                exit(1);
            return;
        }
    }
    memcpy(out_buf + out_len, text, n);
    out_len += n;
}

static int is_digit(char c) { return c >= '0' && c <= '9'; }
static char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

static int natural(const void *pa, const void *pb)
{
    const char *a = *(const char *const *)pa, *b = *(const char *const *)pb;
    const char *i = a, *j = b;
    while (*i && *j) {
        if (is_digit(*i) && is_digit(*j)) {
            const char *ra = i, *rb = j;
            while (is_digit(*i)) i++;
            while (is_digit(*j)) j++;
            const char *sa = ra, *sb = rb;
            while (sa < i && *sa == '0') sa++;
            while (sb < j && *sb == '0') sb++;
            if (i - sa != j - sb) return i - sa < j - sb ? -1 : 1;
            int c = memcmp(sa, sb, (size_t)(i - sa));
            if (c) return c;
            if (i - ra != j - rb) return i - ra < j - rb ? -1 : 1;
            continue;
        }
        if (lower(*i) != lower(*j)) return (unsigned char)lower(*i) < (unsigned char)lower(*j) ? -1 : 1;
        i++, j++;
    }
    if (!*i != !*j) return *i ? 1 : -1;
    return strcmp(a, b);
}

struct names {
    char **at;      /* filled by finish() */
    size_t *starts;
    size_t count, room;
    char *bytes;
    size_t used, size;
};

static void add(struct names *n, const char *name)
{
    size_t len = strlen(name) + 1;
    if (n->used + len > n->size) {
        n->size = (n->size + len) * 2;
        n->bytes = realloc(n->bytes, n->size);
    }
    if (n->count == n->room) {
        n->room = n->room ? n->room * 2 : 64;
        n->starts = realloc(n->starts, n->room * sizeof *n->starts);
    }
    memcpy(n->bytes + n->used, name, len);
    n->starts[n->count++] = n->used;
    n->used += len;
}

static void finish(struct names *n)
{
    n->at = malloc((n->count + 1) * sizeof *n->at);
    for (size_t k = 0; k < n->count; k++) n->at[k] = n->bytes + n->starts[k];
    qsort(n->at, n->count, sizeof *n->at, natural);
}

static char rule_line[] = " -----------------------------------------------------------------------------------------------\r\n";

static char path[1 << 16];
/* A line is the prefix, a name of at most 255 bytes and the number. */
static char prefix[sizeof path + 1], line[sizeof path + 300];

static void section(size_t path_len, const struct names *files, int tree)
{
    if (!files->count && tree) return;
    emit(" ", 1);
    emit(path, path_len);
    emit("\r\n", 2);
    emit(rule_line, sizeof rule_line - 1);
    size_t p = 0;
    /* The folder's path and a separator, capitalised word by word. */
    int word_start = 1;
    for (size_t k = 0; k < path_len; k++) {
        char c = lower(path[k]);
        if (c >= 'a' && c <= 'z') {
            if (word_start) c = (char)(c - 32);
            word_start = 0;
        } else {
            word_start = 1;
        }
        prefix[p++] = c;
    }
    if (path_len != 1) prefix[p++] = '/', word_start = 1;
    for (size_t f = 0; f < files->count; f++) {
        size_t n = 0;
        line[n++] = ' ';
        if (!tree) line[n++] = ' ';
        n += (size_t)sprintf(line + n, "%zu. ", f + 1);
        memcpy(line + n, prefix, p);
        n += p;
        int start = word_start;
        for (const char *c = files->at[f]; *c; c++) {
            char x = lower(*c);
            if (x >= 'a' && x <= 'z') {
                if (start) x = (char)(x - 32);
                start = 0;
            } else {
                start = 1;
            }
            line[n++] = x;
        }
        line[n++] = '\r';
        line[n++] = '\n';
        emit(line, n);
    }
    emit(" \r\n", 3);
    emit(rule_line, sizeof rule_line - 1);
}

static void fail(const char *what)
{
    perror(what);
    exit(1);
}

/* The folder's entries are all read before any subfolder is walked, so one buffer serves
 * every level. */
static char buf[32768];

static void list(int fd, size_t len, int tree)
{
    struct names folders = {0}, files = {0};
    long got;
    while ((got = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
        for (long at = 0; at < got;) {
            struct dirent64_head *d = (struct dirent64_head *)(buf + at);
            at += d->reclen;
            if (d->name[0] == '.' && (!d->name[1] || (d->name[1] == '.' && !d->name[2]))) continue;
            add(d->type == DT_DIR ? &folders : &files, d->name);
        }
    }
    finish(&files);
    if (tree) {
        finish(&folders);
        for (size_t k = folders.count; k-- > 0;) {
            int sub = openat(fd, folders.at[k], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            /* Out of descriptors is the yardstick's own limit, not a folder it may skip. */
            if (sub < 0 && (errno == EMFILE || errno == ENFILE)) fail(folders.at[k]);
            if (sub < 0) continue;
            size_t n = len;
            if (len != 1) path[n++] = '/';
            size_t name_len = strlen(folders.at[k]);
            if (n + name_len >= sizeof path) {
                errno = ENAMETOOLONG;
                fail(folders.at[k]);
            }
            memcpy(path + n, folders.at[k], name_len + 1);
            list(sub, n + name_len, tree);
            path[len] = 0;
        }
    }
    close(fd);
    section(len, &files, tree);
    free(folders.at), free(folders.starts), free(folders.bytes);
    free(files.at), free(files.starts), free(files.bytes);
}

int main(int argc, char **argv)
{
    if (argc != 4) return 64;
    out_fd = open(argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    int fd = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (out_fd < 0 || fd < 0) return 1;
    /* Every folder on the way down stays open: allow as many as the system lets us. */
    struct rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (!realpath(argv[2], path)) return 1;
    list(fd, strlen(path), strcmp(argv[1], "tree") == 0);
    if (write(out_fd, out_buf, out_len) != (ssize_t)out_len) return 1;
    return close(out_fd) == 0 ? 0 : 1;
}
