/* The limit the whole-process benchmarks hold Varimux against: the least a relay between
 * a client and a child server can do. Two threads copy bytes as they come, one each way,
 * with 1 MiB buffers and pipes grown to 1 MiB where the system allows; nothing is cut
 * into lines, logged or translated.
 *
 *   c_relay <server> [arguments...]
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

enum { bufferSize = 1 << 20 };

struct Copy {
    int from;
    int to;
};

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

/* Copies until the end of `from`, then closes `to`, so the end reaches the other side. */
static void* copy(void* argument) {
    const struct Copy* copy = argument;
    char* buffer = malloc(bufferSize);
    if (buffer != NULL) {
        for (;;) {
            ssize_t got = read(copy->from, buffer, bufferSize);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || writeAll(copy->to, buffer, (size_t)got) != 0) break;
        }
        free(buffer);
    }
    close(copy->to);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: c_relay <server> [arguments...]\n", stderr);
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

    struct Copy toServerCopy = {STDIN_FILENO, toServer[1]};
    struct Copy toClientCopy = {fromServer[0], STDOUT_FILENO};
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
