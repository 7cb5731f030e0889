// Stepping through a list of choices, round its ends: the finder's orders, the summary's
// groupings and sorts, each changed by a key.
#pragma once

#include <cstddef>

// The choice `step` places after `now` in `choices` (before it for a negative step), round the
// ends; a `now` that is not among them counts as the first.
template <class T, size_t N>
T next_choice(const T (&choices)[N], T now, int step = 1) {
  size_t at = 0;
  while (at < N && !(choices[at] == now)) ++at;
  if (at == N) at = 0;
  const long n = static_cast<long>(N);
  return choices[static_cast<size_t>(((static_cast<long>(at) + step) % n + n) % n)];
}
