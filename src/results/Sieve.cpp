#include "Sieve.h"

namespace vantorix {

void sieve(AppState&) {}

} // namespace vantorix
