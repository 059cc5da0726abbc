#pragma once
// A programmer's mistake: stop at once with the condition and a message, in every build.
#include <cstdio>
#include <cstdlib>

#define UPWARD_ASSERT(cond, msg)                                                                  \
  do {                                                                                            \
    if (!(cond)) {                                                                                \
      std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", __FILE__, __LINE__, #cond, msg); \
      std::abort();                                                                               \
    }                                                                                             \
  } while (false)
