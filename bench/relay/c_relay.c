/* The limit the whole-process benchmarks hold Varimux against: the least a relay between
 * a client and a child server can do. Two threads copy bytes as they come, one each way,
 * with 1 MiB buffers and pipes grown to 1 MiB where the system allows; nothing is
 * translated.
 *
 * With -l, each thread also writes Varimux's log of what it relays, in the same bytes
 * for plain text: every line as "s.mmm: < text" (">" for the client's), the clock read
 * once a read, the entries of a read formatted into one buffer and written after the
 * read's bytes went on. It checks no byte for control characters and logs no events: the
 * least a relay that keeps this log can do.
 *
 *   c_relay [-l logfile] <server> [arguments...]
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { bufferSize = 1 << 20 };
/* With a log, a read, its entries and the file's copy of them stay in the processor's cache
 * when reads are smaller; 256 KiB, as Varimux reads. */
enum { loggedReadSize = 1 << 18 };

struct Copy {
    int from;
    int to;
    int log; /* -1: no log */
    char mark;
};

static struct timespec started;

static int writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return -1;
        bytes += written;
        size -= (size_t)written;
    }
    return 0;
}

/* "s.mmm: m " into stamp; its length. */
static size_t formatStamp(char* stamp, char mark) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long ms =
        (now.tv_sec - started.tv_sec) * 1000LL + (now.tv_nsec - started.tv_nsec) / 1000000;
    return (size_t)sprintf(stamp, "%lld.%03lld: %c ", ms / 1000, ms % 1000, mark);
}

/* The log of one thread: entries gathered for a read, and the part of a line that the
 * read ended inside, which the next read completes. */
struct LogBuffer {
    char* bytes;
    size_t size;
    size_t capacity;
    char* partial;
    size_t partialSize;
};

static void logAppend(struct LogBuffer* log, const char* bytes, size_t size) {
    if (log->size + size > log->capacity) {
        while (log->size + size > log->capacity)
            log->capacity *= 2;
        log->bytes = realloc(log->bytes, log->capacity);
        if (log->bytes == NULL) abort();
    }
    memcpy(log->bytes + log->size, bytes, size);
    log->size += size;
}

static void logRead(struct LogBuffer* log, char mark, const char* bytes, size_t size) {
    char stamp[32];
    const size_t stampSize = formatStamp(stamp, mark);
    const char* end = bytes + size;
    for (const char* line = bytes; line < end;) {
        const char* lf = memchr(line, '\n', (size_t)(end - line));
        if (lf == NULL) {
            log->partial = realloc(log->partial, log->partialSize + (size_t)(end - line));
            if (log->partial == NULL) abort();
            memcpy(log->partial + log->partialSize, line, (size_t)(end - line));
            log->partialSize += (size_t)(end - line);
            break;
        }
        logAppend(log, stamp, stampSize);
        if (log->partialSize > 0) {
            logAppend(log, log->partial, log->partialSize);
            log->partialSize = 0;
        }
        logAppend(log, line, (size_t)(lf + 1 - line));
        line = lf + 1;
    }
}

/* Copies until the end of `from`, then closes `to`, so the end reaches the other side. */
static void* copy(void* argument) {
    const struct Copy* copy = argument;
    char* buffer = malloc(bufferSize);
    struct LogBuffer log = {malloc(bufferSize), 0, bufferSize, NULL, 0};
    if (buffer != NULL && log.bytes != NULL) {
        for (;;) {
            ssize_t got = read(copy->from, buffer, copy->log >= 0 ? loggedReadSize : bufferSize);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            if (copy->log >= 0) logRead(&log, copy->mark, buffer, (size_t)got);
            if (writeAll(copy->to, buffer, (size_t)got) != 0) break;
            if (copy->log >= 0) {
                writeAll(copy->log, log.bytes, log.size);
                log.size = 0;
            }
        }
    }
    free(buffer);
    free(log.bytes);
    free(log.partial);
    close(copy->to);
    return NULL;
}

int main(int argc, char** argv) {
    clock_gettime(CLOCK_MONOTONIC, &started);
    int log = -1;
    if (argc >= 3 && strcmp(argv[1], "-l") == 0) {
        log = open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log < 0) {
            perror("c_relay: cannot open the log");
            return 1;
        }
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) {
        fputs("usage: c_relay [-l logfile] <server> [arguments...]\n", stderr);
        return 2;
    }
    int toServer[2];
    int fromServer[2];
    if (pipe2(toServer, O_CLOEXEC) != 0 || pipe2(fromServer, O_CLOEXEC) != 0) {
        perror("c_relay: pipe");
        return 1;
    }
    /* Larger pipes mean fewer wake-ups; a system that refuses keeps its default. */
    const int pipes[] = {toServer[1], fromServer[0], STDIN_FILENO, STDOUT_FILENO};
    for (size_t i = 0; i < sizeof pipes / sizeof pipes[0]; ++i) {
        fcntl(pipes[i], F_SETPIPE_SZ, bufferSize);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], STDOUT_FILENO);
    pid_t server;
    int spawned = posix_spawnp(&server, argv[1], &actions, NULL, argv + 1, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        errno = spawned;
        perror("c_relay: cannot start the server");
        return 1;
    }
    close(toServer[0]);
    close(fromServer[1]);

    struct Copy toServerCopy = {STDIN_FILENO, toServer[1], log, '>'};
    struct Copy toClientCopy = {fromServer[0], STDOUT_FILENO, log, '<'};
    pthread_t clientReader;
    pthread_t serverReader;
    if (pthread_create(&clientReader, NULL, copy, &toServerCopy) != 0 ||
        pthread_create(&serverReader, NULL, copy, &toClientCopy) != 0) {
        fputs("c_relay: cannot start a thread\n", stderr);
        return 1;
    }
    /* The run ends with the server's output; the client side may still wait for input. */
    pthread_join(serverReader, NULL);
    waitpid(server, NULL, 0);
    return 0;
}
