/* Wall time of whole processes, taken in turns: each round starts every
 * command once, one after the other, so that a machine whose speed drifts
 * (frequency, other load, caches) weighs on every command alike, which
 * hyperfine's one-command-after-another runs do not give. Standard output
 * goes to /dev/null, as hyperfine's does.
 *
 * Usage: spawn_timer RUNS COMMAND [ARG...] [-- COMMAND [ARG...]]...
 * Prints one line per command: mean and median in milliseconds and both as
 * ratios to the first command's. The first 20 rounds are warm-up. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

enum { kMaxCommands = 16, kWarmUp = 20 };

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 3 || atoi(argv[1]) < 1) {
    fprintf(stderr, "usage: spawn_timer RUNS COMMAND [ARG...] [-- COMMAND [ARG...]]...\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  char** commands[kMaxCommands];
  int count = 0;
  commands[count++] = &argv[2];
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--") != 0) continue;
    if (count == kMaxCommands || i + 1 == argc) {
      fprintf(stderr, "spawn_timer: at most %d commands, none of them empty\n", kMaxCommands);
      return 2;
    }
    argv[i] = NULL;
    commands[count++] = &argv[i + 1];
  }
  double* ms = calloc((size_t)runs * count, sizeof *ms);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (int round = -kWarmUp; round < runs; round++) {
    for (int c = 0; c < count; c++) {
      struct timespec start, end;
      pid_t pid;
      int status;
      clock_gettime(CLOCK_MONOTONIC, &start);
      if (posix_spawnp(&pid, commands[c][0], &actions, NULL, commands[c], environ) != 0) {
        perror(commands[c][0]);
        return 1;
      }
      waitpid(pid, &status, 0);
      clock_gettime(CLOCK_MONOTONIC, &end);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "spawn_timer: %s failed\n", commands[c][0]);
        return 1;
      }
      if (round >= 0) {
        ms[c * runs + round] = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
      }
    }
  }
  double first_mean = 0, first_median = 0;
  for (int c = 0; c < count; c++) {
    double* t = ms + (size_t)c * runs;
    double sum = 0;
    for (int r = 0; r < runs; r++) sum += t[r];
    qsort(t, runs, sizeof *t, by_value);
    const double mean = sum / runs, median = t[runs / 2];
    if (c == 0) first_mean = mean, first_median = median;
    printf("%d mean %.3f ms median %.3f ms ratio %.2f median ratio %.2f\n", c, mean, median,
           mean / first_mean, median / first_median);
  }
  return 0;
}
